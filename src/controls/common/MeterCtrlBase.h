#pragma once

#include "controls/api/ControlBase.h"
#include "controls/common/IMeterStc.h"

// The dispatch members that the single-value meter controls share (the scale
// meter panel and the read-out): each stores into the drawing object and
// repaints the whole control; with no drawing object a call does nothing.
class CMeterCtrlBase : public COleControlBase
{
    Q_OBJECT

public:
    CMeterCtrlBase(ControlModule& module, CIMeterStc* meter);

    void OnDraw(QPainter* painter, const QRect& bounds, const QRect& invalid) override;

    Q_INVOKABLE void SetTitleFontColor(quint8 r, quint8 g, quint8 b);
    Q_INVOKABLE void SetTitleBkgColor(quint8 a, quint8 r, quint8 g, quint8 b);
    Q_INVOKABLE void SetTextColor(quint8 r, quint8 g, quint8 b);
    Q_INVOKABLE void SetTile(const QString& strTitle);
    Q_INVOKABLE void SetUnit(const QString& strUnit);
    Q_INVOKABLE void SetPrecision(quint8 newVal);
    Q_INVOKABLE void SetValue(double fData, const QString& strText);

protected:
    CIMeterStc* m_pMeter;
};
