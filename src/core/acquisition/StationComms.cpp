/*
 * Keeps one communication object per station in a vector, slot FacIndex - 1, builds each from its
 * station record and serves as their host. Decoded real-time records and history batches are
 * emitted to the views only for the current station, and go to the record intake whenever one is
 * set. Status texts, tray balloons, online marks and log lines pass straight on to the frame
 * status and the log file. Append, Update and Remove keep each object's FacIndex equal to its slot
 * number plus one. A dropped object is retired and closed at once but deleted only later from the
 * event loop.
 */
#include "core/acquisition/StationComms.h"

#include "core/acquisition/CommDlg.h"
#include "core/acquisition/RecordIntake.h"
#include "core/acquisition/channels/CommBkpDlg.h"
#include "core/common/GuiThread.h"
#include "core/common/LogFile.h"
#include "core/registry/FrameStatus.h"
#include "core/registry/StationLookup.h"
#include "core/registry/StationRecord.h"

namespace {

// The record's port and line settings (baud 9600 when it has no settings text).
void ApplySerialParams(CCommDlg& dlg, const CStationRecord& record)
{
    dlg.SetSerialParams(record.CommPort, record.GetBaudRate(), record.GetParity(), record.GetDataBits(),
                        record.GetStopBits());
}

// Whether the channel runs with other communication settings than the record's.
bool CommSettingsDiffer(const CCommDlg& dlg, const CStationRecord& record)
{
    // The object holds milliseconds and the record whole seconds, so the division truncates: 5000
    // ms matches TimeOut 5, and so would 5999 ms.
    return dlg.comPort != record.CommPort || dlg.baudRate != record.GetBaudRate()
        || dlg.dataBits != record.GetDataBits() || dlg.parity != record.GetParity()
        || dlg.stopBits != record.GetStopBits() || dlg.tcpPort != record.NetRPort
        || dlg.GetTcpAddress() != record.NetRIP || dlg.timeoutMs / 1000 != record.TimeOut
        || dlg.mode != record.FacComm;
}

} // namespace

// m_serial starts as the service's own engine until SetSerialEngine replaces it.
StationComms::StationComms(StationLookup& lookup, FrameStatus& status, const ProgramFolder& folder, CLogFile& log,
                           QObject* parent)
    : QObject(parent)
    , m_status(status)
    , m_log(log)
    , m_deviceTypes(&lookup)
    , m_ownSerial(std::make_unique<CCommBkpDlg>(folder))
    , m_serial(m_ownSerial.get())
{
    m_commDlgs.reserve(1000);
}

StationComms::~StationComms()
{
    // The communication objects go first, while everything they may reach is there.
    qDeleteAll(findChildren<CCommDlg*>(Qt::FindDirectChildrenOnly));
    // qDeleteAll leaves the pointers in the vector, so it is emptied to hold no deleted objects.
    m_commDlgs.clear();
}

void StationComms::SetSerialEngine(CCommBkpDlg* engine)
{
    // A null engine restores the service's own; objects made earlier keep the engine they were
    // built with, since Append hands *m_serial to each new object.
    m_serial = engine ? engine : m_ownSerial.get();
}

CCommDlg* StationComms::GetCommDlg(int FacIndex) const
{
    // Valid numbers run from 1 to the count: with three stations, 0 and 4 both give null.
    if (FacIndex < 1 || size_t(FacIndex) > m_commDlgs.size())
        return nullptr;
    return m_commDlgs[size_t(FacIndex - 1)];
}

CCommDlg* StationComms::Append(const CStationRecord& record)
{
    // Parented to the service so that the destructor's findChildren reaches it.
    auto* dlg = new CCommDlg(*this, *m_serial, this);
    dlg->FacIndex = record.FacIndex;
    dlg->FacType = record.FacType;
    dlg->FacAddress = record.FacAddress;
    dlg->name = record.FacName;
    dlg->timeoutMs = record.TimeOut * 1000;
    dlg->mode = record.FacComm;
    ApplySerialParams(*dlg, record);
    dlg->SetTcpParams(record.NetRIP, record.NetRPort);
    // The timings are copied now; a later SetChannelTimings does not reach objects already made.
    dlg->SetTimings(m_channelTimings);
    // A freshly built object starts unchanged.
    dlg->changed = false;
    m_commDlgs.push_back(dlg);
    return dlg;
}

