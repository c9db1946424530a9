#pragma once

#include "core/acquisition/devices/DeviceTypeBase.h"

// Rain gauge (device type 6): one channel, frame family A. Records are as wide
// as the wind sensor's; the second word is not used.
class CAutoRain : public DeviceTypeBase
{
public:
    explicit CAutoRain(StationLookup* lookup);

private:
    static Layout MakeLayout();
};
