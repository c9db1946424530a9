/*
 * Builds, per test, a station-communications setup whose serial ports are pseudo-terminals of the
 * station simulator, and records what the status and views receive. The constructor creates the
 * serial engine with short timings and then either a full MainFrameState (Setup::Frame) or its own
 * FrameStatus and StationComms over the fake lookup (Setup::Services). Both paths end with status
 * and comms pointing at the services in use, which get the engine, timings and recording intake.
 * The engine resolves ports through m_devices, which PutOnPort fills, so a port not put on maps to
 * a nonexistent device. Add and its variants create each station's CCommDlg and shorten its reply
 * time-out.
 */
#include "CommFixture.h"

#include "core/acquisition/AcquisitionIds.h"
#include "sim/SimPtyLink.h"
#include "core/common/Session.h"

#include "core/acquisition/CommDlg.h"
#include "core/acquisition/StationComms.h"
#include "core/acquisition/channels/CommBkpDlg.h"
#include "core/common/LogFile.h"
#include "core/common/ResStrings.h"
#include "core/registry/FrameStatus.h"
#include "core/shell/MainFrameState.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

CommFixture::CommFixture(Setup setup)
    : app(setup == Setup::Frame ? TempAppDir::Contents::Defaults : TempAppDir::Contents::Empty)
{
    QDir(app.path()).mkpath(u"Lang"_s);
    // Language 1 holds while the fixture lives; the destructor sets 0 back.
    Session::Set(Session::WithLanguage(1));
    sim = std::make_unique<StationSimulator>();
    engine = std::make_unique<CCommBkpDlg>(app.folder());
    engine->SetDeviceResolver([this](int port) { return m_devices.value(port, u"/nonexistent/corvane-tty"_s); });
    // Short pauses, reconnects and rereads keep each wait well inside kWaitMs; the same struct
    // goes to the channels below.
    timings.pauseMs = kPauseMs;
    timings.reconnectMs = 150;
    timings.rereadPeriodMs = 250;
    timings.rereadWaitMs = 250;
    engine->SetTimings(timings);

    if (setup == Setup::Frame) {
        frame = std::make_unique<MainFrameState>(app.folder(), app.log());
        status = &frame->Status();
        comms = &frame->Comms();
    } else {
        // Services setup: the fixture owns status and comms, and the fake lookup stands in for the
        // station database.
        ownStatus = std::make_unique<FrameStatus>();
        ownComms = std::make_unique<StationComms>(lookup, *ownStatus, app.folder(), app.log());
        status = ownStatus.get();
        comms = ownComms.get();
        // The drivers' own texts reach the status line as the registry's do.
        lookup.onStatusText = [this](const QString& text, int FacIndex) { status->SetStationStatusText(text, FacIndex); };
    }
    // Both setups share this wiring; the engine pointer is only lent, the fixture keeps ownership.
    comms->SetSerialEngine(engine.get());
    comms->SetChannelTimings(timings);
    comms->SetRecordIntake(&intake);
    if (frame) {
        // The start-up order of the program: station database, stations, catalogue.
        frame->Registry().ConnectDB();
        frame->InitEquInfo();
        frame->Registry().Catalogue().InitEleInfo(app.folder());
    }
    // Signals are appended in emission order so tests can check sequences; connections made with
    // this as context end when the fixture is destroyed.
    connect(status, &FrameStatus::statusTextChanged, this, [this](const QString& text) { statusTexts.append(text); });
    connect(status, &FrameStatus::commStateChanged, this,
            [this](int FacIndex, bool online) { commStates.append({FacIndex, online}); });
    connect(comms, &StationComms::realtimeData, this,
            [this](int FacIndex, const COneData&) { shownRealtime.append(FacIndex); });
    connect(comms, &StationComms::historyData, this,
            [this](int FacIndex, const QList<COneData>&) { shownHistory.append(FacIndex); });
}

CommFixture::~CommFixture()
{
    Session::Set(Session::WithLanguage(0));
    // Tear-down order: frame first, then the fixture's own comms and status, then the engine they
    // were given, and the simulator last.
    frame.reset();
    ownComms.reset();
    ownStatus.reset();
    engine.reset();
    sim.reset();
}

CStationRecord CommFixture::Station(const QString& name, int type, int address, int comm)
{
    CStationRecord r;
    r.FacName = name;
    r.FacType = type;
    r.FacAddress = address;
    r.FacComm = comm;
    r.ResCmd = CStationRecord::DefaultResCmd();
    // Channels 1 and 2 get codes 101 and 102, the other fourteen 100; Add in Services setup scales
    // exactly 101 and 102.
    int codes[16];
    std::fill(std::begin(codes), std::end(codes), 100);
    codes[0] = 101;
    codes[1] = 102;
    r.SetChannelElements(codes);
    r.TimeOut = 1;
    r.CommSet = u"9600,0,8,0"_s;
    r.NetRIP = u"127.0.0.1"_s;
    return r;
}

