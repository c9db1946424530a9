/*
 * Forwards paints to the drawing object, and turns each dispatch setter into an update of one
 * field of it, packing colour channels into the meter's stored colour words.
 */
#include "controls/common/MeterCtrlBase.h"

using MeterPaint::PackArgb;
using MeterPaint::PackRgb;

CMeterCtrlBase::CMeterCtrlBase(ControlModule& module, CIMeterStc* meter) : COleControlBase(module), m_pMeter(meter) {}

void CMeterCtrlBase::OnDraw(QPainter* painter, const QRect& bounds, const QRect& invalid)
{
    // Without a drawing object nothing is painted.
    if (painter && m_pMeter)
        m_pMeter->OnDraw(painter, bounds, invalid);
}

void CMeterCtrlBase::SetTitleFontColor(quint8 r, quint8 g, quint8 b)
{
    // Example: r 255, g 128, b 0 packs to 0x000080FF, with red in the low byte.
    Update(m_pMeter, [&](auto& m) { m.m_titleFontColor = PackRgb(r, g, b); });
}

void CMeterCtrlBase::SetTitleBkgColor(quint8 a, quint8 r, quint8 g, quint8 b)
{
    // Alpha goes to the top byte: alpha 0x60 with r, g and b 200 gives 0x60C8C8C8.
    Update(m_pMeter, [&](auto& m) { m.m_titleBkgColor = PackArgb(a, r, g, b); });
}

void CMeterCtrlBase::SetTextColor(quint8 r, quint8 g, quint8 b)
{
    Update(m_pMeter, [&](auto& m) { m.m_textColor = PackRgb(r, g, b); });
}

void CMeterCtrlBase::SetTile(const QString& strTitle)
{
    Update(m_pMeter, [&](auto& m) { m.m_title = strTitle; });
}

void CMeterCtrlBase::SetUnit(const QString& strUnit)
{
    Update(m_pMeter, [&](auto& m) { m.m_unit = strUnit; });
}

void CMeterCtrlBase::SetPrecision(quint8 newVal)
{
    Update(m_pMeter, [&](auto& m) { m.m_precision = newVal; });
}

void CMeterCtrlBase::SetValue(double fData, const QString& strText)
{
    Update(m_pMeter, [&](auto& m) { m.SetValue(fData, strText); });
}
