#include "core/shell/MainFrameSheetHost.h"

#include "core/acquisition/DeviceType.h"
#include "core/registry/StationRecord.h"
#include "core/shell/MainFrameState.h"

const COperateEqu& MainFrameSheetHost::Stations() const
{
    return m_state.Registry().Stations();
}

ElementCatalogue& MainFrameSheetHost::Catalogue()
{
    return m_state.Registry().Catalogue();
}

int MainFrameSheetHost::GetFreeGroupId() const
{
    return m_state.Registry().GetFreeGroupId();
}

const CStationRecord& MainFrameSheetHost::CurStation() const
{
    return m_state.Status().CurStation();
}

void MainFrameSheetHost::SetCurStation(const CStationRecord& record)
{
    m_state.Status().SetCurStation(record);
}

void MainFrameSheetHost::PublishStation(const CStationRecord& record, int code)
{
    emit m_state.Status().stationChanged(record, code);
}

bool MainFrameSheetHost::UpdateStation(int FacIndex, const CStationRecord& record, bool save)
{
    return m_state.UpdateStation(FacIndex, record, save);
}

bool MainFrameSheetHost::FillElementList(const CStationRecord& station, QList<ElementListRow>& rows) const
{
    const ICDeviceType* driver = m_state.Comms().SelectDeviceType(station.FacType);
    return driver && driver->FillElementList(&station, &rows);
}
