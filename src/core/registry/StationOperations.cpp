// The frame's station operations: loading, adding, changing and deleting
// stations together with their communication objects.

#include "core/registry/MainFrameState.h"

#include "core/acquisition/CommDlg.h"
#include "core/common/AppDir.h"
#include "core/common/MessageBox.h"
#include "core/storage/StationRows.h"

#include <QMutexLocker>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Caption of every message box the delete path shows, whichever connection failed.
const QString kDeleteCaption = u"CMainFrame::DeleteStation"_s;

// The record's port and line settings (baud 9600 when it has no settings text).
void ApplySerialParams(CCommDlg& dlg, const CStationRecord& record)
{
    dlg.SetSerialParams(record.CommPort, record.GetBaudRate(), record.GetParity(), record.GetDataBits(),
                        record.GetStopBits());
}

// Whether the channel runs with other communication settings than the record's.
bool CommSettingsDiffer(const CCommDlg& dlg, const CStationRecord& record)
{
    // The timeout is compared in whole seconds: a channel at 10500 ms reads as 10 and matches
    // TimeOut 10, so it is not restarted.
    return dlg.comPort != record.CommPort || dlg.baudRate != record.GetBaudRate()
        || dlg.dataBits != record.GetDataBits() || dlg.parity != record.GetParity()
        || dlg.stopBits != record.GetStopBits() || dlg.tcpPort != record.NetRPort
        || dlg.GetTcpAddress() != record.NetRIP || dlg.timeoutMs / 1000 != record.TimeOut
        || dlg.mode != record.FacComm;
}

void ReportRowFailure(DbConnection& conn)
{
    QString text = conn.LastError();
    // The database name is added only to an open connection's error, so a failed Open reports its
    // error alone.
    if (conn.IsOpen())
        text += u"\n("_s + conn.Db().databaseName() + u')';
    ShowMessage(text, kDeleteCaption, MB_OK);
}

} // namespace

ICDeviceType* MainFrameState::SelectDeviceType(int FacType) const
{
    return m_deviceTypes.SelectDeviceType(FacType);
}

void MainFrameState::SetCommState(int FacIndex, bool online)
{
    emit commStateChanged(FacIndex, online);
}

CCommDlg* MainFrameState::MakeCommDlg(const CStationRecord& record)
{
    // The channel shares the frame's serial engine and is a child of the frame; its timeout is
    // converted from seconds, so TimeOut 10 gives 10000 ms.
    auto* dlg = new CCommDlg(m_serialEngine, this);
    dlg->FacIndex = record.FacIndex;
    dlg->FacType = record.FacType;
    dlg->FacAddress = record.FacAddress;
    dlg->name = record.FacName;
    dlg->timeoutMs = record.TimeOut * 1000;
    dlg->mode = record.FacComm;
    ApplySerialParams(*dlg, record);
    dlg->SetTcpParams(record.NetRIP, record.NetRPort);
    dlg->SetTimings(m_channelTimings);
    dlg->changed = false;
    return dlg;
}

void MainFrameState::DropCommDlg(CCommDlg* dlg)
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

void MainFrameState::CloseAllComm()
{
    QMutexLocker lock(&m_mutex);
    for (CCommDlg* dlg : m_commDlgs)
        DropCommDlg(dlg);
    // Each pointer is already scheduled for deletion, so the list is emptied rather than kept.
    m_commDlgs.clear();
}

void MainFrameState::InitEquInfo()
{
    QMutexLocker lock(&m_mutex);
    m_equ.Clear();
    CloseAllComm();
    // A restore may have put new files in place.
    ConnectEquDb();
    LoadStations();
    // One channel per station in list order, so m_commDlgs[n - 1] belongs to station n, which is
    // the order DeleteStation relies on; an empty list leaves no channels.
    for (int n = 1; n <= m_equ.count(); ++n)
        m_commDlgs.push_back(MakeCommDlg(*m_equ.Station(n)));
}

void MainFrameState::OnStartAllComm()
{
    for (CCommDlg* dlg : m_commDlgs) {
        dlg->OpenChannel();
        dlg->StartChannel();
    }
}

bool MainFrameState::AddStation(CStationRecord& record, bool byUser)
{
    QMutexLocker lock(&m_mutex);
    ConnectEquDb();
    // A refused add creates no channel. An accepted one is appended at the end, and only an add by
    // the user opens and starts it at once.
    if (!m_equ.Add(record, byUser))
        return false;
    CCommDlg* dlg = MakeCommDlg(record);
    m_commDlgs.push_back(dlg);
    if (byUser) {
        dlg->OpenChannel();
        dlg->StartChannel();
    }
    return true;
}

