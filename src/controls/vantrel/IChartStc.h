#pragma once

#include "controls/common/MeterPaint.h"

#include <QList>
#include <QRect>
#include <QString>

class QPainter;

// Drawing base of the charts: the settings that the control's properties copy
// in, the values, the bottom line, and the paint through a memory surface
// (grid first, then the data).
class CIChartStc
{
public:
    CIChartStc() = default;
    virtual ~CIChartStc() = default;
    CIChartStc(const CIChartStc&) = delete;
    CIChartStc& operator=(const CIChartStc&) = delete;

    virtual void ClearData();
    // Stores the bounds as the plot rectangle; paints only with a painter.
    virtual void OnDraw(QPainter* painter, const QRect& bounds, const QRect& invalid);
    // Replaces the values; an empty list leaves them as they were.
    virtual bool SetData(const QList<double>& values);
    virtual void SetBottomValue(double value, const QString& text);
    virtual QRect GetPlotRect() const;
    virtual QRect DrawGrid(QPainter& painter, int l, int t, int r, int b);
    virtual bool DrawData(QPainter& painter, int l, int t, int r, int b) = 0;

    // The compass labels of the grid, by index i at i x 22.5 degrees
    // counter-clockwise from east, with their offsets from the anchor point.
    struct GridLabel {
        const char16_t* text;
        int dx;
        int dy;
    };
    static const GridLabel kGridLabels[16];

    quint32 m_fillColor = 0xB400FF00u;
    QString m_bigTitle = QStringLiteral("风速玫瑰图");
    QString m_smallTitle = QStringLiteral("月平均值: ");
    QString m_unit = QStringLiteral("m/s");
    quint8 m_precision = 0;
    double m_minVal = 0.0;
    double m_maxVal = 100.0;
    quint8 m_trans = 96;
    QList<double> m_values;
    QRect m_plotRect;
    double m_bottomValue = 0.0;
    QString m_bottomText;

private:
    MeterPaint::MemorySurface m_surface;
};
