#include "core/acquisition/devices/AWS16Modbus.h"

DeviceTypeBase::Layout CAWS16Modbus::MakeLayout()
{
    Layout l = FamilyB();
    l.ownRealtimeLengths = true;
    return l;
}

CAWS16Modbus::CAWS16Modbus(StationLookup* lookup)
    : DeviceTypeBase(lookup, MakeLayout())
{
    UseHistoryShape<16, false, DirectionRule::BaseCode109Or144>();
}

bool CAWS16Modbus::DecodeRealtime(QByteArrayView reply, COneData& sample, int FacIndex, ParseStatus* status) const
{
    // The full reply by its shape; the short one, and any other length, by the layout.
    if (reply.size() == 70)
        return DecodeRealtimeAs<70, 16, 4, false, DirectionRule::BaseCode109Or144>(reply, sample, FacIndex, status);
    return DecodeRealtimeByLayout(reply, sample, FacIndex, status);
}

bool CAWS16Modbus::AcceptsRealtimeLength(qsizetype size) const
{
    return size == 70 || size == 38;
}