QList<SimRecord> CommFixture::HistoryBatch(int records, int firstMinute)
{
    QList<SimRecord> batch;
    // Example: HistoryBatch(3, 10) gives minutes 10, 11, 12 with words {200,500}, {201,501},
    // {202,502}; minutes above 59 are not wrapped into the next hour.
    for (int i = 0; i < records; ++i) {
        SimRecord r;
        r.year = 2024;
        r.month = 5;
        r.day = 17;
        r.hour = 8;
        r.minute = firstMinute + i;
        r.words = {quint16(200 + i), quint16(500 + i)};
        batch.append(r);
    }
    return batch;
}

// Lets tests compare a received batch with the minutes HistoryBatch produced, in order.
QList<int> CommFixture::Minutes(const QList<COneData>& records)
{
    QList<int> out;
    for (const COneData& r : records)
        out.append(r.minute);
    return out;
}

bool CommFixture::PutOnPort(int port, const QList<SimStation*>& stations)
{
    SimPtyLink* link = sim->OpenPty(stations);
    // False if the simulator opened no pseudo-terminal; otherwise the port resolves to its slave
    // path, replacing any earlier mapping for that port.
    if (!link)
        return false;
    m_devices.insert(port, link->SlavePath());
    return true;
}

CCommDlg* CommFixture::Add(CStationRecord record)
{
    if (frame) {
        if (!frame->AddStation(record, false))
            return nullptr;
    } else {
        // Channels 1 and 2 as the shipped catalogue scales them.
        record.FacIndex = int(comms->CommDlgs().size()) + 1;
        int codes[16];
        record.GetChannelElements(codes, 16);
        StationScaling& scaling = lookup.AddStation(record.FacIndex, FakeStationLookup::Scaling());
        // Both codes and baseCodes start as the station's own channel codes; only 101 and 102 get
        // ratio 0.1 and one decimal, the other channels keep what Scaling() gives.
        std::copy(std::begin(codes), std::end(codes), std::begin(scaling.codes));
        std::copy(std::begin(codes), std::end(codes), std::begin(scaling.baseCodes));
        for (int i = 0; i < 16; ++i) {
            if (codes[i] == 101 || codes[i] == 102) {
                scaling.ratio[i] = 0.1;
                scaling.dots[i] = 1;
            }
        }
        comms->Append(record);
    }
    CCommDlg* dlg = comms->GetCommDlg(record.FacIndex);
    // A second is far too long for a test to wait for silence.
    if (dlg)
        dlg->timeoutMs = kTimeoutMs;
    return dlg;
}

CCommDlg* CommFixture::AddAndStart(CStationRecord record)
{
    CCommDlg* dlg = Add(record);
    if (dlg) {
        dlg->OpenChannel();
        dlg->StartChannel();
    }
    return dlg;
}

CCommDlg* CommFixture::AddSerial(const QString& name, int type, int address, int port)
{
    CStationRecord record = Station(name, type, address, 1);
    record.CommPort = port;
    return AddAndStart(record);
}

void CommFixture::MakeCurrent(int FacIndex)
{
    // Services setup has no database, so the record stays blank but for FacIndex; in Frame setup
    // the lookup's result is not checked, and FacIndex is set regardless.
    CStationRecord station;
    if (frame)
        frame->GetDeviceByIndex(FacIndex, station);
    station.FacIndex = FacIndex;
    status->SetCurStation(station);
}

bool CommFixture::RequestRealtime(int FacIndex)
{
    CCommDlg* dlg = comms->GetCommDlg(FacIndex);
    // False when no station has this index or the channel refuses the request.
    return dlg && dlg->RequestCurrentData({CmdType::RealtimeData, nullptr, LoadResString(AcquisitionIds::kStrDownloadRealtime)});
}

bool CommFixture::RequestHistory(int FacIndex)
{
    CCommDlg* dlg = comms->GetCommDlg(FacIndex);
    return dlg && dlg->RequestHistory({CmdType::History, nullptr, LoadResString(AcquisitionIds::kStrDownloadHistory)});
}

QStringList CommFixture::LogLines() const
{
    QFile file(app.log().Path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    // Splits on CR LF, drops empty pieces, then cuts the 20-character time stamp with its space; a
    // line shorter than that becomes empty.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts))
        out.append(line.mid(20));   // "yyyy-MM-dd hh:mm:ss "
    return out;
}
