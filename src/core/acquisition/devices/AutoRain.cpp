/*
 * Narrows family A to one decoded, valued channel and one fixed element row, keeping family A's
 * two-word records.
 */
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
}
