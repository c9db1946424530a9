// The frame's station operations: loading, adding, changing and deleting
// stations together with their communication objects.

#include "core/shell/MainFrameState.h"

#include "core/acquisition/CommDlg.h"
#include "core/acquisition/DeviceType.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/registry/StationRecord.h"
#include "core/shell/HostIds.h"

#include <algorithm>

namespace {

bool IsElementCode(int code)
{
    return (code >= 101 && code <= 499) || code >= 501;
}

} // namespace

void MainFrameState::TakeDriverElements(CStationRecord& record) const
{
    int codes[16];
    record.GetChannelElements(codes, 16);
    if (std::any_of(std::begin(codes), std::end(codes), IsElementCode))
        return;
    const ICDeviceType* driver = m_comms.SelectDeviceType(record.FacType);
    QList<ElementListRow> rows;
    if (!driver || !driver->FillElementList(nullptr, &rows))
        return;
    bool taken = false;
    for (int i = 0; i < rows.size() && i < 16; ++i) {
        CEleProInfo element;
        // Rows the user chooses carry no element of the type's own.
        if (rows[i].dropDown || !m_registry.FindBaseElement(rows[i].code, element))
            continue;
        codes[i] = rows[i].code;
        record.rangeMin[i] = element.min;
        record.rangeMax[i] = element.max;
        taken = true;
    }
    if (taken)
        record.SetChannelElements(codes);
}

void MainFrameState::InitEquInfo()
{
    m_registry.Stations().Clear();
    CloseAllComm();
    // A restore may have put new files in place.
    m_registry.ConnectEquDb();
    m_registry.LoadStations();
    for (int n = 1; n <= GetStationCount(); ++n)
        m_comms.Append(*m_registry.Stations().Station(n));
}

bool MainFrameState::AddStation(CStationRecord& record, bool byUser)
{
    m_registry.ConnectEquDb();
    TakeDriverElements(record);
    if (!m_registry.Stations().Add(record, byUser))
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
    m_registry.ConnectEquDb();
    if (FacIndex <= GetStationCount())
        m_comms.Update(FacIndex, record);
    return m_registry.UpdateStation(FacIndex, record, save);
}

bool MainFrameState::DeleteStation(int FacIndex, bool deleteOwnRows)
{
    const StationRegistry::Removal removal =
        m_registry.RemoveStation(FacIndex, deleteOwnRows, m_dataDb.Settings());
    if (removal == StationRegistry::Removal::Refused)
        return false;
    // The station is gone from the list either way; its object goes with it.
    m_comms.Remove(FacIndex);
    return removal == StationRegistry::Removal::Removed;
}

MainFrameState::DeleteAnswer MainFrameState::AskDeleteStation(const CStationRecord& station)
{
    const QString caption = LoadResString(HostIds::kStrPrompt);
    if (ShowMessage(LoadResString(HostIds::kStrDeleteStation).arg(station.FacName), caption, MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return DeleteAnswer::Cancel;
    return ShowMessage(LoadResString(HostIds::kStrDeleteStationData), caption, MB_YESNO | MB_ICONQUESTION) == IDYES
        ? DeleteAnswer::DeleteRows
        : DeleteAnswer::KeepRows;
}
