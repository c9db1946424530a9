#pragma once

#include "core/registry/StationSheetHost.h"

class MainFrameState;

// The station sheet's view of the running program: the frame state's station
// list, catalogue, station operations and drivers; publishing goes out as the
// frame's station-change signal, which the main window carries out.
class MainFrameSheetHost : public StationSheetHost
{
public:
    explicit MainFrameSheetHost(MainFrameState& state) : m_state(state) {}

    const COperateEqu& Stations() const override;
    ElementCatalogue& Catalogue() override;
    int GetFreeGroupId() const override;
    const CStationRecord& CurStation() const override;
    void SetCurStation(const CStationRecord& record) override;
    void PublishStation(const CStationRecord& record, int code) override;
    bool UpdateStation(int FacIndex, const CStationRecord& record, bool save) override;
    bool FillElementList(const CStationRecord& station, QList<ElementListRow>& rows) const override;

private:
    MainFrameState& m_state;
};