void StationComms::Update(int FacIndex, const CStationRecord& record)
{
    CCommDlg* dlg = GetCommDlg(FacIndex);
    if (!dlg)
        return;
    // The list stores the record under the number of its place, whatever
    // number it carries; so does the channel.
    dlg->FacIndex = FacIndex;
    dlg->FacType = record.FacType;
    dlg->FacAddress = record.FacAddress;
    dlg->name = record.FacName;
    // When only the identity differs, the running channel is left untouched.
    if (!CommSettingsDiffer(*dlg, record))
        return;
    // changed is set again below only for a new time-out or mode; a new port, line or TCP setting
    // alone leaves it false.
    dlg->changed = false;
    // Closed before the new settings are applied, so they take effect when the channel is opened
    // again below.
    dlg->CloseChannel();
    const int timeoutMs = record.TimeOut * 1000;
    if (dlg->timeoutMs != timeoutMs)
        dlg->changed = true;
    dlg->timeoutMs = timeoutMs;
    ApplySerialParams(*dlg, record);
    dlg->SetTcpParams(record.NetRIP, record.NetRPort);
    if (dlg->mode != record.FacComm)
        dlg->changed = true;
    dlg->mode = record.FacComm;
    dlg->OpenChannel();
    dlg->StartChannel();
}

void StationComms::Drop(CCommDlg* dlg)
{
    if (!dlg)
        return;
    // Retired first: what its channel reports while closing belongs to a
    // station number that may already be another station's.
    dlg->Retire();
    dlg->CloseChannel();
    // It may be inside one of its own channel's calls right now.
    dlg->deleteLater();
}

void StationComms::Remove(int FacIndex)
{
    if (FacIndex < 1 || size_t(FacIndex) > m_commDlgs.size())
        return;
    const auto slot = m_commDlgs.begin() + (FacIndex - 1);
    // Dropped before the erase, while the slot still holds the pointer.
    Drop(*slot);
    for (auto later = slot + 1; later != m_commDlgs.end(); ++later)
        --(*later)->FacIndex;
    m_commDlgs.erase(slot);
}

void StationComms::StartAll()
{
    for (CCommDlg* dlg : m_commDlgs) {
        dlg->OpenChannel();
        dlg->StartChannel();
    }
}

void StationComms::CloseAll()
{
    for (CCommDlg* dlg : m_commDlgs)
        Drop(dlg);
    // The vector is emptied at once, so GetCommDlg returns null for every number while the dropped
    // objects still wait for deletion.
    m_commDlgs.clear();
}

// --- CommHost

void StationComms::RealtimeRecord(int FacIndex, const COneData& record)
{
    GuiThread::Assert(Q_FUNC_INFO);
    // The views see only the current station, while the intake, when set, gets every station's
    // records.
    if (m_status.IsCurrent(FacIndex))
        emit realtimeData(FacIndex, record);
    if (m_intake)
        m_intake->OnRealtimeRecord(FacIndex, record);
}

bool StationComms::HistoryBatch(int FacIndex, const QList<COneData>& batch, std::function<void()> stored)
{
    // Without an intake the batch is neither shown nor stored, and `stored` never runs, as
    // CommHost requires.
    if (!m_intake)
        return false;
    if (m_status.IsCurrent(FacIndex))
        emit historyData(FacIndex, batch);
    // The intake decides when `stored` runs: the default StoreHistoryBatch calls it right after
    // storing.
    m_intake->StoreHistoryBatch(FacIndex, batch, std::move(stored));
    return true;
}

bool StationComms::HistoryMayBeAsked(int FacIndex)
{
    // Without an intake its batch would be kept nowhere.
    return m_intake && m_intake->HistoryMayBeAsked(FacIndex);
}

void StationComms::StatusText(const QString& text, int FacIndex)
{
    m_status.SetStationStatusText(text, FacIndex);
}

void StationComms::Balloon(const QString& text)
{
    m_status.ShowTrayBalloon(text);
}

void StationComms::CommState(int FacIndex, bool online)
{
    m_status.SetCommState(FacIndex, online);
}

void StationComms::Log(const QString& line)
{
    m_log.WriteLog(line);
}
