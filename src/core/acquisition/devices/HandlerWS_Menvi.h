#pragma once

#include "core/acquisition/devices/DeviceTypeBase.h"

// Handheld station variant (device type 5): eight channels, frame family C.
class CHandlerWS_Menvi : public DeviceTypeBase
{
public:
    explicit CHandlerWS_Menvi(StationLookup* lookup);
    bool DecodeRealtime(QByteArrayView reply, COneData& sample, int FacIndex,
                        ParseStatus* status = nullptr) const override;

private:
    static Layout MakeLayout();
};
