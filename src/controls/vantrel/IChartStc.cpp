/*
 * Draws the polar grid that the charts share. OnDraw records the bounds and paints through the
 * memory surface: first DrawGrid over the whole rectangle, then the subclass's DrawData inside the
 * rectangle that DrawGrid returns. Every part of the grid is sized from the smaller side of the
 * bounds less 60 pixels.
 */
#include "controls/vantrel/IChartStc.h"

#include <QPainter>

#include <cmath>

using namespace MeterPaint;

const CIChartStc::GridLabel CIChartStc::kGridLabels[16] = {
    {u"E", 3, -4},     {u"ENE", 3, -15},  {u"NE", 3, -15},  {u"NNE", 3, -15},
    {u"N", -3, -15},   {u"NNW", -20, -15}, {u"NW", -20, -15}, {u"WNW", -23, -10},
    {u"W", -15, -5},   {u"WSW", -23, -10}, {u"SW", -15, 2},   {u"SSW", -15, 2},
    {u"S", -2, 2},     {u"SSE", 2, 2},     {u"SE", 2, 2},     {u"ESE", 2, 2},
};

void CIChartStc::ClearData()
{
    m_values.clear();
}

bool CIChartStc::SetData(const QList<double>& values)
{
    if (!values.isEmpty())
        m_values = values;
    return true;
}

void CIChartStc::SetBottomValue(double value, const QString& text)
{
    m_bottomValue = value;
    m_bottomText = text;
}

QRect CIChartStc::GetPlotRect() const
{
    return m_plotRect;
}

void CIChartStc::OnDraw(QPainter* painter, const QRect& bounds, const QRect& /*invalid*/)
{
    // Recorded before the painter check, so GetPlotRect gives the last bounds even when nothing
    // was painted.
    m_plotRect = bounds;
    if (!painter)
        return;
    m_surface.Paint(*painter, bounds, [&](QPainter& memory) {
        const QRect r = DrawGrid(memory, bounds.left(), bounds.top(), bounds.left() + bounds.width(),
                                 bounds.top() + bounds.height());
        DrawData(memory, r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    });
}

QRect CIChartStc::DrawGrid(QPainter& p, int l, int t, int r, int b)
{
    p.fillRect(QRect(l, t, r - l, b - t), Qt::white);
    p.save();
    p.setPen(QPen(FrameColor(), 1));
    p.setBrush(Qt::white);
    p.setFont(TextFont());
    {
        // The frame stays crisp.
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        // One pixel less in width and height keeps the one-pixel pen inside the bounds.
        p.drawRect(l, t, r - l - 1, b - t - 1);
        p.restore();
    }
    const int cx = (l + r) / 2;
    const int cy = (t + b) / 2;
    // Example: bounds of 300 by 260 give D = 200, R = 100 and s = 25, so rings of radius 100, 75,
    // 50 and 25.
    const int D = std::min(r - l, b - t) - 60;
    const int R = D / 2;
    const int s = D / 8;
    for (int k = 0; k < 4; ++k) {
        const int radius = R - k * s;
        if (radius > 0)
            p.drawEllipse(QPoint(cx, cy), radius, radius);
    }
    const QFontMetrics metrics(p.font());
    for (int i = 0; i < 16; ++i) {
        // The step is pi/8, which is 22.5 degrees. The y offset is subtracted because widget y
        // grows downward, so index order runs counter-clockwise from east, as kGridLabels expects.
        const double a = i * 0.3926990816875;
        const double ex = std::cos(a) * R;
        const double ey = std::sin(a) * R;
        // Each of these lines crosses the centre to the opposite side, so eight diameters give all
        // sixteen spokes.
        if (i < 8)
            p.drawLine(QPointF(cx + ex, cy - ey), QPointF(cx - ex, cy + ey));
        const GridLabel& label = kGridLabels[i];
        const int x = ClampToInt(cx + ex + label.dx);
        const int y = ClampToInt(cy - ey + label.dy);
        p.setPen(Qt::black);
        // Adding the ascent makes (x, y) the top-left of the text rather than its baseline.
        p.drawText(x, y + metrics.ascent(), QString::fromUtf16(label.text));
        p.setPen(QPen(FrameColor(), 1));
    }
    p.restore();
    return QRect(l, t, r - l, b - t);
}
