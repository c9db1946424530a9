#pragma once

#include "core/acquisition/devices/DeviceTypeBase.h"

// Two-channel device (device type 8) whose elements the user chooses, frame family A.
class CTwoModbus : public DeviceTypeBase
{
public:
    explicit CTwoModbus(StationLookup* lookup);

private:
    static Layout MakeLayout();
};
