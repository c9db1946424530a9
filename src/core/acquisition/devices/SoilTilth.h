#pragma once

#include "core/acquisition/devices/DeviceTypeBase.h"

// Soil sensor (device type 7): two channels, frame family C.
class CSoilTilth : public DeviceTypeBase
{
public:
    explicit CSoilTilth(StationLookup* lookup);

private:
    static Layout MakeLayout();
};
