#include "reports/common/ReportFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRect>

using namespace Qt::StringLiterals;

namespace {

// Where the baseline sits in the cell of an ideographic face: the ideographic
// em box reaches 0.88 of the height above it and 0.12 below.
constexpr double kBaselineInCell = 0.88;

} // namespace

namespace reports {

int PointsToPixels(int tenthsOfPoint)
{
    return (tenthsOfPoint * 96 + 360) / 720;
}

QFont SongFont(int cellHeight)
{
    QFont font;
    font.setFamilies({u"Noto Serif CJK SC"_s, u"Noto Sans CJK SC"_s, u"DejaVu Serif"_s});
    font.setPixelSize(cellHeight);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setStyleStrategy(QFont::PreferQuality);
    return font;
}

void DrawCellText(QPainter& painter, const QRect& rect, int flags, const QString& text)
{
    if (text.isEmpty())
        return;
    const QFont font = painter.font();
    const double cell = font.pixelSize() > 0 ? font.pixelSize() : QFontMetricsF(font).height();
    double x = rect.left();
    if (flags & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - QFontMetricsF(font).horizontalAdvance(text)) / 2.0;
    double top = rect.top();
    if (flags & Qt::AlignVCenter)
        top = rect.top() + (rect.height() - cell) / 2.0;
    painter.drawText(QPointF(x, top + cell * kBaselineInCell), text);
}

} // namespace reports
