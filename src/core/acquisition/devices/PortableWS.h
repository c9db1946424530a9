#pragma once

#include "core/acquisition/devices/DeviceTypeBase.h"

// The portable station (device type 4), frame family C: thirteen words, of
// which the last six carry a latitude, a longitude and a 32-bit value.
class CPortableWS : public DeviceTypeBase
{
public:
    explicit CPortableWS(StationLookup* lookup);

    // Degrees and minutes in D (DDDMM), a decimal fraction of the minute in the
    // upper fifteen bits of F and the sign in its bit 0.
    static double Coordinate(int d, int f, double ratio, double offset);

protected:
    void ValueExtraChannels(COneData& sample, const StationScaling& scaling) const override;

private:
    static Layout MakeLayout();
};
