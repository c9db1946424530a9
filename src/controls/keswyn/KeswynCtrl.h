#pragma once

#include "controls/common/MeterCtrlBase.h"
#include "controls/keswyn/ScaleMeterStc.h"

// The scale meter panel control: the shared meter members (ids 1-6, 8) and
// its range (7) and colour type (9).
class CKeswynCtrl : public CMeterCtrlBase
{
    Q_OBJECT

public:
    explicit CKeswynCtrl(ControlModule& module) : CMeterCtrlBase(module, &m_meter) {}
    CScaleMeterStc& Meter() { return m_meter; }
    QPixmap Icon() const override;

    Q_INVOKABLE void SetRange(double fMinVal, double fMaxVal);
    Q_INVOKABLE void SetColorType(quint8 colorType);

private:
    CScaleMeterStc m_meter;
};
