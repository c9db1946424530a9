#pragma once

#include "core/acquisition/devices/DeviceTypeBase.h"

// Two-channel device (device type 8) whose elements the user chooses, frame family A.
class CTwoModbus : public DeviceTypeBase
{
public:
    explicit CTwoModbus(StationLookup* lookup);
    bool DecodeRealtime(QByteArrayView reply, COneData& sample, int FacIndex,
                        ParseStatus* status = nullptr) const override;

private:
    static Layout MakeLayout();
};
