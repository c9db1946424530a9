// The frame's station operations: loading, adding, changing and deleting
// stations together with their communication objects.

#include "core/shell/MainFrameState.h"

#include "core/acquisition/CommDlg.h"

void MainFrameState::InitEquInfo()
{
    Stations().Clear();
    CloseAllComm();
    // A restore may have put new files in place.
    ConnectEquDb();
    LoadStations();
    for (int n = 1; n <= GetStationCount(); ++n)
        m_comms.Append(*Stations().Station(n));
}

bool MainFrameState::AddStation(CStationRecord& record, bool byUser)
{
    ConnectEquDb();
    if (!Stations().Add(record, byUser))
        return false;
    CCommDlg* dlg = m_comms.Append(record);
    if (byUser) {
        dlg->OpenChannel();
        dlg->StartChannel();
    }
    return true;
}

bool MainFrameState::UpdateStation(int FacIndex, const CStationRecord& record, bool save)
{
    ConnectEquDb();
    if (FacIndex <= GetStationCount())
        m_comms.Update(FacIndex, record);
    return Stations().Update(FacIndex, record, save);
}

bool MainFrameState::DeleteStation(int FacIndex, bool deleteOwnRows)
{
    const StationRegistry::Removal removal =
        m_registry.RemoveStation(FacIndex, deleteOwnRows, GetDataDbConnectionString());
    if (removal == StationRegistry::Removal::Refused)
        return false;
    // The station is gone from the list either way; its object goes with it.
    m_comms.Remove(FacIndex);
    return removal == StationRegistry::Removal::Removed;
}
