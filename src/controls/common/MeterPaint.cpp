/*
 * Shared drawing helpers for the meters: colour words are unpacked, fixed-pixel fonts are built
 * once, title bands are sized, and text is centred in them. MemorySurface draws each paint into an
 * off-screen image in the bounds' coordinates and copies it out opaque. It can also keep a picture
 * of a panel's unchanging parts under a key, and paint only the rest over a copy, restoring just
 * the pixels the previous paint touched.
 */
#include "controls/common/MeterPaint.h"

#include <QFontMetrics>
#include <QStringList>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace MeterPaint {

QColor FromRgb(quint32 rgb)
{
    // Red is the low byte and blue bits 16 to 23, so 0x000080FF gives RGB(255, 128, 0).
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

QColor FromArgb(quint32 argb)
{
    // The top byte is the alpha: 0x60C8C8C8 gives a grey at alpha 96 of 255.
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
    // The families are a preference list, and pixel sizes keep text the same size whatever the
    // screen's resolution.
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

QFont TitleFont(const QString& title, int bandWidth)
{
    QFont font = TextFont();
    const QStringList lines = title.split(u'\n');
    const auto widest = [&lines](const QFontMetrics& metrics) {
        int w = 0;
        for (const QString& line : lines)
            w = std::max(w, metrics.horizontalAdvance(line));
        return w;
    };
    // Shrinks one pixel at a time while the widest line exceeds the band less 6 pixels, stopping
    // at kMinTitlePixels. For example, a title 110 pixels wide in a 100-pixel band steps down from
    // 13 until it is 94 or less, or until it reaches 10.
    for (int pixels = font.pixelSize(); pixels > kMinTitlePixels; --pixels) {
        if (widest(QFontMetrics(font)) <= bandWidth - 6)
            break;
        font.setPixelSize(pixels - 1);
    }
    return font;
}

int TitleBandHeight(const QString& title, int bandWidth)
{
    const qsizetype lines = title.count(u'\n') + 1;
    if (lines == 1)
        return BandHeight(title);
    const QFontMetrics metrics(TitleFont(title, bandWidth));
    // Never lower than an empty title's band: with a 16-pixel line, two lines give 2 * 16 + 5 =
    // 37.
    return std::max(BandHeight(QString()), int(lines) * metrics.height() + 5);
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
    // A 1-pixel pen outlines width + 1 pixels, so the rectangle shrinks by one to stay inside the
    // bounds; with anti-aliasing off, the line covers whole pixels.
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

namespace {

// The baseline origin of text centred in band: its line box's top-left corner
// at x = l + (r - l - w) / 2, y = t + (b - t - h) / 2.
QPoint CenteredOrigin(const QFontMetrics& metrics, const QRect& band, const QString& text)
{
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    const int x = band.left() + (band.width() - w) / 2;
    const int y = band.top() + (band.height() - h) / 2;
    // Adding the ascent turns the line box's top into the baseline that drawText takes.
    return QPoint(x, y + metrics.ascent());
}

} // namespace

void CenteredText(QPainter& p, const QRect& band, const QString& text, const QColor& color)
{
    p.setPen(color);
    const QFontMetrics metrics(p.font());
    const QStringList lines = text.split(u'\n');
    // Each line centred in its share of the band, the lines as a block in the middle.
    const int blockTop = band.top() + (band.height() - int(lines.size()) * metrics.height()) / 2;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Example: a 30-pixel band and one 16-pixel line put the block's top 7 pixels below the
        // band's top.
        const QRect share(band.left(), blockTop + int(i) * metrics.height(), band.width(), metrics.height());
        p.drawText(CenteredOrigin(metrics, share, lines[i]), lines[i]);
    }
}

QRect CenteredTextInk(const QFont& font, const QRect& band, const QString& text)
{
    const QFontMetrics metrics(font);
    const QPoint at = CenteredOrigin(metrics, band, text);
    return TextInk(metrics, at.x(), at.y(), text);
}

QRect TextInk(const QFontMetrics& metrics, int x, int baseline, const QString& text)
{
    if (text.isEmpty())
        return QRect();
    // tightBoundingRect is relative to the baseline origin; two pixels on each side cover
    // anti-aliased edges.
    return metrics.tightBoundingRect(text).translated(x, baseline).adjusted(-2, -2, 2, 2);
}

int ClampToInt(double value, int fallback)
{
    if (std::isnan(value))
        return fallback;
    constexpr double kLimit = 1.0e7;
    // Ten million lies well inside int, so the cast is defined: 3e9 gives 10000000.
    return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

namespace {

QSize SurfaceSize(const QRect& bounds)
{
    return QSize(std::max(bounds.width(), 1), std::max(bounds.height(), 1));
}

void DrawOnSurface(QImage& image, const QRect& bounds, const std::function<void(QPainter&)>& draw)
{
    QPainter memory(&image);
    // Draw works in the bounds' coordinates: with bounds at (10, 20), a point drawn at (10, 20)
    // lands on pixel (0, 0).
    memory.translate(-bounds.topLeft());
    memory.setRenderHint(QPainter::Antialiasing);
    memory.setRenderHint(QPainter::TextAntialiasing);
    draw(memory);
}

void Clear(QImage& image, const QRect& bounds)
{
    const QSize size = SurfaceSize(bounds);
    // The image is reallocated only when its size or format changes; otherwise it is refilled in
    // place.
    if (image.size() != size || image.format() != QImage::Format_ARGB32_Premultiplied)
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
}

} // namespace

void DrawOpaque(QPainter& target, const QPoint& at, QImage& image, const QList<QRect>& parts)
{
    // Read as RGB32, the pixels are copied without blending, which holds only while every pixel is
    // opaque. The format is switched back so the surface can be drawn on again.
    image.reinterpretAsFormat(QImage::Format_RGB32);
    if (parts.isEmpty())
        target.drawImage(at, image);
    for (const QRect& part : parts) {
        if (!part.isEmpty())
            target.drawImage(at + part.topLeft(), image, part);
    }
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
}

void MemorySurface::Paint(QPainter& target, const QRect& bounds, const std::function<void(QPainter&)>& draw)
{
    // The image no longer holds the kept picture, so the next paint over it must copy the whole
    // picture.
    m_imageOverBackground = false;
    Clear(m_image, bounds);
    DrawOnSurface(m_image, bounds, draw);
    DrawOpaque(target, bounds.topLeft(), m_image);
}

void MemorySurface::KeepBackground(const QRect& bounds, const QByteArray& key,
                                   const std::function<void(QPainter&)>& draw)
{
    if (key == m_backgroundKey && m_background.size() == SurfaceSize(bounds))
        return;
    m_imageOverBackground = false;
    Clear(m_background, bounds);
    DrawOnSurface(m_background, bounds, draw);
    m_backgroundKey = key;
}

void MemorySurface::PaintOverBackground(QPainter& target, const QRect& bounds, const QRect& reach,
                                        const std::function<void(QPainter&)>& draw)
{
    // Without a kept picture of this size, the paint falls back to a full one.
    if (m_background.size() != SurfaceSize(bounds)) {
        Paint(target, bounds, draw);
        return;
    }
    if (!m_imageOverBackground || m_image.size() != m_background.size()) {
        m_image = m_background.copy();
    } else {
        // Only what the last paint drew over needs the picture back.
        const QRect dirty = m_lastReach & m_image.rect();
        // Four bytes per ARGB32 pixel; each row of dirty is copied from the picture into the
        // image.
        const size_t bytes = size_t(dirty.width()) * 4;
        for (int y = dirty.top(); y <= dirty.bottom(); ++y)
            std::memcpy(m_image.scanLine(y) + dirty.left() * 4, m_background.constScanLine(y) + dirty.left() * 4,
                        bytes);
    }
    DrawOnSurface(m_image, bounds, draw);
    m_lastReach = reach.translated(-bounds.topLeft());
    m_imageOverBackground = true;
    DrawOpaque(target, bounds.topLeft(), m_image);
}

} // namespace MeterPaint