bool MainFrameState::UpdateStation(int FacIndex, const CStationRecord& record, bool save)
{
    QMutexLocker lock(&m_mutex);
    ConnectEquDb();
    CCommDlg* dlg = GetCommDlg(FacIndex);
    // The channel is adjusted only when one exists and the number is within the list; the list
    // update below runs in every case.
    if (dlg && FacIndex <= m_equ.count()) {
        // The list stores the record under the number of its place, whatever
        // number it carries; so does the channel.
        dlg->FacIndex = FacIndex;
        dlg->FacType = record.FacType;
        dlg->FacAddress = record.FacAddress;
        dlg->name = record.FacName;
        // A change of name, type or address alone keeps the channel running; any differing
        // communication setting closes, reconfigures and reopens it.
        if (CommSettingsDiffer(*dlg, record)) {
            // changed ends true only when the timeout or the mode differs, so a port or line
            // change alone leaves it false.
            dlg->changed = false;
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
    }
    return m_equ.Update(FacIndex, record, save);
}

bool MainFrameState::BeginRowRemoval(DbConnection& data, DbConnection& water, int FacIndex, int count,
                                     bool deleteOwnRows)
{
    // The data file and the water-additions file are opened under their own connection names
    // before any statement runs.
    if (!OpenDataDb(data, u"frame-delete-data")) {
        ReportRowFailure(data);
        return false;
    }
    if (!water.Open(DbConnectionSettings::SqliteFile(AppPath(u"Tools/zfl/zfl.db")), u"frame-delete-water",
                    DbKind::WaterAdditions)) {
        ReportRowFailure(water);
        return false;
    }
    for (auto [conn, kind] : {std::pair{&data, DbKind::Data}, std::pair{&water, DbKind::WaterAdditions}}) {
        bool ok = conn->Begin();
        const StationRows::Statements statements =
            StationRows::RemovalStatements(kind, FacIndex, count, deleteOwnRows);
        for (qsizetype i = 0; ok && i < statements.size(); ++i)
            ok = conn->Exec(statements[i].first, statements[i].second);
        if (!ok) {
            // The first failed statement stops the loop. Its error is saved before the rollbacks
            // and restored for the report. Both connections roll back, including the first when
            // the second one failed.
            const QString error = conn->LastError();
            data.Rollback();
            water.Rollback();
            conn->SetLastError(error);
            ReportRowFailure(*conn);
            return false;
        }
    }
    return true;
}

bool MainFrameState::DeleteStation(int FacIndex, bool deleteOwnRows)
{
    QMutexLocker lock(&m_mutex);
    ConnectEquDb();
    const int count = m_equ.count();
    // Valid numbers run from 1 to count; the count is taken before the removal and passed to the
    // row statements.
    if (FacIndex < 1 || FacIndex > count)
        return false;

    // The data rows move in transactions that stay open until the station
    // database has taken the change, so that a refusal there leaves them as
    // they were.
    DbConnection data;
    DbConnection water;
    if (!BeginRowRemoval(data, water, FacIndex, count, deleteOwnRows))
        return false;
    // A refusal by the station list rolls back both row transactions, leaving rows and list as
    // they were.
    if (!m_equ.Remove(FacIndex, deleteOwnRows)) {
        data.Rollback();
        water.Rollback();
        return false;
    }
    for (DbConnection* conn : {&data, &water}) {
        // A failed commit is rolled back and reported, but the station stays removed and the call
        // still returns true.
        if (!conn->Commit()) {
            const QString error = conn->LastError();
            conn->Rollback();
            conn->SetLastError(error);
            ReportRowFailure(*conn);
        }
    }

    // The deleted station's channel is dropped and each later channel's number moves down by one:
    // deleting 2 of 4 turns channels 3 and 4 into 2 and 3.
    if (size_t(FacIndex) <= m_commDlgs.size()) {
        const auto slot = m_commDlgs.begin() + (FacIndex - 1);
        DropCommDlg(*slot);
        for (auto later = slot + 1; later != m_commDlgs.end(); ++later)
            --(*later)->FacIndex;
        m_commDlgs.erase(slot);
    }
    return true;
}

int MainFrameState::GetFreeGroupId() const
{
    QList<int> used;
    m_equ.GetGroupIds(used);
    // Smallest positive id not in use: with 1, 2 and 4 taken it returns 3.
    int id = 1;
    while (used.contains(id))
        ++id;
    return id;
}
