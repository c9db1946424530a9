#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <utility>

class QPainter;
class QRect;

// The curve chart's drawing object: the settings the container gives, the
// points (oldest first, at most maxPoints) and the painting of axes, labels,
// bounds and the anti-aliased curve. The missing value 32767 is never plotted:
// the line breaks there.
class CCurvePlot
{
public:
    struct Point
    {
        double value;
        double second;
        QString label;
    };

    QString title;
    QString unit;
    bool autoScale = false;
    bool showPoints = false;
    bool showSecond = false;
    quint32 maxPoints = 200;
    int decimals = 1;
    double lower = 0.0;
    double upper = 100.0;
    int labelLines = 2;

    const std::deque<Point>& Points() const { return m_points; }

    // Back to a fresh chart without points.
    void Reset();
    void Clear() { m_points.clear(); }
    // The first count entries of each list; false when a list is shorter.
    bool Load(const QList<double>& values, const QList<double>& second, const QStringList& labels, quint32 count);
    void Add(double value, double second, const QString& label);
    // Drops the oldest points beyond maxPoints.
    void Trim();

    // The range drawn: the bounds in order, widened when they are equal (or
    // from the points with autoScale), so that the scale never divides by zero.
    std::pair<double, double> DrawnRange() const;
    static bool IsPlotted(double value);

    void Paint(QPainter& painter, const QRect& bounds) const;

private:
    std::deque<Point> m_points;
};
