/*
 * Draws a window of wave points on a framed grid: ten horizontal bands labelled from the upper to
 * the lower value, dotted vertical lines one point spacing apart, and red polylines that
 * LineChart::WindowPolylines computes from the first point shown, optionally with each point's
 * time and value. The plot area follows the widget's size and the left margin widens to fit the
 * value labels. Each paint renders into an image kept for Picture, which renders afresh only when
 * the widget's size has changed.
 */
#include "host/analysis/GraphicStatic.h"

#include "core/analysis/WaveLoad.h"
#include "core/common/NumberText.h"

#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QColor kGridColour(100, 130, 160);
const QColor kLabelColour(50, 130, 100);

// Text with its top-left corner at (x, y), or its top-right corner when right.
void TextAt(QPainter& p, int x, int y, const QString& text, bool right = false)
{
    // The box is the text's advance plus two pixels; when right-aligned its right edge sits at x.
    const int w = p.fontMetrics().horizontalAdvance(text) + 2;
    const int h = p.fontMetrics().height();
    const QRect r = right ? QRect(x - w, y, w, h) : QRect(x, y, w, h);
    p.drawText(r, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop, text);
}

} // namespace

CGraphicStatic::CGraphicStatic(QWidget* parent) : QWidget(parent)
{
    // The rendered image covers the whole widget, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
}

bool CGraphicStatic::SetRange(double lower, double upper, const QString& unit)
{
    // A refused range leaves the previous one and its unit in place.
    if (!LineChart::RangeAccepted(lower, upper))
        return false;
    m_lower = lower;
    m_upper = upper;
    m_unit = unit;
    update();
    return true;
}

bool CGraphicStatic::SetData(const std::vector<tagWavePoint>* points, int first, int count)
{
    // Fewer than two points or a negative first point is refused and the old data stays; count is
    // stored unchecked.
    if (!points || points->size() < 2 || first < 0)
        return false;
    m_points = points;
    m_first = first;
    m_count = count;
    update();
    return true;
}

int CGraphicStatic::SetPointSpacing(int pixels)
{
    m_spacing = LineChart::ClampSpacing(pixels);
    // Returns how many points fit the plot width at the clamped spacing.
    return LineChart::PointsPerWindow(m_right - m_left, m_spacing);
}

void CGraphicStatic::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // For a 400 by 300 widget the plot runs to x 390 and y 250; the left margin of 10 holds only
    // until DrawGrid widens it.
    m_left = 10;
    m_top = 30;
    m_right = width() - 10;
    m_bottom = height() - 50;
    update();
}

QString CGraphicStatic::ValueText(double v) const
{
    // A negative decimal count prints as whole numbers.
    return FormatFixed(v, std::max(m_nDecimals, 0));
}

void CGraphicStatic::DrawGrid(QPainter& p)
{
    const QFontMetrics fm = p.fontMetrics();
    // The left margin is the wider of the upper and lower labels plus 10, so both fit left of the
    // frame.
    m_left = std::max(fm.horizontalAdvance(ValueText(m_upper)), fm.horizontalAdvance(ValueText(m_lower))) + 10;
    p.setPen(QPen(kGridColour, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(m_left, m_top, m_right - m_left, m_bottom - m_top);
    // The band height is rounded down: a plot 225 pixels tall gives bands of 22, the ninth line at
    // 198 and a last band of 27.
    const int a = (m_bottom - m_top) / 10;
    for (int k = 1; k <= 9; ++k)
        p.drawLine(m_left, m_top + k * a, m_right, m_top + k * a);
    p.setPen(QPen(kLabelColour, 1, Qt::DotLine));
    // The spacing is clamped again; n points in the window give n-1 dotted lines between the
    // frame's sides.
    const int n = SetPointSpacing(m_spacing);
    for (int k = 1; k < n; ++k)
        p.drawLine(m_left + k * m_spacing, m_top, m_left + k * m_spacing, m_bottom);
    p.setPen(kLabelColour);
    const int half = fm.height() / 2;
    TextAt(p, m_left, 2, m_unit, true);
    TextAt(p, m_left - 5, m_top - half, ValueText(m_upper), true);
    TextAt(p, m_left - 5, m_bottom - half, ValueText(m_lower), true);
    for (int k = 1; k <= 9; ++k)
        TextAt(p, m_left - 5, m_top + k * a - half, ValueText(m_upper - k * (m_upper - m_lower) / 10), true);
}

void CGraphicStatic::DrawData(QPainter& p)
{
    // A first point past the end of the data draws no curve, though the grid stays.
    if (!m_points || m_first < 0 || std::size_t(m_first) >= m_points->size())
        return;
    const int perWindow = SetPointSpacing(m_spacing);
    const auto lines = LineChart::WindowPolylines(*m_points, std::size_t(m_first), m_left, m_spacing, perWindow,
                                                  m_lower, m_upper, m_top, m_bottom);
    p.setPen(QPen(Qt::red, 1));
    for (const auto& line : lines) {
        // A piece of one point is drawn as a dot, as a polyline needs two points.
        if (line.size() == 1) {
            p.drawPoint(line[0].x, line[0].y);
            continue;
        }
        QList<QPoint> polyline;
        polyline.reserve(qsizetype(line.size()));
        for (const LineChart::WindowPoint& w : line)
            polyline.append(QPoint(w.x, w.y));
        p.drawPolyline(polyline.constData(), int(polyline.size()));
    }
    if (!m_bShowTimes && !m_bShowValues)
        return;
    p.setPen(Qt::black);
    for (const auto& line : lines) {
        for (const LineChart::WindowPoint& w : line) {
            const tagWavePoint& point = (*m_points)[w.index];
            if (m_bShowTimes) {
                // The date sits 8 pixels and the time 20 pixels below the plot, both starting 25
                // pixels left of the point.
                const LineChart::TimeLabels t = LineChart::SplitTime(WavePointTime(point));
                TextAt(p, w.x - 25, m_bottom + 8, t.date);
                TextAt(p, w.x - 25, m_bottom + 20, t.time);
            }
            if (m_bShowValues)
                TextAt(p, w.x - 5, w.y - 15, ValueText(point.value));
        }
    }
}

QImage CGraphicStatic::Render()
{
    // At least one pixel each way, so a widget with no size still gets a valid image.
    QImage image(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font());
    DrawGrid(p);
    DrawData(p);
    return image;
}

QImage CGraphicStatic::Picture()
{
    // The image from the last paint or render is reused while the size is unchanged.
    if (m_picture.size() != size())
        m_picture = Render();
    return m_picture;
}

void CGraphicStatic::paintEvent(QPaintEvent*)
{
    // Each paint renders afresh and keeps the result for Picture.
    m_picture = Render();
    QPainter p(this);
    p.drawImage(0, 0, m_picture);
}
