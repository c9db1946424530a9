/*
 * Paints the chart control through its plot, either whole or over the plot's kept picture. It
 * applies point and setting changes to the plot and asks for a repaint after each one. It also
 * draws the control's 48-pixel icon.
 */
#include "controls/grelmot/GrelmotCtrl.h"

#include <QPainter>
#include <QPainterPath>

void CGrelmotCtrl::OnDraw(QPainter* painter, const QRect& bounds, const QRect& /*invalid*/)
{
    if (!painter)
        return;
    // The flag only chooses between the plot's two paints: the kept one reuses the unchanging
    // parts, and the plot falls back to a whole paint where that could differ.
    if (m_keepPicture)
        m_plot.PaintKept(*painter, bounds);
    else
        m_plot.Paint(*painter, bounds);
}

void CGrelmotCtrl::SetMaxPoints(quint32 v)
{
    Change([&] {
        m_plot.maxPoints = v;
        // Trimming here drops the oldest points beyond the new limit right away, before anything
        // is painted.
        m_plot.Trim();
    });
}

bool CGrelmotCtrl::LoadPoints(const QList<double>& values, const QList<double>& second, const QStringList& labels,
                              quint32 count)
{
    const bool ok = m_plot.Load(values, second, labels, count);
    // Repaints even when Load returns false; that result goes back to the caller unchanged.
    InvalidateControl();
    return ok;
}

bool CGrelmotCtrl::AddPoint(double value, double second, const QString& label)
{
    Change([&] { m_plot.Add(value, second, label); });
    return true;
}

void CGrelmotCtrl::Reset()
{
    Change([&] { m_plot.Reset(); });
}

void CGrelmotCtrl::ClearPoints()
{
    Change([&] { m_plot.Clear(); });
}

QPixmap CGrelmotCtrl::Icon() const
{
    // A curve over a grid in miniature.
    QImage icon(48, 48, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect panel(4, 8, 40, 32);
    p.fillRect(panel, Qt::white);
    p.setPen(QColor(150, 160, 175));
    // Shrunk by one pixel so that the outline stays on the panel's 40 by 32 pixels.
    p.drawRect(panel.adjusted(0, 0, -1, -1));
    QPainterPath curve(QPointF(6, 32));
    curve.cubicTo(QPointF(16, 10), QPointF(26, 36), QPointF(42, 14));
    p.setPen(QPen(QColor(24, 92, 190), 2));
    p.drawPath(curve);
    return QPixmap::fromImage(icon);
}
