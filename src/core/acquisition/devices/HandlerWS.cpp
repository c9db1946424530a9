/*
 * Sets up device type 3 from FamilyC(4, 501) with four fixed element codes. No direction rule is
 * set here.
 */
#include "core/acquisition/devices/HandlerWS.h"

namespace {
constexpr int kCodes[] = {101, 102, 108, 127};
} // namespace

DeviceTypeBase::Layout CHandlerWS::MakeLayout()
{
    Layout l = FamilyC(4, 501);
    l.fixedCodes = kCodes;
    return l;
}

CHandlerWS::CHandlerWS(StationLookup* lookup)
    : DeviceTypeBase(lookup, MakeLayout())
{
}
