/*
 * Draws a scrolling time chart: a title and unit, a value scale with five grid rows, up to five
 * time labels, and one or two curves whose newest point sits in the last column. Points arrive
 * through Load or Add and are trimmed to maxPoints. Paint draws everything each time; PaintKept
 * keeps a picture of the frame, titles and scale, keyed by the painter state and settings that
 * shape it, and draws only the moving parts over it when the measured reach of the texts shows the
 * result matches a full paint.
 */
#include "controls/grelmot/CurvePlot.h"

#include "controls/common/MeterPaint.h"
#include "core/common/CommonHelpers.h"

#include <QDataStream>
#include <QFontMetrics>
#include <QIODevice>
#include <QMargins>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr int kGridRows = 5;
constexpr int kTimeLabels = 5;

const QColor kBackground(255, 255, 255);
const QColor kPlotFill(250, 251, 253);
const QColor kFrame(150, 160, 175);
const QColor kGrid(222, 226, 232);
const QColor kAxisText(60, 66, 78);
const QColor kCurve(24, 92, 190);
const QColor kSecondCurve(200, 120, 30);
const QColor kBound(200, 40, 40);

// How far the glyphs of one line of text reach beyond its advance, ascent
// and descent, with a margin for anti-aliasing.
QMargins LineOvershoot(const QFontMetrics& fm, const QString& line)
{
    // Text with no ink, such as a blank line, gets just the 2-pixel margin.
    const QRect ink = fm.tightBoundingRect(line);
    if (ink.isEmpty())
        return QMargins(2, 2, 2, 2);
    // Each side's overshoot is how far the ink passes the logical box, never negative, plus 2
    // pixels.
    const QRect logical = fm.boundingRect(line);
    return QMargins(std::max(0, logical.left() - ink.left()), std::max(0, logical.top() - ink.top()),
                    std::max(0, ink.right() - logical.right()), std::max(0, ink.bottom() - logical.bottom())) +
           QMargins(2, 2, 2, 2);
}

QMargins Most(const QMargins& a, const QMargins& b)
{
    return QMargins(std::max(a.left(), b.left()), std::max(a.top(), b.top()), std::max(a.right(), b.right()),
                    std::max(a.bottom(), b.bottom()));
}

// The most of any line's overshoot on each side.
QMargins Overshoot(const QFontMetrics& fm, const QString& text)
{
    QMargins most;
    for (const QString& line : text.split(u'\n'))
        most = Most(most, LineOvershoot(fm, line));
    return most;
}

// The pixels that drawText(rect, flags, text) may ink: lines that overflow
// the rectangle are clipped to it, text that fits may reach past its lines by
// its glyphs' overshoot. Empty for empty text.
QRect TextReach(const QRect& rect, const QString& text, const QMargins& overshoot)
{
    return text.isEmpty() ? QRect() : rect.marginsAdded(overshoot);
}

QRect TextReach(const QFontMetrics& fm, const QRect& rect, const QString& text)
{
    return TextReach(rect, text, Overshoot(fm, text));
}

} // namespace

namespace {

QFont Sized(QFont font, int pixels, bool bold)
{
    // Bold is only ever added, so a bold base font stays bold.
    font.setPixelSize(pixels);
    if (bold)
        font.setBold(true);
    return font;
}

} // namespace

CCurvePlot::Layout::Layout(const QFont& base)
    : font(Sized(base, 12, false)), titleFont(Sized(base, 14, true)), fm(font), tfm(titleFont)
{}

