#pragma once

#include "core/acquisition/devices/DeviceTypeBase.h"

// Soil sensor (device type 7): two channels, frame family C.
class CSoilTilth : public DeviceTypeBase
{
public:
    explicit CSoilTilth(StationLookup* lookup);
    bool DecodeRealtime(QByteArrayView reply, COneData& sample, int FacIndex,
                        ParseStatus* status = nullptr) const override;

private:
    static Layout MakeLayout();
};
