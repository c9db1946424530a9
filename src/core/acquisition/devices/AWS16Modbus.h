#pragma once

#include "core/acquisition/devices/DeviceTypeBase.h"

// The 16-channel automatic station (device type 2) whose channel elements the
// user chooses, frame family B; also the driver of every unknown device type.
class CAWS16Modbus : public DeviceTypeBase
{
public:
    explicit CAWS16Modbus(StationLookup* lookup);

protected:
    // A full reply (70 bytes) or one carrying only the channel words (38).
    bool AcceptsRealtimeLength(qsizetype size) const override;
};
