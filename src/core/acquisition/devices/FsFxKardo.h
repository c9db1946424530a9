#pragma once

#include "core/acquisition/devices/DeviceTypeBase.h"

// Wind sensor (device type 1): wind speed and direction, frame family A.
class CFsFxKardo : public DeviceTypeBase
{
public:
    explicit CFsFxKardo(StationLookup* lookup);

private:
    static Layout MakeLayout();
};
