/*
 * Supplies the read-out meter control's icon, painted by hand into a transparent 48 by 48 image
 * instead of being taken from a picture.
 */
#include "controls/ferrow/FerrowCtrl.h"

#include <QPainter>

QPixmap CFerrowCtrl::Icon() const
{
    // A read-out panel in miniature.
    QImage icon(48, 48, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect panel(4, 8, 40, 32);
    p.fillRect(panel, Qt::white);
    // The top 10 pixels of the panel are a translucent band standing for the title band above the
    // value.
    p.fillRect(QRect(panel.left(), panel.top(), panel.width(), 10), MeterPaint::FromArgb(0xA0C8C8C8u));
    p.setPen(MeterPaint::FrameColor());
    p.drawRect(panel.adjusted(0, 0, -1, -1));
    p.drawLine(panel.left(), panel.top() + 10, panel.right(), panel.top() + 10);
    QFont font = MeterPaint::TextFont();
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(40, 60, 90));
    p.drawText(QRect(panel.left(), panel.top() + 11, panel.width(), panel.height() - 11), Qt::AlignCenter,
               QStringLiteral("8.8"));
    return QPixmap::fromImage(icon);
}
