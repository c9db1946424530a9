#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QString>

#include <array>
#include <optional>

// A rectangle as the sheet is laid out: right and bottom lie outside it, so the
// width is right − left.
struct SheetRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(QPoint p) const { return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom; }
    SheetRect Adjusted(int by) const { return {left - by, top - by, right + by, bottom + by}; }
    SheetRect Shifted(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    bool operator==(const SheetRect&) const = default;
};

// Where the month sheet draws: a 740 × 488 box centred in the window, inside it
// a table of 32 rows (the header and days 1 … 31, date and value columns of 70
// pixels) at the right, and the chart area left of the table.
struct DayWaveGeometry
{
    static constexpr int kBoxWidth = 740;
    static constexpr int kBoxHeight = 488;

    SheetRect box;
    SheetRect inner;
    SheetRect chart;
    std::array<SheetRect, 32> rows{};   // value cells; row 0 is the header

    static DayWaveGeometry ForClient(int width, int height);
    SheetRect DateCell(int row) const { return rows[row].Shifted(-70, 0); }
    // The same layout moved so that the box's top-left corner lands on (x, y).
    DayWaveGeometry MovedTo(int x, int y) const;
    // The day (1 … 31) whose value cell holds p, or 0.
    int DayAt(QPoint p) const;
};

// The chart of the sheet: axes 340 pixels high and 496 long from the origin
// (m − 238, b − 40), m the middle and b the bottom of the chart area; 11 value
// labels 34 pixels apart, 31 day columns 16 pixels wide.
class DayWaveChart
{
public:
    DayWaveChart(const SheetRect& chart, double lower, double upper);

    QPoint Origin() const { return m_origin; }
    // The value of y label k (0 … 10) and its height.
    double LabelValue(int k) const;
    // Its text: one decimal, or as many more (up to 6) as the eleven labels
    // need to differ from each other when the limits lie close together.
    QString LabelText(int k) const;
    int LabelY(int k) const { return m_origin.y() - 34 * k; }
    int DayX(int day) const { return m_origin.x() + 16 * (day - 1); }
    // The point of a day's value: x in the middle of its column, y truncated
    // toward zero; none for the missing value or a value that is not finite.
    std::optional<QPoint> DayPoint(int day, double value) const;

private:
    QPoint m_origin;
    double m_lower;
    double m_span;
    int m_decimals = 1;
};

// The plotted points of the sheet's days, in day order: every day with a label
// and a value text that is a number, at its value.
QList<QPoint> DayWavePoints(const DayWaveChart& chart, const std::array<QString, 31>& labels,
                            const std::array<QString, 31>& texts, const std::array<double, 31>& values);

// A cardinal spline through the points as cubic Bézier segments: the points
// P0, C, C, P1, C, C, P2, … (3·(n − 1) + 1 of them; fewer than two points give
// none). With the tangent at Pi = tension · (Pi+1 − Pi−1) and the end points
// standing in for their missing neighbour, the inner control points are
// Pi ± tangent / 3; tension 0.5 is the usual smooth curve through every point.
QList<QPointF> CardinalSplineBezier(const QList<QPoint>& points, double tension = 0.5);

// The span of a value axis as drawn: upper − lower, or 1 when the two are
// equal or the difference is not finite (so that a flat month still draws a
// straight line instead of dividing by zero).
double AxisSpan(double lower, double upper);

// A coordinate in pixels as an int: truncated toward zero and held within
// ±1,000,000 (values far off the chart, even beyond the range of a double, still
// land off the chart); none for NaN.
std::optional<int> PixelCoordinate(double v);
