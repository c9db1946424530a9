#pragma once

#include "core/acquisition/devices/DeviceTypeBase.h"

// Handheld weather station (device type 3): four channels, frame family C.
class CHandlerWS : public DeviceTypeBase
{
public:
    explicit CHandlerWS(StationLookup* lookup);

private:
    static Layout MakeLayout();
};
