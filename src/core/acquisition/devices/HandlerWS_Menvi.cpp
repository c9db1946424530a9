/*
 * Sets up device type 5 from FamilyC(8, 511) with the own-code-109 direction rule and eight fixed
 * element codes.
 */
#include "core/acquisition/devices/HandlerWS_Menvi.h"

namespace {
constexpr int kCodes[] = {101, 102, 100, 127, 108, 129, 130, 109};
} // namespace

DeviceTypeBase::Layout CHandlerWS_Menvi::MakeLayout()
{
    Layout l = FamilyC(8, 511);
    l.direction = DirectionRule::OwnCode109;
    l.fixedCodes = kCodes;
    return l;
}

CHandlerWS_Menvi::CHandlerWS_Menvi(StationLookup* lookup)
    : DeviceTypeBase(lookup, MakeLayout())
{
}
