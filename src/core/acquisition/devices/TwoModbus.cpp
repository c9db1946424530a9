/*
 * Sets up device type 8 as frame family A with the base-code direction rule. No fixed codes are
 * set; chooseElements marks its elements as chosen instead.
 */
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
}
