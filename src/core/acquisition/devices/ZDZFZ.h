#pragma once

#include "core/acquisition/devices/DeviceTypeBase.h"

// The automatic evaporation station (device type 9), frame family B: the 16
// channels plus its actuator states in real time and a status byte per stored
// record.
class CZDZFZ : public DeviceTypeBase
{
public:
    explicit CZDZFZ(StationLookup* lookup);

protected:
    void DecodeRealtimeExtras(const unsigned char* reply, qsizetype size, COneData& sample) const override;
    void DecodeRecordTime(const unsigned char* record, COneData& sample) const override;

private:
    static Layout MakeLayout();
};
