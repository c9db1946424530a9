#include "controls/vantrel/RoseChartStc.h"

#include "core/common/NumberText.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace MeterPaint;

namespace {

void GroundedText(QPainter& p, const QRect& band, const QString& text)
{
    // No text, no ground: a white patch under a blank line would cut into
    // the "S" label.
    if (text.trimmed().isEmpty())
        return;
    const QFont& font = HeavyFont();
    const QFontMetrics metrics(font);
    const int w = metrics.horizontalAdvance(text);
    const int x = band.left() + (band.width() - w) / 2;
    const int y = band.top() + (band.height() + metrics.ascent() - metrics.descent()) / 2;
    p.save();
    // A white ground under the line, so that the grid, its labels and the
    // rose do not run through the letters.
    p.fillRect(QRect(x - 4, band.top() - 1, w + 8, band.height() + 2), QColor(255, 255, 255, 235));
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(x, y, text);
    p.restore();
}

} // namespace

std::array<double, 17> NormalizeRoseData(const QList<double>& source, int n)
{
    std::array<double, 17> out{};
    n = std::clamp(n, 0, static_cast<int>(std::min<qsizetype>(source.size(), 17)));
    if (n == 0)
        return out;
    double m = source[0];
    for (int k = 1; k < n; ++k)
        m = std::max(m, source[k]);
    const bool divide = std::fabs(m) > 0.000001;
    for (int k = 0; k < n; ++k)
        out[static_cast<size_t>(k)] = divide ? source[k] / m : 0.0;
    return out;
}

QString CRoseChartStc::BottomLine() const
{
    if (!m_bottomText.isEmpty())
        return m_bottomText;
    return m_smallTitle + FormatFixed(m_bottomValue, m_precision) + m_unit;
}

QPolygon CRoseChartStc::Vertices(int l, int t, int r, int b) const
{
    const int R = (std::min(r - l, b - t) - 60) / 2;
    const int cx = (l + r) / 2;
    const int cy = (t + b) / 2;
    const int n = static_cast<int>(std::min<qsizetype>(m_values.size(), 16));
    QPolygon vertices;
    for (int i = 0; i < n; ++i) {
        const double a = i * 3.1415926535 * 0.125;
        const double v = m_values[i];
        vertices << QPoint(ClampToInt(cx + std::sin(a) * R * v, cx), ClampToInt(cy - std::cos(a) * R * v, cy));
    }
    return vertices;
}

bool CRoseChartStc::DrawData(QPainter& p, int l, int t, int r, int b)
{
    if (m_values.isEmpty())
        return false;
    const QPolygon vertices = Vertices(l, t, r, b);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(vertices);
    path.closeSubpath();
    QColor fill = FromRgb(m_fillColor & 0xFFFFFF);
    fill.setAlpha(m_trans);
    p.fillPath(path, fill);
    p.save();
    p.setPen(QPen(QColor(255, 0, 0), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(vertices);
    p.restore();

    // The titles go on top. h is the heavy face's text height; each line is
    // centred on a band of that height, half a line in from its edge.
    const int w = r - l;
    const int h = HeavyFont().pixelSize();
    GroundedText(p, QRect(0, h / 2, w, h), m_bigTitle);
    GroundedText(p, QRect(0, b - h - h / 2, w, h), BottomLine());
    return true;
}
