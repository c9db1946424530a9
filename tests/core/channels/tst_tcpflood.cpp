#include "TestRegistry.h"

#include "core/acquisition/channels/CommTcpSvrDlg.h"
#include "channels/ChannelRecorder.h"
#include "channels/UnusedTcpPort.h"
#include "core/common/ResStrings.h"
#include "sim/SimSocketLink.h"
#include "sim/SimStation.h"
#include "sim/StationSimulator.h"
#include "core/common/Session.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPauseMs = 30;
constexpr int kTimeoutMs = 2000;
constexpr int kWaitMs = 5000;
constexpr int kFloodMs = 1500;
// About 20 MB/s, a third of what a real peer managed over loopback.
constexpr int kChunkBytes = 64 * 1024;
constexpr auto kChunkGap = std::chrono::milliseconds(3);

const QByteArray kRealtime = QByteArray::fromHex("01030000f1d8");

double ThreadCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
         + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A peer on a thread of its own that dials in, sends `first`, and then
// nothing but `unit` over and over, as fast as the pace allows (no pause at
// all when `gap` is zero).
class HeartbeatFlood
{
public:
    HeartbeatFlood(quint16 port, QByteArray first, QByteArray unit, std::chrono::milliseconds gap)
        : m_first(std::move(first)), m_unit(std::move(unit)), m_gap(gap)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(port);
        m_connected = m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~HeartbeatFlood()
    {
        Stop();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HeartbeatFlood(const HeartbeatFlood&) = delete;
    HeartbeatFlood& operator=(const HeartbeatFlood&) = delete;

    bool IsConnected() const { return m_connected; }

    void Start()
    {
        m_thread = std::thread([this] {
            QByteArray chunk;
            while (chunk.size() < kChunkBytes)
                chunk += m_unit;
            if (!m_first.isEmpty() && ::send(m_fd, m_first.constData(), size_t(m_first.size()), MSG_NOSIGNAL) < 0)
                return;
            while (!m_stop.load()) {
                if (::send(m_fd, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL) < 0)
                    return;
                m_sent += chunk.size();
                if (m_gap.count() > 0)
                    std::this_thread::sleep_for(m_gap);
            }
        });
    }
    void Stop()
    {
        m_stop = true;
        // A send blocked on a full window (the receiver is this very thread,
        // now waiting here) is woken by the shutdown.
        if (m_fd >= 0)
            ::shutdown(m_fd, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
    }
    qint64 Sent() const { return m_sent.load(); }

private:
    QByteArray m_first;
    QByteArray m_unit;
    std::chrono::milliseconds m_gap;
    int m_fd = -1;
    bool m_connected = false;
    std::thread m_thread;
    std::atomic<bool> m_stop {false};
    std::atomic<qint64> m_sent {0};
};

} // namespace

// A peer that floods heartbeat beginnings while a reply is awaited: the
// station's reply buffer stays capped, the event loop keeps its breath, and
// another station on the machine keeps its rhythm.
class TestTcpFlood : public QObject
{
    Q_OBJECT

private slots:
    void floodIsBoundedAndNeighbourKeepsRhythm_data();
    void floodIsBoundedAndNeighbourKeepsRhythm();
};

void TestTcpFlood::floodIsBoundedAndNeighbourKeepsRhythm_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("unit");
    QTest::addColumn<bool>("paced");
    // Heartbeat beginnings that never end fill the reply to its cap.
    QTest::newRow("beginnings, paced") << QByteArray() << "heartbeat"_ba << true;
    // One byte, then whole heartbeats back to back as fast as loopback takes
    // them: each must vanish at the cost of its bytes, not of the buffer behind it.
    QTest::newRow("one byte, then whole ones unpaced") << "\x01"_ba << "heartbeat!"_ba << false;
}

