/*
 * Sets up device type 4 as a thirteen-word family-C layout in which only the first seven channels
 * are valued the common way. ValueExtraChannels turns words 7 to 12 into two coordinates and one
 * signed 32-bit value. Coordinate decodes each position from a degrees-and-minutes word and a
 * fraction-and-sign word.
 */
#include "core/acquisition/devices/PortableWS.h"

#include "core/registry/StationLookup.h"

namespace {
constexpr int kCodes[] = {101, 102, 109, 108, 129, 130, 127, 131, 132, 133};
} // namespace

DeviceTypeBase::Layout CPortableWS::MakeLayout()
{
    Layout l = FamilyC(13, 503);
    // Seven valued words of thirteen route the rest through ValueExtraChannels.
    l.channelsValued = 7;
    l.historyDotsChannels = 7;
    l.direction = DirectionRule::OwnCode109;
    l.fixedCodes = kCodes;
    l.rows = 10;
    return l;
}

CPortableWS::CPortableWS(StationLookup* lookup)
    : DeviceTypeBase(lookup, MakeLayout())
{
}

// For example, d = 11630 and f = 2469 give 116 degrees and 30 minutes. Bit 0 of f is set, so the
// sign is negative. 2469 >> 1 = 1234 shrinks to a fraction of 0.1234. With ratio 1 and offset 0
// the result is -(116 + 30.1234 / 60) ≈ -116.50206.
double CPortableWS::Coordinate(int d, int f, double ratio, double offset)
{
    const unsigned degreesMinutes = static_cast<unsigned>(d) & 0xFFFFu;
    const unsigned fractionSign = static_cast<unsigned>(f) & 0xFFFFu;
    // The unsigned division is done before the conversion to double, so this is the whole-degree
    // part.
    const double degrees = degreesMinutes / 100;
    const double minutes = degreesMinutes % 100;
    double fraction = fractionSign >> 1;
    // Divides by ten until the value is below 1, so 1234 becomes 0.1234. A zero fraction stays 0.
    while (fraction >= 1.0)
        fraction *= 0.1;
    const double sign = (fractionSign & 1u) ? -1.0 : 1.0;
    return ((minutes + fraction) / 60.0 + degrees) * sign * ratio + offset;
}

void CPortableWS::ValueExtraChannels(COneData& sample, const StationScaling& scaling) const
{
    // No word here means "no value": every bit pattern is a position or a count.
    const auto& raw = sample.raw;
    sample.value[7] = Coordinate(raw[7], raw[8], scaling.ratio[7], scaling.offset[7]);
    sample.value[8] = Coordinate(raw[9], raw[10], scaling.ratio[8], scaling.offset[8]);
    // Word 11 gives the high half and word 12 the low half, read as signed. For example, 0xFFFF
    // and 0xFFFE give -2.
    const auto wide = static_cast<qint32>((static_cast<quint32>(raw[11] & 0xFFFF) << 16)
                                          | static_cast<quint32>(raw[12] & 0xFFFF));
    sample.value[9] = wide * scaling.ratio[9] + scaling.offset[9];
}
