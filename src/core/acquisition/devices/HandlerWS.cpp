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
    UseHistoryShape<4, false, DirectionRule::None>();
}

bool CHandlerWS::DecodeRealtime(QByteArrayView reply, COneData& sample, int FacIndex, ParseStatus* status) const
{
    return DecodeRealtimeAs<13, 4, 3, false, DirectionRule::None>(reply, sample, FacIndex, status);
}
