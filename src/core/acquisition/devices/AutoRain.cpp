#include "core/acquisition/devices/AutoRain.h"

namespace {
constexpr int kCodes[] = {104};
} // namespace

DeviceTypeBase::Layout CAutoRain::MakeLayout()
{
    Layout l = FamilyA();
    l.wordsDecoded = 1;
    l.channelsValued = 1;
    l.historyDotsChannels = 1;
    l.fixedCodes = kCodes;
    l.rows = 1;
    return l;
}

CAutoRain::CAutoRain(StationLookup* lookup)
    : DeviceTypeBase(lookup, MakeLayout())
{
    UseHistoryShape<1, true, DirectionRule::None>();
}

bool CAutoRain::DecodeRealtime(QByteArrayView reply, COneData& sample, int FacIndex, ParseStatus* status) const
{
    return DecodeRealtimeAs<10, 1, 4, true, DirectionRule::None>(reply, sample, FacIndex, status);
}
