#pragma once

#include <array>
#include <memory>

class ICDeviceType;
class StationLookup;

// The nine device-type drivers, one object each, decoding against one station
// look-up. A null look-up stands for a program whose station list is not
// there (yet): requests still build, every parse refuses.
class DeviceTypeSet
{
public:
    explicit DeviceTypeSet(StationLookup* lookup);
    ~DeviceTypeSet();

    DeviceTypeSet(const DeviceTypeSet&) = delete;
    DeviceTypeSet& operator=(const DeviceTypeSet&) = delete;

    // The driver of device type 1 … 9; every other value gives the 16-channel
    // station's driver. Never null.
    ICDeviceType* SelectDeviceType(int FacType) const;

private:
    std::array<std::unique_ptr<ICDeviceType>, 9> m_types;
};
