#pragma once

#include "core/analysis/LineChart.h"

#include <QImage>
#include <QWidget>

#include <vector>

// The element curve's line chart: a framed plot with a value grid and labels,
// dotted verticals at the point positions, and a red line through one window of
// consecutive samples at a fixed spacing, optionally with each point's value
// above it and its date and time under the plot. A window never holds more
// points than the plot has pixel columns, so a paint costs the same for a day or
// a year of samples. The last paint stays as the picture that Export saves.
class CGraphicStatic : public QWidget
{
    Q_OBJECT

public:
    explicit CGraphicStatic(QWidget* parent = nullptr);

    // Refused (false, nothing changes) when lower is above upper; equal limits
    // are accepted.
    bool SetRange(double lower, double upper, const QString& unit);
    // Refused when there is no array, it holds fewer than two points, or first is
    // negative; the array is the owner's and must outlive the chart's use of it.
    bool SetData(const std::vector<tagWavePoint>* points, int first, int count);
    // Stores the spacing (at least 1) and returns the points per window.
    int SetPointSpacing(int pixels);

    int m_nDecimals = 0;
    bool m_bShowValues = false;
    bool m_bShowTimes = false;

    double Lower() const { return m_lower; }
    double Upper() const { return m_upper; }
    int First() const { return m_first; }
    int PlotLeft() const { return m_left; }
    int PlotTop() const { return m_top; }
    int PlotRight() const { return m_right; }
    int PlotBottom() const { return m_bottom; }

    // The whole picture at the chart's size, as a paint draws it.
    QImage Render();
    // The picture of the last paint (rendered now when there was none).
    QImage Picture();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void DrawGrid(class QPainter& p);
    void DrawData(class QPainter& p);
    QString ValueText(double v) const;

    double m_lower = 0;
    double m_upper = 100;
    QString m_unit;
    int m_left = 10;
    int m_top = 30;
    int m_right = 10;
    int m_bottom = 30;
    const std::vector<tagWavePoint>* m_points = nullptr;
    int m_first = 0;
    int m_count = 0;
    int m_spacing = 10;
    QImage m_picture;
};
