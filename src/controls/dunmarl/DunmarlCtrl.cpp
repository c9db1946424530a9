/*
 * Forwards each dispatch call into the round meter drawing object through Update, packing colour
 * bytes with PackRgb or PackArgb first, and hands painting to the meter; the icon is the dial
 * image scaled down to 48 pixels.
 */
#include "controls/dunmarl/DunmarlCtrl.h"

#include "controls/dunmarl/DialPicture.h"

using MeterPaint::PackArgb;
using MeterPaint::PackRgb;

// m_pMeter is pointed at the member meter here; every setter and OnDraw reach the meter only
// through it.
CDunmarlCtrl::CDunmarlCtrl(ControlModule& module) : COleControlBase(module), m_pMeter(&m_meter) {}

QPixmap CDunmarlCtrl::Icon() const
{
    return QPixmap::fromImage(DialPicture::Dial().scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void CDunmarlCtrl::OnDraw(QPainter* painter, const QRect& bounds, const QRect& invalid)
{
    if (painter && m_pMeter)
        m_pMeter->OnDraw(painter, bounds, invalid);
}

void CDunmarlCtrl::SetTitleFontColor(quint8 r, quint8 g, quint8 b)
{
    // The two text colours take no alpha byte, while the dial-area and band fills do, so only the
    // fills can be made translucent.
    Update(m_pMeter, [&](auto& m) { m.m_titleFontColor = PackRgb(r, g, b); });
}

void CDunmarlCtrl::SetPannelBkgColor(quint8 a, quint8 r, quint8 g, quint8 b)
{
    Update(m_pMeter, [&](auto& m) { m.m_pannelBkgColor = PackArgb(a, r, g, b); });
}

void CDunmarlCtrl::SetTextColor(quint8 r, quint8 g, quint8 b)
{
    Update(m_pMeter, [&](auto& m) { m.m_textColor = PackRgb(r, g, b); });
}

void CDunmarlCtrl::SetTextBkgColor(quint8 a, quint8 r, quint8 g, quint8 b)
{
    Update(m_pMeter, [&](auto& m) { m.m_textBkgColor = PackArgb(a, r, g, b); });
}

void CDunmarlCtrl::SetTile(const QString& strSpeed, const QString& strDir)
{
    Update(m_pMeter, [&](auto& m) { m.m_speedTitle = strSpeed; m.m_dirTitle = strDir; });
}

void CDunmarlCtrl::SetUnit(const QString& strSpeed, const QString& strDir)
{
    Update(m_pMeter, [&](auto& m) { m.m_speedUnit = strSpeed; m.m_dirUnit = strDir; });
}

void CDunmarlCtrl::SetPrecision(quint8 SpeedVal, quint8 DirVal)
{
    Update(m_pMeter, [&](auto& m) { m.m_speedPrecision = SpeedVal; m.m_dirPrecision = DirVal; });
}

// A non-empty text replaces the formatted speed line; an empty one lets the number, unit and force
// class show.
void CDunmarlCtrl::SetSpeedValue(double fData, const QString& strData)
{
    Update(m_pMeter, [&](auto& m) { m.SetSpeedValue(fData, strData); });
}

void CDunmarlCtrl::SetDirValue(double fData, const QString& strData)
{
    Update(m_pMeter, [&](auto& m) { m.SetDirValue(fData, strData); });
}
