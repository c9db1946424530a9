/*
 * Holds the window-free rules of the scrolling line chart: how many points fit in a window, where
 * a value lands in y, and scroll bar positions. It also covers how the slider and the check boxes
 * move each other, and when a query must read again. WindowPolylines builds on ClampSpacing and
 * ValueY, so its x steps match the spacing that PointsPerWindow counts with.
 */
#include "core/analysis/LineChart.h"

#include "core/analysis/CellFormat.h"

#include <algorithm>
#include <cmath>

namespace LineChart {

int ClampSpacing(int spacing)
{
    return std::max(spacing, 1);
}

int PointsPerWindow(int plotWidth, int spacing)
{
    const int s = ClampSpacing(spacing);
    const int width = std::max(plotWidth, 0);
    // This is a ceiling division: width 500 at spacing 16 gives 31 + 1 = 32. A negative width
    // gives 0.
    return width / s + (width % s != 0 ? 1 : 0);
}

bool RangeAccepted(double lower, double upper)
{
    return std::isfinite(lower) && std::isfinite(upper) && lower <= upper;
}

std::optional<int> ValueY(double value, double lower, double upper, int top, int bottom)
{
    if (!HasValue(value) || !std::isfinite(lower))
        return std::nullopt;
    // For example, top 0, bottom 340 and limits 0 … 10 give s = 34, so value 5 lands at 340 − 170
    // = 170. A non-finite upper limit falls back to a span of 1 through AxisSpan. Values outside
    // the limits land outside the plot, held in range by PixelCoordinate.
    const double s = double(bottom - top) / AxisSpan(lower, upper);
    return PixelCoordinate(bottom - (value - lower) * s);
}

TimeLabels SplitTime(const QString& timeText)
{
    const qsizetype space = timeText.indexOf(u' ');
    if (space < 0)
        return {};
    // The date runs from index 2 up to the space, and the time is at most 8 characters after it. A
    // text without a space gives two empty labels.
    return {timeText.mid(2, std::max<qsizetype>(space - 2, 0)), timeText.mid(space + 1, 8)};
}

int ScrollMaxAfterQuery(std::int64_t n)
{
    // Negative counts act as 0, so they give 1. For example, 260 points give 11.
    return int(std::min<std::int64_t>(std::max<std::int64_t>(n, 0) / 26 + 1, 32767));
}

int ScrollMax(std::int64_t n, int perWindow)
{
    // A count per window below 1 acts as 1. For example, 100 points at 32 per window give 3.
    return int(std::min<std::int64_t>(std::max<std::int64_t>(n, 0) / std::max(perWindow, 1), 32767));
}

std::optional<int> ScrollTarget(ScrollAction action, int pos, int lo, int hi, int thumb)
{
    int target = pos;
    switch (action) {
    case ScrollAction::LineLeft:
    case ScrollAction::PageLeft:
        // A line step and a page step both move one position, and never below lo.
        target = pos > lo ? pos - 1 : lo;
        break;
    case ScrollAction::LineRight:
    case ScrollAction::PageRight:
        target = pos < hi ? pos + 1 : hi;
        break;
    case ScrollAction::Thumb:
        target = thumb;
        break;
    case ScrollAction::LeftEnd:
        target = lo;
        break;
    case ScrollAction::RightEnd:
        target = hi;
        break;
    case ScrollAction::EndScroll:
        return std::nullopt;
    }
    // A target below lo, for example a thumb position under the range, changes nothing. A target
    // above hi is held at hi.
    if (target < lo)
        return std::nullopt;
    return std::min(target, hi);
}

SliderEffect SliderRelease(int b)
{
    // For example, a release at 45 clears only the times, and a release at 20 clears both.
    return {b < 30, b < 60};
}

std::optional<int> SliderForShowValue(bool checked, int slider)
{
    return checked && slider < 30 ? std::optional<int>(30) : std::nullopt;
}

std::optional<int> SliderForShowTime(bool checked, int slider)
{
    // A slider below 50 moves to 60; from 50 upward it stays.
    return checked && slider < 50 ? std::optional<int>(60) : std::nullopt;
}

bool QueryGate::Take(const QString& start, const QString& end)
{
    // A new span marks a change just as SelectionChanged does. A pending change then makes exactly
    // one call return true.
    if (start != m_start || end != m_end) {
        m_changed = true;
        m_start = start;
        m_end = end;
    }
    if (!m_changed)
        return false;
    m_changed = false;
    return true;
}

std::vector<std::vector<WindowPoint>> WindowPolylines(const std::vector<tagWavePoint>& points, std::size_t first,
                                                      int left, int spacing, int perWindow, double lower,
                                                      double upper, int top, int bottom)
{
    std::vector<std::vector<WindowPoint>> lines;
    if (first >= points.size())
        return lines;
    const int s = ClampSpacing(spacing);
    std::vector<WindowPoint> line;
    // k runs up to perWindow inclusive, so a window draws up to perWindow + 1 points, and the last
    // one reaches the next window's first. The loop also stops at the end of the data.
    for (int k = 0; k <= std::max(perWindow, 0) && first + std::size_t(k) < points.size(); ++k) {
        const std::size_t index = first + std::size_t(k);
        const std::optional<int> y = ValueY(points[index].value, lower, upper, top, bottom);
        if (!y) {
            // A point that cannot be drawn closes the current segment. A segment of a single point
            // is still kept.
            if (!line.empty())
                lines.push_back(std::move(line));
            line.clear();
            continue;
        }
        // The index lets the caller find the sample behind each drawn point, for example for its
        // time labels.
        line.push_back({left + k * s, *y, index});
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

} // namespace LineChart
