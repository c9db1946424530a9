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
}

bool CAWS16Modbus::AcceptsRealtimeLength(qsizetype size) const
{
    return size == 70 || size == 38;
}
