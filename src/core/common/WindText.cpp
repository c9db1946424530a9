/*
 * Turns wind readings into text. A speed in m/s becomes a Beaufort force by counting the lower
 * bounds it reaches. A direction in degrees becomes one of 16 compass sectors, each 22.5 degrees
 * wide and centred on its point.
 */
#include "core/common/WindText.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

// Lower bound of force 1 ... 18 in m/s.
constexpr std::array<double, 18> kForceBounds = {
    0.3, 1.6, 3.4, 5.5, 8.0, 10.8, 13.9, 17.2, 20.8,
    24.5, 28.5, 32.6, 37.0, 41.5, 46.2, 51.0, 56.1, 61.3};

struct Sector {
    double upper;
    const char16_t* name;
};

constexpr std::array<Sector, 16> kSectors = {{
    {11.25, u"N"},    {33.75, u"NNE"},  {56.25, u"NE"},   {78.75, u"ENE"},
    {101.25, u"E"},   {123.75, u"ESE"}, {146.25, u"SE"},  {168.75, u"SSE"},
    {191.25, u"S"},   {213.75, u"SSW"}, {236.25, u"SW"},  {258.75, u"WSW"},
    {281.25, u"W"},   {303.75, u"WNW"}, {326.25, u"NW"},  {348.75, u"NNW"},
}};

} // namespace

int BeaufortForce(double speed)
{
    // Written so that NaN fails every comparison and stays at 0.
    int force = 0;
    // Every bound is checked, so the last bound reached decides: 5.0 reaches 0.3, 1.6 and 3.4 but
    // not 5.5, giving force 3; below 0.3 gives 0.
    for (std::size_t i = 0; i < kForceBounds.size(); ++i) {
        if (speed >= kForceBounds[i])
            force = static_cast<int>(i) + 1;
    }
    return force;
}

int CompassSector(double direction)
{
    // NaN and angles outside 0...360 give sector 0, the same as north.
    if (!(direction >= 0.0 && direction <= 360.0))
        return 0;
    for (std::size_t i = 0; i < kSectors.size(); ++i) {
        if (direction <= kSectors[i].upper)
            return int(i);
    }
    // Directions above 348.75 up to 360 wrap round to N: 350 passes every upper bound and gives 0.
    return 0;
}

QString CompassPoint(double direction)
{
    return QString::fromUtf16(kSectors[std::size_t(CompassSector(direction))].name);
}
