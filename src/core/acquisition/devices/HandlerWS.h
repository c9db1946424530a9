#pragma once

#include "core/acquisition/devices/DeviceTypeBase.h"

// Handheld weather station (device type 3): four channels, frame family C.
class CHandlerWS : public DeviceTypeBase
{
public:
    explicit CHandlerWS(StationLookup* lookup);
    bool DecodeRealtime(QByteArrayView reply, COneData& sample, int FacIndex,
                        ParseStatus* status = nullptr) const override;

private:
    static Layout MakeLayout();
};
