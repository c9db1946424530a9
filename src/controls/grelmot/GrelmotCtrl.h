/*
 * Declares the curve chart control, which owns a CCurvePlot and exposes its settings as
 * properties: each getter reads a plot field, and each setter writes it through Change, which then
 * requests a repaint. AddPoint, Reset and ClearPoints also go through Change. LoadPoints calls
 * InvalidateControl itself so that it can pass back Load's result. OnDraw hands the painter and
 * bounds to the plot, which keeps its own picture between paints.
 */
#pragma once

#include "controls/api/ControlBase.h"
#include "controls/grelmot/CurvePlot.h"

#include <QList>
#include <QStringList>

// The curve chart control: one element's values over time with title, unit,
// decimals and bounds. Its dispatch members are the properties and methods
// below; every change repaints the control, over a kept picture of the parts
// that do not change with each point.
class CGrelmotCtrl : public COleControlBase
{
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(QString Unit READ Unit WRITE SetUnit)
    Q_PROPERTY(bool AutoScale READ AutoScale WRITE SetAutoScale)
    Q_PROPERTY(bool ShowPoints READ ShowPoints WRITE SetShowPoints)
    Q_PROPERTY(bool ShowSecond READ ShowSecond WRITE SetShowSecond)
    Q_PROPERTY(quint32 MaxPoints READ MaxPoints WRITE SetMaxPoints)
    Q_PROPERTY(quint8 Decimals READ Decimals WRITE SetDecimals)
    Q_PROPERTY(double LowerBound READ LowerBound WRITE SetLowerBound)
    Q_PROPERTY(double UpperBound READ UpperBound WRITE SetUpperBound)
    Q_PROPERTY(qint32 LabelLines READ LabelLines WRITE SetLabelLines)

public:
    explicit CGrelmotCtrl(ControlModule& module) : COleControlBase(module) {}

    // Only hands the painter and bounds to the plot; the invalid rectangle is ignored.
    void OnDraw(QPainter* painter, const QRect& bounds, const QRect& invalid) override;
    QPixmap Icon() const override;
    // Read-only access to the plot, such as its points and settings.
    const CCurvePlot& Plot() const { return m_plot; }

    // Off: every paint draws the whole chart.
    bool m_keepPicture = true;

    QString Title() const { return m_plot.title; }
    void SetTitle(const QString& v) { Change([&] { m_plot.title = v; }); }
    QString Unit() const { return m_plot.unit; }
    void SetUnit(const QString& v) { Change([&] { m_plot.unit = v; }); }
    bool AutoScale() const { return m_plot.autoScale; }
    void SetAutoScale(bool v) { Change([&] { m_plot.autoScale = v; }); }
    bool ShowPoints() const { return m_plot.showPoints; }
    void SetShowPoints(bool v) { Change([&] { m_plot.showPoints = v; }); }
    bool ShowSecond() const { return m_plot.showSecond; }
    void SetShowSecond(bool v) { Change([&] { m_plot.showSecond = v; }); }
    quint32 MaxPoints() const { return m_plot.maxPoints; }
    void SetMaxPoints(quint32 v);
    // The plot keeps an int; the property exposes it as a byte.
    quint8 Decimals() const { return static_cast<quint8>(m_plot.decimals); }
    void SetDecimals(quint8 v) { Change([&] { m_plot.decimals = v; }); }
    double LowerBound() const { return m_plot.lower; }
    void SetLowerBound(double v) { Change([&] { m_plot.lower = v; }); }
    double UpperBound() const { return m_plot.upper; }
    void SetUpperBound(double v) { Change([&] { m_plot.upper = v; }); }
    qint32 LabelLines() const { return m_plot.labelLines; }
    void SetLabelLines(qint32 v) { Change([&] { m_plot.labelLines = v; }); }

    Q_INVOKABLE bool LoadPoints(const QList<double>& values, const QList<double>& second, const QStringList& labels,
                                quint32 count);
    // Always returns true; the point goes through Change, so a repaint request follows.
    Q_INVOKABLE bool AddPoint(double value, double second, const QString& label);
    Q_INVOKABLE void Reset();
    Q_INVOKABLE void ClearPoints();

private:
    // Runs the change first, then invalidates, so that the repaint sees the new state. Each setter
    // and the point methods other than LoadPoints rely on this for their repaint.
    template <typename F>
    void Change(F f)
    {
        f();
        InvalidateControl();
    }

    // Holds the settings and the points; the control keeps no copy of its own.
    CCurvePlot m_plot;
};
