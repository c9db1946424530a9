#include "controls/common/MeterPaint.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace MeterPaint {

QColor FromRgb(quint32 rgb)
{
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

QColor FromArgb(quint32 argb)
{
    return QColor(int(argb & 0xFF), int((argb >> 8) & 0xFF), int((argb >> 16) & 0xFF), int(argb >> 24));
}

QColor FrameColor()
{
    return QColor(100, 130, 160);
}

namespace {

QFont MakeFont(int pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setFamilies({u"Noto Sans CJK SC"_s, u"Noto Sans"_s, u"DejaVu Sans"_s});
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

} // namespace

// 10 points at 96 dots per inch: 13 pixels; 9 points: 12; 15 points: 20.
const QFont& TextFont()
{
    static const QFont font = MakeFont(13, QFont::Normal);
    return font;
}

const QFont& ScaleFont()
{
    static const QFont font = MakeFont(12, QFont::Normal);
    return font;
}

const QFont& HeavyFont()
{
    static const QFont font = MakeFont(20, QFont::Bold);
    return font;
}

int BandHeight(const QString& title)
{
    // The surface's default font: 12 pixels. The title's own glyphs count, so a
    // title with Chinese characters measures with the face that has them.
    static const QFont defaultFont = MakeFont(12, QFont::Normal);
    const QFontMetrics metrics(defaultFont);
    return std::max(metrics.height(), metrics.boundingRect(title).height()) + 5;
}

void FillAndFrame(QPainter& p, const QRect& bounds)
{
    p.fillRect(bounds, Qt::white);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(FrameColor(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(bounds.adjusted(0, 0, -1, -1));
    p.restore();
}

void FrameLine(QPainter& p, int l, int r, int y)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(FrameColor(), 1));
    p.drawLine(l, y, r - 1, y);
    p.restore();
}

void FillArgb(QPainter& p, const QRect& rect, quint32 argb)
{
    p.fillRect(rect, FromArgb(argb));
}

void CenteredText(QPainter& p, const QRect& band, const QString& text, const QColor& color)
{
    const QFontMetrics metrics(p.font());
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    const int x = band.left() + (band.width() - w) / 2;
    const int y = band.top() + (band.height() - h) / 2;
    p.setPen(color);
    p.drawText(x, y + metrics.ascent(), text);
}

int ClampToInt(double value, int fallback)
{
    if (std::isnan(value))
        return fallback;
    constexpr double kLimit = 1.0e7;
    return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

void MemorySurface::Paint(QPainter& target, const QRect& bounds, const std::function<void(QPainter&)>& draw)
{
    const QSize size(std::max(bounds.width(), 1), std::max(bounds.height(), 1));
    if (m_image.size() != size)
        m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::white);
    {
        QPainter memory(&m_image);
        memory.translate(-bounds.topLeft());
        memory.setRenderHint(QPainter::Antialiasing);
        memory.setRenderHint(QPainter::TextAntialiasing);
        draw(memory);
    }
    target.drawImage(bounds.topLeft(), m_image);
}

} // namespace MeterPaint
