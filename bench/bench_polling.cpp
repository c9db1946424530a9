// Polling many TCP stations for real-time data: the simulator plays 250
// 16-channel stations in a process of its own (corvane_stationsim), each on a
// loopback port; the host connects to every one through its communication
// object and TCP client channel and asks again as soon as a record reaches the
// intake (no pause between commands). Reported: exchanges per second and the
// CPU time this process spends per exchange (getrusage over the measured span),
// the simulator's own CPU excluded. It waits in the event loop without
// polling, so that what it measures is the host's work alone. The baseline
// BM_PollBareSockets makes the same exchanges over bare sockets.

#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "core/acquisition/AcquisitionIds.h"

#include "core/acquisition/CommDlg.h"
#include "core/common/ResStrings.h"
#include "core/acquisition/RecordIntake.h"
#include "core/registry/StationRecord.h"
#include "core/shell/MainFrameState.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>

#include <memory>
#include <vector>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kExchangesPerStation = 40;   // per iteration
constexpr int kStartWaitMs = 20000;

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "bench_polling";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

double CpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
         + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Counts the records and asks the station again while the round lasts.
class PollingIntake : public RecordIntake
{
public:
    explicit PollingIntake(MainFrameState& frame)
        : m_frame(frame)
        , m_request{CmdType::RealtimeData, nullptr, LoadResString(AcquisitionIds::kStrDownloadRealtime)}
    {
    }

    void OnRealtimeRecord(int FacIndex, const COneData&) override
    {
        ++received;
        if (asked < wanted) {
            ++asked;
            m_frame.Comms().GetCommDlg(FacIndex)->RequestCurrentData(m_request);
        }
        if (received == wanted && round)
            round->quit();
    }
    void StoreHistoryRecords(int, const QList<COneData>&) override {}

    bool Ask(int FacIndex)
    {
        ++asked;
        return m_frame.Comms().GetCommDlg(FacIndex)->RequestCurrentData(m_request);
    }

    long long received = 0;
    long long asked = 0;
    long long wanted = 0;
    QEventLoop* round = nullptr;  // ended when the last wanted record came

private:
    MainFrameState& m_frame;
    tagCommRequest m_request;
};

// Starts the simulator and returns the ports of its stations (empty on failure).
QList<quint16> StartSimulator(QProcess& sim, int stations, QString& error)
{
    const QString program = QCoreApplication::applicationDirPath() + u"/corvane_stationsim"_s;
    sim.start(program, {u"--tcp-server"_s, u"0"_s, u"--count"_s, QString::number(stations), u"--type"_s, u"2"_s});
    if (!sim.waitForStarted(5000)) {
        error = u"cannot start "_s + program;
        return {};
    }
    static const QRegularExpression served(u"tcp-server [0-9.]+:([0-9]+)"_s);
    QList<quint16> ports;
    QDeadlineTimer deadline(kStartWaitMs);
    while (!deadline.hasExpired()) {
        if (!sim.canReadLine() && !sim.waitForReadyRead(int(deadline.remainingTime())))
            break;
        while (sim.canReadLine()) {
            const QString line = QString::fromUtf8(sim.readLine()).trimmed();
            if (line == u"ready"_s)
                return ports;
            const QRegularExpressionMatch m = served.match(line);
            if (m.hasMatch())
                ports.append(quint16(m.captured(1).toUInt()));
        }
    }
    error = u"the simulator did not get ready: "_s + QString::fromUtf8(sim.readAllStandardError());
    return {};
}

// The simulator process for one benchmark, ended with it.
struct RunningSimulator
{
    explicit RunningSimulator(int stations)
        : wanted(stations)
    {
        EnsureApplication();
        ports = StartSimulator(process, stations, error);
    }
    // False, with the benchmark skipped, unless every station is served.
    bool Ready(benchmark::State& state) const
    {
        if (ports.size() == wanted)
            return true;
        state.SkipWithError(qPrintable(error));
        return false;
    }
    ~RunningSimulator()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    int wanted;
    QProcess process;
    QList<quint16> ports;
    QString error;
};

