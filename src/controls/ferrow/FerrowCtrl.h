#pragma once

#include "controls/common/MeterCtrlBase.h"
#include "controls/ferrow/EditMeterStc.h"

// The digital read-out meter control: dispatch members 1-7 of its base.
class CFerrowCtrl : public CMeterCtrlBase
{
    Q_OBJECT

public:
    explicit CFerrowCtrl(ControlModule& module) : CMeterCtrlBase(module, &m_meter) {}
    CEditMeterStc& Meter() { return m_meter; }
    QPixmap Icon() const override;

private:
    CEditMeterStc m_meter;
};
