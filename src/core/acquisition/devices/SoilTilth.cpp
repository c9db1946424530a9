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
    UseHistoryShape<2, false, DirectionRule::None>();
}

bool CSoilTilth::DecodeRealtime(QByteArrayView reply, COneData& sample, int FacIndex, ParseStatus* status) const
{
    return DecodeRealtimeAs<9, 2, 3, false, DirectionRule::None>(reply, sample, FacIndex, status);
}
