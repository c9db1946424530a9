/*
 * Family B type accepting real-time replies of exactly 70 or 38 bytes.
 */
#include "core/acquisition/devices/AWS16Modbus.h"

CAWS16Modbus::CAWS16Modbus(StationLookup* lookup)
    : DeviceTypeBase(lookup, FamilyB())
{
}

bool CAWS16Modbus::AcceptsRealtimeLength(qsizetype size) const
{
    return size == 70 || size == 38;
}
