/*
 * Lays out the day-wave sheet and maps day values to pixels. DayWaveGeometry centres a fixed-size
 * box in the client area, with 32 rows on its right and a chart area on its left. DayWaveChart
 * maps a value range onto 340 pixels above its origin and picks label decimals. DayWavePoints
 * collects the plotted points, which CardinalSplineBezier turns into cubic Bezier control points.
 */
#include "core/analysis/DayWaveSheet.h"

#include "core/analysis/CellFormat.h"
#include "core/analysis/DayWave.h"
#include "core/common/NumberText.h"

#include <QSet>

#include <algorithm>
#include <cmath>

DayWaveGeometry DayWaveGeometry::ForClient(int width, int height)
{
    DayWaveGeometry g;
    const int cx = width / 2;
    const int cy = height / 2;
    g.box = {cx - kBoxWidth / 2, cy - kBoxHeight / 2, cx + kBoxWidth / 2, cy + kBoxHeight / 2};
    g.inner = g.box.Adjusted(-4);
    // Integer division may leave a few pixels of the inner box below the last row. rows[0] is
    // never mapped to a day by DayAt.
    const int h = g.inner.Height() / 32;
    for (int k = 0; k < 32; ++k)
        g.rows[k] = {g.inner.right - 70, g.inner.top + k * h, g.inner.right, g.inner.top + (k + 1) * h};
    g.chart = {g.inner.left, g.inner.top, g.inner.right - 144, g.inner.top + g.inner.Height()};
    return g;
}

DayWaveGeometry DayWaveGeometry::MovedTo(int x, int y) const
{
    const int dx = x - box.left;
    // Every rectangle moves by the same offset, so the box's top-left lands on (x, y) and the
    // layout inside it is kept.
    const int dy = y - box.top;
    DayWaveGeometry g = *this;
    g.box = box.Shifted(dx, dy);
    g.inner = inner.Shifted(dx, dy);
    g.chart = chart.Shifted(dx, dy);
    for (SheetRect& row : g.rows)
        row = row.Shifted(dx, dy);
    return g;
}

int DayWaveGeometry::DayAt(QPoint p) const
{
    for (int day = 1; day <= 31; ++day) {
        if (rows[day].Contains(p))
            return day;
    }
    return 0;
}

double AxisSpan(double lower, double upper)
{
    const double span = upper - lower;
    // A flat or non-finite range becomes 1, so DayPoint never divides by zero.
    return span == 0 || !std::isfinite(span) ? 1.0 : span;
}

std::optional<int> PixelCoordinate(double v)
{
    if (std::isnan(v))
        return std::nullopt;
    // Clamping first keeps the cast to int defined for huge values.
    return int(std::trunc(std::clamp(v, -1e6, 1e6)));
}

DayWaveChart::DayWaveChart(const SheetRect& chart, double lower, double upper)
    : m_origin((chart.left + chart.right) / 2 - 238, chart.bottom - 40),
      m_lower(std::isfinite(lower) ? lower : 0),
      m_span(AxisSpan(m_lower, upper))
{
    // m_decimals is raised until the 11 axis labels are all distinct, or until 6 is reached. For
    // lower 0 and upper 1, zero decimals would repeat labels, while one decimal gives the distinct
    // labels 0.0 to 1.0.
    for (; m_decimals < 6; ++m_decimals) {
        QSet<QString> seen;
        for (int k = 0; k <= 10; ++k)
            seen.insert(LabelText(k));
        if (seen.size() == 11)
            break;
    }
}

QString DayWaveChart::LabelText(int k) const
{
    return FormatFixed(LabelValue(k), m_decimals);
}

double DayWaveChart::LabelValue(int k) const
{
    return m_lower + k * m_span / 10;
}

std::optional<QPoint> DayWaveChart::DayPoint(int day, double value) const
{
    if (!HasValue(value))
        return std::nullopt;
    // The lower value sits at the origin, and lower + span sits 340 pixels above it.
    const std::optional<int> y = PixelCoordinate(m_origin.y() - (value - m_lower) * (340.0 / m_span));
    if (!y)
        return std::nullopt;
    return QPoint(DayX(day) + 8, *y);
}

QList<QPoint> DayWavePoints(const DayWaveChart& chart, const std::array<QString, 31>& labels,
                            const std::array<QString, 31>& texts, const std::array<double, 31>& values)
{
    QList<QPoint> points;
    for (int i = 0; i < 31; ++i) {
        if (labels[i].isEmpty())
            continue;
        // The point is placed by values[i], but a text that is not a number hides it.
        if (!DayTextValue(texts[i]))
            continue;
        if (const std::optional<QPoint> p = chart.DayPoint(i + 1, values[i]))
            points.append(*p);
    }
    return points;
}

QList<QPointF> CardinalSplineBezier(const QList<QPoint>& points, double tension)
{
    QList<QPointF> out;
    const qsizetype n = points.size();
    if (n < 2)
        return out;
    // Each segment adds two control points and its end point, so 3 points give 7. The clamped
    // indices make the end tangents use the end points themselves.
    out.reserve(3 * (n - 1) + 1);
    auto at = [&](qsizetype i) { return QPointF(points[std::clamp<qsizetype>(i, 0, n - 1)]); };
    const double f = tension / 3.0;
    out.append(at(0));
    for (qsizetype i = 0; i + 1 < n; ++i) {
        out.append(at(i) + f * (at(i + 1) - at(i - 1)));
        out.append(at(i + 1) - f * (at(i + 2) - at(i)));
        out.append(at(i + 1));
    }
    return out;
}
