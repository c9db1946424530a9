/*
 * Paints the report icon at any size from proportions of the side, so each size is drawn rather
 * than scaled from a single bitmap. ReportIcon gathers five such sizes into one QIcon.
 */
#include "reports/common/ReportIcon.h"

#include <QPainter>

#include <algorithm>

namespace reports {

QImage ReportIconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    const QRectF sheet(s * 0.16, s * 0.06, s * 0.68, s * 0.88);
    // Pen widths never fall below one pixel, so the outline stays visible at 16.
    p.setPen(QPen(QColor(40, 60, 110), std::max(1.0, s / 32)));
    p.setBrush(Qt::white);
    p.drawRect(sheet);
    // A header band and the ruled rows of a table
    p.fillRect(QRectF(sheet.left() + s * 0.08, sheet.top() + s * 0.08, sheet.width() - s * 0.16, s * 0.1),
               QColor(70, 110, 190));
    p.setPen(QPen(QColor(90, 90, 90), std::max(1.0, s / 48)));
    for (int row = 0; row < 5; ++row) {
        // Five rules lie from 0.30 to 0.74 of the side below the sheet top, and the column rule
        // below spans the same band.
        const double y = sheet.top() + s * (0.3 + 0.11 * row);
        p.drawLine(QPointF(sheet.left() + s * 0.08, y), QPointF(sheet.right() - s * 0.08, y));
    }
    const double x = sheet.left() + s * 0.24;
    p.drawLine(QPointF(x, sheet.top() + s * 0.3), QPointF(x, sheet.top() + s * 0.74));
    return image;
}

QIcon ReportIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(ReportIconImage(size)));
    return icon;
}

} // namespace reports
