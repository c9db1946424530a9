/*
 * Sets up device type 1 as a frame-family-A layout with the own-code-109 direction rule and two
 * fixed element codes.
 */
#include "core/acquisition/devices/FsFxKardo.h"

namespace {
constexpr int kCodes[] = {108, 109};
} // namespace

DeviceTypeBase::Layout CFsFxKardo::MakeLayout()
{
    Layout l = FamilyA();
    l.direction = DirectionRule::OwnCode109;
    l.fixedCodes = kCodes;
    return l;
}

CFsFxKardo::CFsFxKardo(StationLookup* lookup)
    : DeviceTypeBase(lookup, MakeLayout())
{
}
