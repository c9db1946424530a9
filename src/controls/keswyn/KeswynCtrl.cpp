/*
 * Draws the scale meter control's icon from the colour type 5 pictures and passes the range and
 * colour type calls on to the meter.
 */
#include "controls/keswyn/KeswynCtrl.h"

#include <QPainter>

QPixmap CKeswynCtrl::Icon() const
{
    QImage icon(48, 48, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage& tube = CScaleMeterStc::TubePicture(5);
    const QImage& fill = CScaleMeterStc::FillPicture(5);
    // A copy of the tube with the fill laid in at rows 65 to 205. That is where DrawFill puts a
    // height of 140 (205 - 140 = 65), so the icon shows a tube 70 percent full.
    QImage filled = tube.copy();
    {
        QPainter f(&filled);
        f.drawImage(QPoint(13, 65), fill, QRect(0, 0, fill.width(), 140));
    }
    const QImage small = filled.scaledToHeight(48, Qt::SmoothTransformation);
    p.drawImage((48 - small.width()) / 2, 0, small);
    p.end();
    return QPixmap::fromImage(icon);
}

void CKeswynCtrl::SetRange(double fMinVal, double fMaxVal)
{
    Update(m_pMeter, [&](auto& m) { m.m_min = fMinVal; m.m_max = fMaxVal; });
}

void CKeswynCtrl::SetColorType(quint8 colorType)
{
    Update(m_pMeter, [&](auto& m) { m.m_colorType = colorType; });
}
