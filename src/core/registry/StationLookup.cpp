#include "core/registry/StationLookup.h"

bool StationLookup::ComposeStationScaling(int FacIndex, StationScaling& out) const
{
    CStationRecord station;
    if (!GetDeviceByIndex(FacIndex, station))
        return false;
    station.GetChannelElements(out.codes, 16);
    MapChannelCodesToBase(out.codes, out.baseCodes, FacIndex);
    GetChannelDecimals(out.codes, out.dots, FacIndex);
    for (int i = 0; i < 16; ++i)
        GetElementScale(out.codes[i], FacIndex, out.ratio[i], out.offset[i]);
    return true;
}

const StationScaling* StationLookup::GetStationScaling(int FacIndex) const
{
    return ComposeStationScaling(FacIndex, m_composed) ? &m_composed : nullptr;
}

void StationLookup::KeepScalingStamp(const quint64* first, const quint64* second)
{
    static constexpr quint64 kNoChanges = 0;
    m_stampFirst = first ? first : &kNoChanges;
    m_stampSecond = second ? second : &kNoChanges;
}
