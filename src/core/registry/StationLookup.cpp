#include "core/registry/StationLookup.h"

#include "core/registry/StationRecord.h"

bool StationLookup::ComposeStationScaling(int FacIndex, StationScaling& out) const
{
    CStationRecord station;
    if (!GetDeviceByIndex(FacIndex, station))
        return false;
    station.GetChannelElements(out.codes, 16);
    MapChannelCodesToBase(out.codes, out.baseCodes, FacIndex);
    GetChannelDecimals(out.codes, out.dots, FacIndex);
    for (int i = 0; i < 16; ++i) {
        CEleProInfo base;
        CUserDefEle user;
        const int code = out.codes[i];
        if (FindBaseElement(code, base) || FindUserElement(code, FacIndex, user)) {
            GetElementScale(code, FacIndex, out.ratio[i], out.offset[i]);
        } else {
            // A channel without element measures nothing the program knows how
            // to scale: every word of it decodes to the no-value mark, rather
            // than to a raw count that would later read as a measurement.
            out.ratio[i] = 0.0;
            out.offset[i] = kMissingValue;
        }
    }
    return true;
}

const StationScaling* StationLookup::GetStationScaling(int FacIndex) const
{
    return ComposeStationScaling(FacIndex, m_composed) ? &m_composed : nullptr;
}
