/*
 * Sets up device type 7 from FamilyC(2, 511) with two fixed element codes.
 */
#include "core/acquisition/devices/SoilTilth.h"

namespace {
constexpr int kCodes[] = {107, 101};
} // namespace

DeviceTypeBase::Layout CSoilTilth::MakeLayout()
{
    Layout l = FamilyC(2, 511);
    l.fixedCodes = kCodes;
    return l;
}

CSoilTilth::CSoilTilth(StationLookup* lookup)
    : DeviceTypeBase(lookup, MakeLayout())
{
}