void TestTcpFlood::floodIsBoundedAndNeighbourKeepsRhythm()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, unit);
    QFETCH(bool, paced);
    Session::Set(Session::WithLanguage(1));
    StationSimulator sim;
    SimStation* neighbourUnit = sim.AddStation(2, 1);
    ChannelTimings timings;
    timings.pauseMs = kPauseMs;

    // The flooded station and its neighbour, both server channels polling for real-time data.
    ChannelRecorder flooded;
    CCommTcpSvrDlg floodedChannel(&flooded);
    ChannelRecorder neighbour;
    CCommTcpSvrDlg neighbourChannel(&neighbour);
    const quint16 floodedPort = UnusedTcpPort();
    const quint16 neighbourPort = UnusedTcpPort();
    for (auto [channel, port] : {std::pair{&floodedChannel, floodedPort}, std::pair{&neighbourChannel, neighbourPort}}) {
        channel->SetTimings(timings);
        channel->SetParams(port, kTimeoutMs);
        channel->SetHeartbeat(u"heartbeat!"_s);
        QVERIFY(channel->StartSendThread());
        QVERIFY(channel->StartAcceptThread());
    }
    QTRY_VERIFY_WITH_TIMEOUT(floodedChannel.IsListening() && neighbourChannel.IsListening(), kWaitMs);

    bool polling = true;
    flooded.onReply = [&](const QByteArray&, const CCmdHeaderData&) {
        if (polling)
            floodedChannel.SendCommand(u"Poll"_s, kRealtime, 70, 1, nullptr, &flooded);
    };
    neighbour.onReply = [&](const QByteArray&, const CCmdHeaderData&) {
        if (polling)
            neighbourChannel.SendCommand(u"Poll"_s, kRealtime, 70, 1, nullptr, &neighbour);
    };

    SimSocketLink* neighbourLink = sim.ConnectTcp(QHostAddress::LocalHost, neighbourPort, {neighbourUnit}, -1);
    HeartbeatFlood flood(floodedPort, first, unit, paced ? kChunkGap : std::chrono::milliseconds(0));
    QVERIFY(flood.IsConnected());
    QTRY_VERIFY_WITH_TIMEOUT(floodedChannel.IsConnected() && neighbourChannel.IsConnected()
                                 && neighbourLink->IsConnected(),
                             kWaitMs);

    QVERIFY(floodedChannel.SendCommand(u"Poll"_s, kRealtime, 70, 1, nullptr, &flooded));
    QVERIFY(neighbourChannel.SendCommand(u"Poll"_s, kRealtime, 70, 1, nullptr, &neighbour));
    QTRY_VERIFY_WITH_TIMEOUT(!neighbour.Replies().isEmpty(), kWaitMs);

    const int neighbourBefore = neighbour.Replies().size();
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = ThreadCpuSeconds();
    flood.Start();
    QTest::qWait(kFloodMs);
    const double cpu = ThreadCpuSeconds() - cpuBefore;
    const qint64 elapsedMs = wall.elapsed();
    flood.Stop();
    polling = false;

    QVERIFY2(flood.Sent() > 10 * 1024 * 1024, qPrintable(QString::number(flood.Sent())));
    // The socket never held more than its bound unread.
    QCOMPARE(floodedChannel.ReadBufferSize(), CommandCycle::kReadBufferBytes);
    // The flooded station's buffer held at most a reply and one heartbeat.
    QVERIFY2(floodedChannel.PeakReceived() <= 70 + 10, qPrintable(QString::number(floodedChannel.PeakReceived())));
    if (paced) {
        // Its replies were cut at the cap and delivered: garbage, refused later by the driver.
        QVERIFY(!flooded.Replies().isEmpty());
        for (const auto& reply : flooded.Replies())
            QVERIFY(reply.reply.size() <= 80);
        // This thread (channels, simulator, event loop) spent well under its time on it.
        QVERIFY2(cpu < 0.5 * double(elapsedMs) / 1000.0,
                 qPrintable(QStringLiteral("%1 s CPU in %2 ms").arg(cpu).arg(elapsedMs)));
    } else {
        // Whole heartbeats leave nothing: the lone byte waits and times out,
        // beside at most the beginning of a heartbeat that a read cut in two.
        QVERIFY(flooded.Replies().isEmpty());
        QVERIFY2(floodedChannel.PeakReceived() <= 1 + 9, qPrintable(QString::number(floodedChannel.PeakReceived())));
    }

    // The neighbour kept polling: about one exchange per pause, none of them late.
    const QList<ChannelRecorder::Event> replies = neighbour.Replies().mid(neighbourBefore);
    QVERIFY2(replies.size() >= kFloodMs / (10 * kPauseMs), qPrintable(QString::number(replies.size())));
    for (qsizetype i = 1; i < replies.size(); ++i)
        QVERIFY2(replies[i].atMs - replies[i - 1].atMs < 500, qPrintable(QString::number(replies[i].atMs - replies[i - 1].atMs)));
    for (const QString& line : neighbour.StatusLines())
        QVERIFY2(!line.startsWith(u"4:"_s), qPrintable(line));
}

CORVANE_TEST(TestTcpFlood)
#include "tst_tcpflood.moc"
