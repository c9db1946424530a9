#pragma once

#include "core/acquisition/devices/DeviceTypeBase.h"

// Wind sensor (device type 1): wind speed and direction, frame family A.
class CFsFxKardo : public DeviceTypeBase
{
public:
    explicit CFsFxKardo(StationLookup* lookup);
    bool DecodeRealtime(QByteArrayView reply, COneData& sample, int FacIndex,
                        ParseStatus* status = nullptr) const override;

private:
    static Layout MakeLayout();
};
