#pragma once

#include "core/acquisition/devices/DeviceTypeBase.h"

// Handheld station variant (device type 5): eight channels, frame family C.
class CHandlerWS_Menvi : public DeviceTypeBase
{
public:
    explicit CHandlerWS_Menvi(StationLookup* lookup);

private:
    static Layout MakeLayout();
};
