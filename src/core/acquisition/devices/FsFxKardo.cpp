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
    UseHistoryShape<2, true, DirectionRule::OwnCode109>();
}

bool CFsFxKardo::DecodeRealtime(QByteArrayView reply, COneData& sample, int FacIndex, ParseStatus* status) const
{
    return DecodeRealtimeAs<10, 2, 4, true, DirectionRule::OwnCode109>(reply, sample, FacIndex, status);
}
