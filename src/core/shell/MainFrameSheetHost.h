#pragma once

#include "core/registry/StationSheetHost.h"

class FrameStatus;
class StationComms;
class StationRegistry;
class StationStore;

// The station sheet's view of the running program: the registry's station list
// and catalogue, the frame status's current station, the store's station
// operation and the communications' drivers; publishing goes out as the frame
// status's station-change signal, which the main window carries out.
class MainFrameSheetHost : public StationSheetHost
{
public:
    MainFrameSheetHost(StationRegistry& registry, FrameStatus& status, StationStore& store,
                       const StationComms& comms)
        : m_registry(registry), m_status(status), m_store(store), m_comms(comms)
    {
    }

    const COperateEqu& Stations() const override;
    ElementCatalogue& Catalogue() override;
    int GetFreeGroupId() const override;
    const CStationRecord& CurStation() const override;
    void SetCurStation(const CStationRecord& record) override;
    void PublishStation(const CStationRecord& record, int code) override;
    bool UpdateStation(int FacIndex, const CStationRecord& record, bool save) override;
    bool FillElementList(const CStationRecord& station, QList<ElementListRow>& rows) const override;
    bool TypeElementList(int FacType, QList<ElementListRow>& rows) const override;

private:
    StationRegistry& m_registry;
    FrameStatus& m_status;
    StationStore& m_store;
    const StationComms& m_comms;
};
