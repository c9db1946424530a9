#include "controls/grelmot/CurvePlot.h"

#include <QFontMetrics>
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

} // namespace

void CCurvePlot::Reset()
{
    *this = CCurvePlot();
}

bool CCurvePlot::Load(const QList<double>& values, const QList<double>& second, const QStringList& labels,
                      quint32 count)
{
    const auto n = static_cast<qsizetype>(count);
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
    const size_t cap = std::max<quint32>(maxPoints, 1);
    while (m_points.size() > cap)
        m_points.pop_front();
}

bool CCurvePlot::IsPlotted(double value)
{
    return std::isfinite(value) && std::fabs(value - 32767.0) > 1e-6;
}

std::pair<double, double> CCurvePlot::DrawnRange() const
{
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
    if (!std::isfinite(low) || !std::isfinite(high)) {
        low = 0.0;
        high = 1.0;
    }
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
    p.fillRect(bounds, kBackground);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(kFrame);
    p.drawRect(bounds.adjusted(0, 0, -1, -1));

    QFont font = p.font();
    font.setPixelSize(12);
    QFont titleFont = font;
    titleFont.setPixelSize(14);
    titleFont.setBold(true);
    const QFontMetrics fm(font);
    const QFontMetrics tfm(titleFont);

    const auto [low, high] = DrawnRange();
    const int dec = std::clamp(decimals, 0, 6);
    const QString lowText = QString::number(low, 'f', dec);
    const QString highText = QString::number(high, 'f', dec);
    const int labelWidth = std::max({fm.horizontalAdvance(lowText), fm.horizontalAdvance(highText),
                                     fm.horizontalAdvance(QString::number((low + high) / 2, 'f', dec))});
    const int lines = std::clamp(labelLines, 1, 2);
    const QRect plot = bounds.adjusted(labelWidth + 16, tfm.height() + 14, -18, -(lines * fm.height() + 12));
    if (plot.width() < 10 || plot.height() < 10) {
        p.restore();
        return;
    }

    // Title and unit above the plot, the newest value at its right.
    p.setFont(titleFont);
    p.setPen(kAxisText);
    p.drawText(QRect(bounds.left(), bounds.top() + 4, bounds.width(), tfm.height() + 4), Qt::AlignCenter, title);
    p.setFont(font);
    if (!unit.isEmpty())
        p.drawText(QRect(bounds.left() + 6, bounds.top() + 6, plot.left(), fm.height()), Qt::AlignLeft, unit);
    if (!m_points.empty() && IsPlotted(m_points.back().value)) {
        p.setPen(kCurve);
        p.drawText(QRect(plot.left(), bounds.top() + 6, plot.width(), fm.height()), Qt::AlignRight,
                   QString::number(m_points.back().value, 'f', dec) + (unit.isEmpty() ? QString() : u" "_s + unit));
    }

    // Plot area, horizontal grid with the scale.
    p.fillRect(plot, kPlotFill);
    for (int row = 0; row <= kGridRows; ++row) {
        const int y = plot.top() + plot.height() * row / kGridRows;
        p.setPen(row == 0 || row == kGridRows ? kFrame : kGrid);
        p.drawLine(plot.left(), y, plot.right(), y);
        const double v = high - (high - low) * row / kGridRows;
        p.setPen(kAxisText);
        p.drawText(QRect(bounds.left() + 2, y - fm.height() / 2, plot.left() - bounds.left() - 8, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(v, 'f', dec));
    }
    p.setPen(kFrame);
    p.drawLine(plot.left(), plot.top(), plot.left(), plot.bottom());
    p.drawLine(plot.right(), plot.top(), plot.right(), plot.bottom());

    const int columns = static_cast<int>(std::max<quint32>(maxPoints, 2));
    const int first = columns - static_cast<int>(m_points.size());   // the newest point sits at the right edge
    const auto xOf = [&](int slot) { return plot.left() + (plot.width() - 1) * double(slot) / (columns - 1); };
    const auto yOf = [&](double v) { return plot.top() + (plot.height() - 1) * (high - v) / (high - low); };

    // Vertical grid with the time labels (date over time when two lines).
    for (int i = 0; i < kTimeLabels; ++i) {
        const int slot = (columns - 1) * i / (kTimeLabels - 1);
        const int x = static_cast<int>(std::lround(xOf(slot)));
        if (i > 0 && i < kTimeLabels - 1) {
            p.setPen(kGrid);
            p.drawLine(x, plot.top() + 1, x, plot.bottom() - 1);
        }
        const int index = slot - first;
        if (index < 0 || index >= static_cast<int>(m_points.size()))
            continue;
        QString label = m_points[static_cast<size_t>(index)].label;
        if (lines == 2)
            label.replace(u' ', u'\n');
        const int w = 110;
        int left = x - w / 2;
        Qt::Alignment align = Qt::AlignHCenter;
        if (i == 0) {
            left = x - 4;
            align = Qt::AlignLeft;
        } else if (i == kTimeLabels - 1) {
            left = x - w + 4;
            align = Qt::AlignRight;
        }
        p.setPen(kAxisText);
        p.drawText(QRect(left, plot.bottom() + 4, w, lines * fm.height() + 4), align | Qt::AlignTop, label);
    }

    // The curves, clipped to the plot; a missing value breaks the line.
    p.setClipRect(plot.adjusted(1, 1, 0, 0));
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
            run.append(QPointF(xOf(first + static_cast<int>(i)), yOf(v)));
        }
        flush();
    };
    if (showSecond)
        drawCurve(true, kSecondCurve);
    drawCurve(false, kCurve);

    // The bounds as dashed lines when the scale reaches beyond them.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(kBound, 1, Qt::DashLine));
    for (const double bound : {lower, upper}) {
        if (bound > low + 1e-9 && bound < high - 1e-9) {
            const int y = static_cast<int>(std::lround(yOf(bound)));
            p.drawLine(plot.left(), y, plot.right(), y);
        }
    }
    p.restore();
}
