/*
 * Serves the station sheet by handing each request to the object that holds that part of the
 * state. The station list, catalogue and free group id come from the registry, and the current
 * station comes from the frame status. Updates go to the store, and element lists come from the
 * device-type driver that the communications select. Publishing only emits the frame status's
 * station-change signal.
 */
#include "core/shell/MainFrameSheetHost.h"

#include "core/acquisition/DeviceType.h"
#include "core/acquisition/StationComms.h"
#include "core/registry/FrameStatus.h"
#include "core/registry/StationRecord.h"
#include "core/registry/StationRegistry.h"
#include "core/registry/StationStore.h"

const COperateEqu& MainFrameSheetHost::Stations() const
{
    return m_registry.Stations();
}

ElementCatalogue& MainFrameSheetHost::Catalogue()
{
    return m_registry.Catalogue();
}

int MainFrameSheetHost::GetFreeGroupId() const
{
    return m_registry.GetFreeGroupId();
}

const CStationRecord& MainFrameSheetHost::CurStation() const
{
    return m_status.CurStation();
}

void MainFrameSheetHost::SetCurStation(const CStationRecord& record)
{
    m_status.SetCurStation(record);
}

void MainFrameSheetHost::PublishStation(const CStationRecord& record, int code)
{
    emit m_status.stationChanged(record, code);
}

bool MainFrameSheetHost::UpdateStation(int FacIndex, const CStationRecord& record, bool save)
{
    return m_store.UpdateStation(FacIndex, record, save);
}

bool MainFrameSheetHost::FillElementList(const CStationRecord& station, QList<ElementListRow>& rows) const
{
    const ICDeviceType* driver = m_comms.SelectDeviceType(station.FacType);
    // A type with no driver gives false and the rows are not filled; the && keeps the call off a
    // null driver.
    return driver && driver->FillElementList(&station, &rows);
}

bool MainFrameSheetHost::TypeElementList(int FacType, QList<ElementListRow>& rows) const
{
    const ICDeviceType* driver = m_comms.SelectDeviceType(FacType);
    // Passing null instead of a station asks the driver for the list that the type alone fixes.
    return driver && driver->FillElementList(nullptr, &rows);
}
