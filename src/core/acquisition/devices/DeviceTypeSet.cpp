/*
 * Owns one driver object per device type, all sharing one station look-up. The drivers are stored
 * in type order, so type N sits at index N - 1. SelectDeviceType maps a type number to its driver,
 * and every unknown number gets the type-2 driver.
 */
#include "core/acquisition/devices/DeviceTypeSet.h"

#include "core/acquisition/devices/AWS16Modbus.h"
#include "core/acquisition/devices/AutoRain.h"
#include "core/acquisition/devices/FsFxKardo.h"
#include "core/acquisition/devices/HandlerWS.h"
#include "core/acquisition/devices/HandlerWS_Menvi.h"
#include "core/acquisition/devices/PortableWS.h"
#include "core/acquisition/devices/SoilTilth.h"
#include "core/acquisition/devices/TwoModbus.h"
#include "core/acquisition/devices/ZDZFZ.h"

DeviceTypeSet::DeviceTypeSet(StationLookup* lookup)
    : m_types{std::make_unique<CFsFxKardo>(lookup),       std::make_unique<CAWS16Modbus>(lookup),
              std::make_unique<CHandlerWS>(lookup),       std::make_unique<CPortableWS>(lookup),
              std::make_unique<CHandlerWS_Menvi>(lookup), std::make_unique<CAutoRain>(lookup),
              std::make_unique<CSoilTilth>(lookup),       std::make_unique<CTwoModbus>(lookup),
              std::make_unique<CZDZFZ>(lookup)}
{
}

// Defined here, where every driver type is complete, so the unique_ptrs can destroy them.
DeviceTypeSet::~DeviceTypeSet() = default;

ICDeviceType* DeviceTypeSet::SelectDeviceType(int FacType) const
{
    // For example, FacType 0 or 12 becomes 2, which is index 1, the CAWS16Modbus object.
    if (FacType < 1 || FacType > 9)
        FacType = 2;
    return m_types[static_cast<std::size_t>(FacType - 1)].get();
}
