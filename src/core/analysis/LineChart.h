#pragma once

#include "core/analysis/DayWaveSheet.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// One sample of the element curve: its value and its time packed as
// yyyyMMddHHmmss (see DataRows), so that a year of one-minute samples stays a
// few megabytes; the text is made only for the labels drawn.
struct tagWavePoint
{
    double value = 0;
    std::int64_t time = 0;
};

// The rules of the line chart and of the dialog that scrolls it, apart from any
// window: a window of consecutive points at a fixed spacing in pixels.
namespace LineChart {

// Points per window: ceil(plot width / spacing), the spacing at least 1.
int PointsPerWindow(int plotWidth, int spacing);
int ClampSpacing(int spacing);

// Lower above upper is refused; equal limits are accepted. Limits that are not
// numbers are refused as well.
bool RangeAccepted(double lower, double upper);

// The height of a value in a plot from top to bottom: bottom − (v − lower)·s with
// s = (bottom − top) / span, truncated toward zero; none for the missing value
// 32767 and for values that are not finite. Equal limits draw over a span of 1.
std::optional<int> ValueY(double value, double lower, double upper, int top, int bottom);

// The two labels under a point: the date without the year's first two digits
// and the clock time ("2013-12-12 12:12:12" gives "13-12-12" and "12:12:12").
struct TimeLabels
{
    QString date;
    QString time;
};
TimeLabels SplitTime(const QString& timeText);

// The scroll bar's top position after a query of n points: n / 26 + 1, at most
// 32767.
int ScrollMaxAfterQuery(std::int64_t n);
// With c points per window: n / c.
int ScrollMax(std::int64_t n, int perWindow);

// Scroll bar notifications the chart follows.
enum class ScrollAction { LineLeft, LineRight, PageLeft, PageRight, Thumb, LeftEnd, RightEnd, EndScroll };
// The new position of the scroll bar, or none when the notification changes
// nothing. A page moves by one window (one position).
std::optional<int> ScrollTarget(ScrollAction action, int pos, int lo, int hi, int thumb);

// What releasing the slider at b does to the check boxes: below 30 neither
// values nor times fit, below 60 the times do not.
struct SliderEffect
{
    bool clearValues = false;
    bool clearTimes = false;
};
SliderEffect SliderRelease(int b);
// Where checking "Show value" / "Show time" moves the slider (none: it stays).
std::optional<int> SliderForShowValue(bool checked, int slider);
std::optional<int> SliderForShowTime(bool checked, int slider);

// Whether "Show waveform" reads again: after a change of station, table or
// element, or for another span. The first query of a dialog always reads.
class QueryGate
{
public:
    void SelectionChanged() { m_changed = true; }
    // True when the span must be read; records the span.
    bool Take(const QString& start, const QString& end);

private:
    bool m_changed = false;
    QString m_start;
    QString m_end;
};

// The polyline of one window: points first … first + w (w = points per window),
// x = left + k·spacing. A point that cannot be drawn (32767, not finite) breaks
// the line: the segments on either side are drawn apart.
struct WindowPoint
{
    int x = 0;
    int y = 0;
    std::size_t index = 0;
};
std::vector<std::vector<WindowPoint>> WindowPolylines(const std::vector<tagWavePoint>& points, std::size_t first,
                                                      int left, int spacing, int perWindow, double lower,
                                                      double upper, int top, int bottom);

} // namespace LineChart
