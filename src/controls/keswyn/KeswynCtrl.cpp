#include "controls/keswyn/KeswynCtrl.h"

void CKeswynCtrl::SetRange(double fMinVal, double fMaxVal)
{
    Update(m_pMeter, [&](auto& m) { m.m_min = fMinVal; m.m_max = fMaxVal; });
}

void CKeswynCtrl::SetColorType(quint8 colorType)
{
    Update(m_pMeter, [&](auto& m) { m.m_colorType = colorType; });
}