CCurvePlot::Layout CCurvePlot::MakeLayout(const QFont& base, const QRect& bounds) const
{
    Layout l(base);
    std::tie(l.low, l.high) = DrawnRange();
    l.dec = Decimals();
    const QString lowText = QString::number(l.low, 'f', l.dec);
    const QString highText = QString::number(l.high, 'f', l.dec);
    // The left margin is the widest of the low, high and middle scale labels, plus 16.
    const int labelWidth =
        std::max({l.fm.horizontalAdvance(lowText), l.fm.horizontalAdvance(highText),
                  l.fm.horizontalAdvance(QString::number((l.low + l.high) / 2, 'f', l.dec))});
    l.lines = LabelLines();
    // Example: labels 30 wide, a title font 18 high and two label lines of 15 leave the plot inset
    // 46 left, 32 top, 18 right and 42 bottom.
    l.plot = bounds.adjusted(labelWidth + 16, l.tfm.height() + 14, -18, -(l.lines * l.fm.height() + 12));
    // Below 10 pixels either way only the frame is painted.
    l.drawable = l.plot.width() >= 10 && l.plot.height() >= 10;
    l.columns = Columns();
    // Points fill the columns from the right: with 60 columns and 20 points, first is 40, so the
    // newest point lands in column 59.
    l.first = l.columns - static_cast<int>(m_points.size());
    return l;
}

int CCurvePlot::Decimals() const
{
    return std::clamp(decimals, 0, 6);
}

int CCurvePlot::LabelLines() const
{
    return std::clamp(labelLines, 1, 2);
}

int CCurvePlot::Columns() const
{
    // At least two columns, so the last time slot lies apart from the first even when maxPoints is
    // 0 or 1.
    return static_cast<int>(std::max<quint32>(maxPoints, 2));
}

void CCurvePlot::Reset()
{
    *this = CCurvePlot();
}

bool CCurvePlot::Load(const QList<double>& values, const QList<double>& second, const QStringList& labels,
                      quint32 count)
{
    const auto n = static_cast<qsizetype>(count);
    // A list shorter than count rejects the whole load and leaves the old points; entries past
    // count are ignored.
    if (values.size() < n || second.size() < n || labels.size() < n)
        return false;
    m_points.clear();
    for (qsizetype i = 0; i < n; ++i)
        m_points.push_back({values[i], second[i], labels[i]});
    Trim();
    return true;
}

void CCurvePlot::Add(double value, double second, const QString& label)
{
    m_points.push_back({value, second, label});
    Trim();
}

void CCurvePlot::Trim()
{
    // Oldest points are dropped first; the cap of at least one keeps the newest point even when
    // maxPoints is 0.
    const size_t cap = std::max<quint32>(maxPoints, 1);
    while (m_points.size() > cap)
        m_points.pop_front();
}

bool CCurvePlot::IsPlotted(double value)
{
    return HasValue(value);
}

std::pair<double, double> CCurvePlot::DrawnRange() const
{
    // The manual bounds, in either order, give the range unless autoScale finds a plotted value;
    // then the plotted minimum and maximum replace them.
    double low = std::min(lower, upper);
    double high = std::max(lower, upper);
    if (autoScale) {
        bool any = false;
        for (const Point& p : m_points) {
            if (!IsPlotted(p.value))
                continue;
            low = any ? std::min(low, p.value) : p.value;
            high = any ? std::max(high, p.value) : p.value;
            any = true;
        }
    }
    // A range that is not finite falls back to 0 to 1.
    if (!std::isfinite(low) || !std::isfinite(high)) {
        low = 0.0;
        high = 1.0;
    }
    // A flat range is widened by 10 percent of low, at least 1: all values at 50 give 45 to 55,
    // all at 0 give -1 to 1.
    if (high - low < 1e-9) {
        const double half = std::max(1.0, std::fabs(low) * 0.1);
        low -= half;
        high += half;
    }
    return {low, high};
}

void CCurvePlot::Paint(QPainter& p, const QRect& bounds) const
{
    p.save();
    // The frame comes first so it shows even when the layout is too small to draw.
    DrawFrame(p, bounds);
    const Layout layout = MakeLayout(p.font(), bounds);
    if (!layout.drawable) {
        p.restore();
        return;
    }
    DrawTitles(p, bounds, layout);
    const QString newest = NewestText(layout);
    if (!newest.isEmpty()) {
        p.setPen(kCurve);
        p.drawText(NewestRect(bounds, layout), Qt::AlignRight, newest);
    }
    DrawScale(p, bounds, layout, true, nullptr);
    DrawTimeAxis(p, layout, true, true);
    DrawCurves(p, layout);
    p.restore();
}

