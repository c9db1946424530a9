#include "DeviceTypeSet.h"

#include "AWS16Modbus.h"
#include "AutoRain.h"
#include "FsFxKardo.h"
#include "HandlerWS.h"
#include "HandlerWS_Menvi.h"
#include "PortableWS.h"
#include "SoilTilth.h"
#include "TwoModbus.h"
#include "ZDZFZ.h"

DeviceTypeSet::DeviceTypeSet(StationLookup* lookup)
    : m_types{std::make_unique<CFsFxKardo>(lookup),       std::make_unique<CAWS16Modbus>(lookup),
              std::make_unique<CHandlerWS>(lookup),       std::make_unique<CPortableWS>(lookup),
              std::make_unique<CHandlerWS_Menvi>(lookup), std::make_unique<CAutoRain>(lookup),
              std::make_unique<CSoilTilth>(lookup),       std::make_unique<CTwoModbus>(lookup),
              std::make_unique<CZDZFZ>(lookup)}
{
}

DeviceTypeSet::~DeviceTypeSet() = default;

ICDeviceType* DeviceTypeSet::SelectDeviceType(int FacType) const
{
    if (FacType < 1 || FacType > 9)
        FacType = 2;
    return m_types[static_cast<std::size_t>(FacType - 1)].get();
}
