#include "core/acquisition/devices/TwoModbus.h"

DeviceTypeBase::Layout CTwoModbus::MakeLayout()
{
    Layout l = FamilyA();
    l.direction = DirectionRule::BaseCode109Or144;
    l.chooseElements = true;
    return l;
}

CTwoModbus::CTwoModbus(StationLookup* lookup)
    : DeviceTypeBase(lookup, MakeLayout())
{
    UseHistoryShape<2, true, DirectionRule::BaseCode109Or144>();
}

bool CTwoModbus::DecodeRealtime(QByteArrayView reply, COneData& sample, int FacIndex, ParseStatus* status) const
{
    return DecodeRealtimeAs<10, 2, 4, true, DirectionRule::BaseCode109Or144>(reply, sample, FacIndex, status);
}