namespace {

// The picture is copied pixel for pixel: only a plain raster target at
// whole-pixel offsets shows it as drawing there would. The reach of the
// texts is measured as left-to-right text is laid out.
bool PlainTarget(const QPainter& p, const QRect& bounds)
{
    const QTransform& t = p.deviceTransform();
    return p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster &&
           t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) &&
           t.dy() == std::floor(t.dy()) && p.opacity() == 1.0 &&
           p.device()->devicePixelRatio() == 1.0 &&
           p.compositionMode() == QPainter::CompositionMode_SourceOver &&
           p.layoutDirection() != Qt::RightToLeft && !bounds.isEmpty();
}

} // namespace

void CCurvePlot::PaintKept(QPainter& p, const QRect& bounds)
{
    m_paintedOverPicture = false;
    // Any other target gets a full paint, and m_paintedOverPicture stays false.
    if (!PlainTarget(p, bounds)) {
        Paint(p, bounds);
        return;
    }
    // The layout goes with the picture: only where the points begin moves.
    const QByteArray key = PictureKey(p, bounds);
    // Picture and layout are rebuilt only when the key changes; with autoScale a new extreme
    // changes the range and so the key.
    if (key != m_pictureKey || !m_layout) {
        m_layout = MakeLayout(p.font(), bounds);
        DrawPicture(p, bounds, *m_layout, key);
    }
    Layout& layout = *m_layout;
    // Recomputed on every call, since the point count changes between paints while the key may
    // stay the same.
    layout.first = layout.columns - static_cast<int>(m_points.size());
    // When the overlay order would show differently from a full paint, the whole chart is painted
    // instead.
    if (layout.drawable && !OverPictureAllowed(bounds, layout)) {
        Paint(p, bounds);
        return;
    }
    m_paintedOverPicture = true;
    if (!layout.drawable) {
        MeterPaint::DrawOpaque(p, bounds.topLeft(), m_picture);
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect inner = layout.plot.adjusted(1, 1, -1, -1);
    if (m_plainInner) {
        // Inside the plot's frame only the fill and the grid: drawn there
        // again, which is quicker than copying them.
        const QRect in = inner.translated(-bounds.topLeft());
        const int w = m_picture.width();
        const int h = m_picture.height();
        // Four strips around the inner rectangle: rows above and below it across the full width,
        // then the columns left and right of it at its height.
        MeterPaint::DrawOpaque(p, bounds.topLeft(), m_picture,
                               {QRect(0, 0, w, in.top()), QRect(0, in.bottom() + 1, w, h - in.bottom() - 1),
                                QRect(0, in.top(), in.left(), in.height()),
                                QRect(in.right() + 1, in.top(), w - in.right() - 1, in.height())});
        p.save();
        p.setClipRect(inner, Qt::IntersectClip);
        // Only fill and grid lines, clipped to the inner rectangle so the frame and labels copied
        // from the picture are left as they are.
        DrawScale(p, bounds, layout, false, nullptr);
        DrawTimeAxis(p, layout, true, false);
        p.restore();
    } else {
        MeterPaint::DrawOpaque(p, bounds.topLeft(), m_picture);
    }
    p.setFont(layout.font);
    const QString newest = NewestText(layout);
    if (!newest.isEmpty()) {
        p.setPen(kCurve);
        p.drawText(NewestRect(bounds, layout), Qt::AlignRight, newest);
    }
    // The time labels move with the points, so they are drawn here on every paint rather than
    // kept.
    DrawTimeAxis(p, layout, false, true);
    DrawCurves(p, layout);
    p.restore();
}

void CCurvePlot::DrawPicture(const QPainter& p, const QRect& bounds, const Layout& layout, const QByteArray& key)
{
    // The picture covers exactly bounds; translating by the negative top left lets the shared draw
    // code use target coordinates.
    m_picture = QImage(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    m_picture.fill(kBackground);
    QPainter memory(&m_picture);
    memory.translate(-bounds.topLeft());
    // All hints are cleared and then the target's set, so the picture renders as the target
    // painter would; PictureKey includes the same state.
    memory.setRenderHints(memory.renderHints(), false);
    memory.setRenderHints(p.renderHints());
    memory.setFont(p.font());
    memory.setBrush(p.brush());
    memory.setBackground(p.background());
    memory.setBackgroundMode(p.backgroundMode());
    memory.setLayoutDirection(p.layoutDirection());
    DrawFrame(memory, bounds);
    m_scaleReach = QRect();
    m_plainInner = false;
    if (layout.drawable) {
        DrawTitles(memory, bounds, layout);
        // Only this draw records the scale labels' reach, kept for the overlay check in later
        // paints.
        DrawScale(memory, bounds, layout, true, &m_scaleReach);
        DrawTimeAxis(memory, layout, true, false);
        // Whether only the fill and the grid lie inside the plot's frame.
        const QRect inner = layout.plot.adjusted(1, 1, -1, -1);
        // If the title, the unit or any scale label can ink inside the frame, the inner area is
        // copied from the picture instead of redrawn.
        m_plainInner = !TextReach(layout.tfm, TitleRect(bounds, layout), title).intersects(inner) &&
                       !TextReach(layout.fm, UnitRect(bounds, layout), unit).intersects(inner) &&
                       !m_scaleReach.intersects(inner);
    }
    m_pictureKey = key;
    // Cached overshoots belong to the previous layout's fonts.
    m_overshoot.clear();
}

QByteArray CCurvePlot::PictureKey(const QPainter& p, const QRect& bounds) const
{
    const auto [low, high] = DrawnRange();
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    // Everything the picture depends on, including the painter state DrawPicture copies and the
    // drawn range.
    out << bounds << p.font() << int(p.renderHints()) << p.brush() << p.background() << int(p.backgroundMode())
        << int(p.layoutDirection()) << title << unit << low << high << Decimals() << LabelLines() << Columns();
    return key;
}

QRect CCurvePlot::KnownReach(const QFontMetrics& fm, const QRect& rect, const QString& text)
{
    // The same lines come back: each time label passes under every grid line
    // as the points move on, dates and values repeat.
    QMargins most;
    for (const QString& line : text.split(u'\n')) {
        if (const auto known = m_overshoot.constFind(line); known != m_overshoot.cend()) {
            most = Most(most, *known);
            continue;
        }
        // The cache is emptied once it holds more than 2048 lines, which bounds its growth.
        if (m_overshoot.size() > 2048)
            m_overshoot.clear();
        const QMargins overshoot = LineOvershoot(fm, line);
        m_overshoot.insert(line, overshoot);
        most = Most(most, overshoot);
    }
    return TextReach(rect, text, most);
}

bool CCurvePlot::OverPictureAllowed(const QRect& bounds, const Layout& layout)
{
    // In the whole paint the newest value comes before the plot area (its
    // bottom line one below it) and the scale labels, each time label before
    // the grid lines right of it.
    const QRect newest = KnownReach(layout.fm, NewestRect(bounds, layout), NewestText(layout));
    // The plot is extended one row down to take in its bottom line; any overlap means the overlay
    // would put the value over pixels a full paint draws on top of it.
    if (newest.intersects(layout.plot.adjusted(0, 0, 0, 1)) || newest.intersects(m_scaleReach))
        return false;
    // The plot without its top and bottom frame lines, where the vertical grid lines run.
    const QRect grid = layout.plot.adjusted(0, 1, 0, -1);
    for (int i = 0; i < kTimeLabels; ++i) {
        QRect rect;
        int flags = 0;
        const QString label = TimeLabel(layout, i, rect, flags);
        if (KnownReach(layout.fm, rect, label).intersects(grid))
            return false;
    }
    return true;
}

void CCurvePlot::DrawFrame(QPainter& p, const QRect& bounds)
{
    p.fillRect(bounds, kBackground);
    // Antialiasing stays off afterwards, so in a full paint the frame and the grid lines land on
    // whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(kFrame);
    // Shrunk by one because an aliased 1-pixel rectangle covers one pixel past its right and
    // bottom edges.
    p.drawRect(bounds.adjusted(0, 0, -1, -1));
}

void CCurvePlot::DrawTitles(QPainter& p, const QRect& bounds, const Layout& l) const
{
    p.setFont(l.titleFont);
    p.setPen(kAxisText);
    p.drawText(TitleRect(bounds, l), Qt::AlignCenter, title);
    p.setFont(l.font);
    if (!unit.isEmpty())
        p.drawText(UnitRect(bounds, l), Qt::AlignLeft, unit);
}

QRect CCurvePlot::TitleRect(const QRect& bounds, const Layout& l)
{
    return QRect(bounds.left(), bounds.top() + 4, bounds.width(), l.tfm.height() + 4);
}

QRect CCurvePlot::UnitRect(const QRect& bounds, const Layout& l)
{
    // The unit sits at the top left, in the same row as the newest value, which is right-aligned
    // over the plot's width.
    return QRect(bounds.left() + 6, bounds.top() + 6, l.plot.left(), l.fm.height());
}

QString CCurvePlot::NewestText(const Layout& l) const
{
    if (m_points.empty() || !IsPlotted(m_points.back().value))
        return QString();
    // Example: a newest value of 12.345 with 1 decimal and unit m gives 12.3 m; with no unit just
    // 12.3.
    return QString::number(m_points.back().value, 'f', l.dec) + (unit.isEmpty() ? QString() : u" "_s + unit);
}

QRect CCurvePlot::NewestRect(const QRect& bounds, const Layout& l) const
{
    return QRect(l.plot.left(), bounds.top() + 6, l.plot.width(), l.fm.height());
}

void CCurvePlot::DrawScale(QPainter& p, const QRect& bounds, const Layout& l, bool labels, QRect* reach) const
{
    const QRect& plot = l.plot;
    p.fillRect(plot, kPlotFill);
    for (int row = 0; row <= kGridRows; ++row) {
        // Example: plot top 50, height 200, low 0, high 100: row 2 lies at y 130 and is labelled
        // 60.
        const int y = plot.top() + plot.height() * row / kGridRows;
        p.setPen(row == 0 || row == kGridRows ? kFrame : kGrid);
        p.drawLine(plot.left(), y, plot.right(), y);
        if (!labels)
            continue;
        const double v = l.high - (l.high - l.low) * row / kGridRows;
        p.setPen(kAxisText);
        const QRect rect(bounds.left() + 2, y - l.fm.height() / 2, plot.left() - bounds.left() - 8, l.fm.height());
        const QString text = QString::number(v, 'f', l.dec);
        p.drawText(rect, Qt::AlignRight | Qt::AlignVCenter, text);
        if (reach)
            *reach |= TextReach(l.fm, rect, text);
    }
    p.setPen(kFrame);
    p.drawLine(plot.left(), plot.top(), plot.left(), plot.bottom());
    p.drawLine(plot.right(), plot.top(), plot.right(), plot.bottom());
}

QString CCurvePlot::TimeLabel(const Layout& l, int i, QRect& rect, int& flags) const
{
    // Slots spread evenly over the columns: with 60 columns, labels 0 to 4 take slots 0, 14, 29,
    // 44 and 59.
    const int slot = (l.columns - 1) * i / (kTimeLabels - 1);
    const int x = static_cast<int>(std::lround(l.XOf(slot)));
    const int index = slot - l.first;
    // A slot left of the first point or past the last gets a null string, which DrawTimeAxis
    // skips.
    if (index < 0 || index >= static_cast<int>(m_points.size()))
        return QString();
    QString label = m_points[static_cast<size_t>(index)].label;
    // With two lines each space becomes a line break, stacking the parts of the label.
    if (l.lines == 2)
        label.replace(u' ', u'\n');
    const int w = 110;
    int left = x - w / 2;
    Qt::Alignment align = Qt::AlignHCenter;
    // The end labels align inward from their slot, the first left and the last right; the middle
    // ones are centred on theirs, 110 pixels wide.
    if (i == 0) {
        left = x - 4;
        align = Qt::AlignLeft;
    } else if (i == kTimeLabels - 1) {
        left = x - w + 4;
        align = Qt::AlignRight;
    }
    rect = QRect(left, l.plot.bottom() + 4, w, l.lines * l.fm.height() + 4);
    flags = int(align | Qt::AlignTop);
    return label;
}

void CCurvePlot::DrawTimeAxis(QPainter& p, const Layout& l, bool grid, bool labels) const
{
    // Date over time when two lines.
    for (int i = 0; i < kTimeLabels; ++i) {
        // Only the three middle slots get a vertical grid line, stopping one pixel short of the
        // top and bottom frame lines.
        if (grid && i > 0 && i < kTimeLabels - 1) {
            const int slot = (l.columns - 1) * i / (kTimeLabels - 1);
            const int x = static_cast<int>(std::lround(l.XOf(slot)));
            p.setPen(kGrid);
            p.drawLine(x, l.plot.top() + 1, x, l.plot.bottom() - 1);
        }
        QRect rect;
        int flags = 0;
        const QString label = labels ? TimeLabel(l, i, rect, flags) : QString();
        // A missing point yields a null string and is skipped, as is every slot when labels is
        // false.
        if (label.isNull())
            continue;
        p.setPen(kAxisText);
        p.drawText(rect, flags, label);
    }
}

void CCurvePlot::DrawCurves(QPainter& p, const Layout& l) const
{
    // The curves, clipped to the plot; a missing value breaks the line.
    p.setClipRect(l.plot.adjusted(1, 1, 0, 0));
    p.setRenderHint(QPainter::Antialiasing, true);
    // Runs of plotted points as polylines; the chart is painted with every record.
    const auto drawCurve = [&](bool secondCurve, const QColor& colour) {
        // Hair lines take the raster engine's fast road; two of them, half a
        // pixel apart, give the curve its weight.
        QPen pen(colour, 1.0);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.setBrush(colour);
        QPolygonF run;
        const auto flush = [&] {
            if (run.size() > 1) {
                p.drawPolyline(run);
                p.drawPolyline(run.translated(0, 0.6));
            }
            // Dots also mark a series of a single point, which draws no polyline.
            if (showPoints || m_points.size() == 1) {
                for (const QPointF& at : run)
                    p.drawEllipse(at, 2.0, 2.0);
            }
            run.clear();
        };
        for (size_t i = 0; i < m_points.size(); ++i) {
            const double v = secondCurve ? m_points[i].second : m_points[i].value;
            if (!IsPlotted(v)) {
                flush();
                continue;
            }
            run.append(QPointF(l.XOf(l.first + static_cast<int>(i)), l.YOf(v)));
        }
        flush();
    };
    // The second curve goes first so the main curve lies over it.
    if (showSecond)
        drawCurve(true, kSecondCurve);
    drawCurve(false, kCurve);

    // The bounds as dashed lines when the scale reaches beyond them.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(kBound, 1, Qt::DashLine));
    for (const double bound : {lower, upper}) {
        // A bound shows only strictly inside the drawn range; without autoScale and with distinct
        // bounds the range equals them, so no line is drawn.
        if (bound > l.low + 1e-9 && bound < l.high - 1e-9) {
            const int y = static_cast<int>(std::lround(l.YOf(bound)));
            p.drawLine(l.plot.left(), y, l.plot.right(), y);
        }
    }
}