void BM_PollTcpStations(benchmark::State& state)
{
    const int stations = int(state.range(0));
    RunningSimulator sim(stations);
    if (!sim.Ready(state))
        return;
    const QList<quint16>& ports = sim.ports;

    TempAppDir app;
    RecordingMessageBox quiet;
    {
        MainFrameState frame(app.folder(), app.log());
        ChannelTimings timings;
        timings.pauseMs = 0;
        frame.Comms().SetChannelTimings(timings);
        frame.Registry().ConnectDB();
        frame.Registry().Catalogue().InitEleInfo(app.folder());
        PollingIntake intake(frame);
        frame.Comms().SetRecordIntake(&intake);
        int online = 0;
        QObject::connect(&frame, &MainFrameState::commStateChanged,
                         [&online](int, bool up) { online += up ? 1 : -1; });
        for (const quint16 port : ports) {
            CStationRecord record;
            record.FacName = u"Station "_s + QString::number(port);
            record.FacType = 2;
            record.FacComm = 2;
            record.NetRIP = u"127.0.0.1"_s;
            record.NetRPort = port;
            record.TimeOut = 5;
            frame.AddStation(record, false);
        }
        frame.OnStartAllComm();
        {
            QEventLoop connecting;
            QObject::connect(&frame, &MainFrameState::commStateChanged, &connecting, [&] {
                if (online >= stations)
                    connecting.quit();
            });
            QTimer::singleShot(kStartWaitMs, &connecting, &QEventLoop::quit);
            if (online < stations)
                connecting.exec();
        }
        if (online < stations) {
            state.SkipWithError("not every station connected");
        } else {
            long long exchanges = 0;
            double cpu = 0;
            double wall = 0;
            for (auto _ : state) {
                intake.received = 0;
                intake.asked = 0;
                intake.wanted = (long long)stations * kExchangesPerStation;
                QElapsedTimer clock;
                clock.start();
                const double cpuBefore = CpuSeconds();
                for (int n = 1; n <= stations; ++n)
                    intake.Ask(n);
                QEventLoop round;
                intake.round = &round;
                QTimer::singleShot(60000, &round, &QEventLoop::quit);
                if (intake.received < intake.wanted)
                    round.exec();
                intake.round = nullptr;
                cpu += CpuSeconds() - cpuBefore;
                wall += double(clock.nsecsElapsed()) / 1e9;
                exchanges += intake.received;
                if (intake.received < intake.wanted) {
                    state.SkipWithError("replies stopped coming");
                    break;
                }
            }
            state.counters["exchanges_per_s"] = benchmark::Counter(double(exchanges) / wall);
            state.counters["host_cpu_us_per_exchange"] = benchmark::Counter(cpu * 1e6 / double(exchanges));
            state.SetItemsProcessed(exchanges);
        }
        frame.CloseAllComm();
        QCoreApplication::processEvents();
    }
}

// Baseline: the same exchanges over bare sockets, one per station, that write
// the request again as soon as 70 reply bytes are in: what the exchanges cost
// without the channels, the communication objects and the decoding.
void BM_PollBareSockets(benchmark::State& state)
{
    const int stations = int(state.range(0));
    RunningSimulator sim(stations);
    if (!sim.Ready(state))
        return;
    const QList<quint16>& ports = sim.ports;
    const QByteArray request = QByteArray::fromHex("01030000f1d8");
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    long long received = 0;
    long long asked = 0;
    long long wanted = 0;
    QEventLoop* round = nullptr;
    int connected = 0;
    for (const quint16 port : ports) {
        auto socket = std::make_unique<QTcpSocket>();
        QTcpSocket* raw = socket.get();
        QObject::connect(raw, &QTcpSocket::connected, [&connected] { ++connected; });
        QObject::connect(raw, &QTcpSocket::readyRead, [&, raw] {
            while (raw->bytesAvailable() >= 70) {
                raw->read(70);
                ++received;
                if (asked < wanted) {
                    ++asked;
                    raw->write(request);
                }
                if (received == wanted && round)
                    round->quit();
            }
        });
        raw->connectToHost(QHostAddress::LocalHost, port);
        sockets.push_back(std::move(socket));
    }
    {
        QEventLoop connecting;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &connecting, [&] {
            if (connected >= stations)
                connecting.quit();
        });
        poll.start(20);
        QTimer::singleShot(kStartWaitMs, &connecting, &QEventLoop::quit);
        connecting.exec();
    }
    if (connected < stations) {
        state.SkipWithError("not every station connected");
    } else {
        long long exchanges = 0;
        double cpu = 0;
        for (auto _ : state) {
            received = 0;
            asked = 0;
            wanted = (long long)stations * kExchangesPerStation;
            const double cpuBefore = CpuSeconds();
            for (const auto& socket : sockets) {
                ++asked;
                socket->write(request);
            }
            QEventLoop wait;
            round = &wait;
            QTimer::singleShot(60000, &wait, &QEventLoop::quit);
            if (received < wanted)
                wait.exec();
            round = nullptr;
            cpu += CpuSeconds() - cpuBefore;
            exchanges += received;
        }
        state.counters["host_cpu_us_per_exchange"] = benchmark::Counter(cpu * 1e6 / double(exchanges));
        state.SetItemsProcessed(exchanges);
    }
    sockets.clear();
}

} // namespace

BENCHMARK(BM_PollBareSockets)->Arg(250)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PollTcpStations)->Arg(250)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
