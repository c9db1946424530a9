#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>

class QFontMetrics;
class QPainter;

// The drawing conventions that every meter and the wind rose share.
namespace MeterPaint {

// RGB colour = COLORREF 0x00BBGGRR; alpha colour = (alpha << 24) | RGB colour.
constexpr quint32 PackRgb(quint8 r, quint8 g, quint8 b)
{
    return quint32(r) | (quint32(g) << 8) | (quint32(b) << 16);
}
constexpr quint32 PackArgb(quint8 a, quint8 r, quint8 g, quint8 b)
{
    return (quint32(a) << 24) | PackRgb(r, g, b);
}
QColor FromRgb(quint32 rgb);   // opaque
QColor FromArgb(quint32 argb); // alpha from bits 24-31

// Frame pen colour RGB(100,130,160).
QColor FrameColor();
// The 10-point face of titles and values, the 9-point face of scale labels,
// the 15-point heavy face of the rose's titles.
const QFont& TextFont();
// The text face at the largest size from 13 down to kMinTitlePixels at which
// title fits a band of that width; a longer title is cut by its caller.
inline constexpr int kMinTitlePixels = 10;
QFont TitleFont(const QString& title, int bandWidth);
const QFont& ScaleFont();
const QFont& HeavyFont();
// Band height of a panel: one line of the surface's default font plus 5.
int BandHeight(const QString& title);
// The title band of a meter of that width: a title with line breaks (a long
// element name its host wrapped) takes a line of its title face per line.
int TitleBandHeight(const QString& title, int bandWidth);

// White fill, then the frame rectangle on the bounds.
void FillAndFrame(QPainter& p, const QRect& bounds);
// A frame line from l to r (exclusive) at y.
void FrameLine(QPainter& p, int l, int r, int y);
// A translucent fill of (x, y, w, h) in an alpha colour.
void FillArgb(QPainter& p, const QRect& rect, quint32 argb);
// Text (each line of it) drawn with its top-left corner at x = l + (r - l - w) / 2,
// y = t + (b - t - h) / 2 in the current font.
void CenteredText(QPainter& p, const QRect& band, const QString& text, const QColor& color);
// The pixels that CenteredText in font may touch (glyph outlines plus a
// margin for anti-aliasing); empty for empty text.
QRect CenteredTextInk(const QFont& font, const QRect& band, const QString& text);
// The pixels that drawText(x, baseline, text) in font may touch.
QRect TextInk(const QFontMetrics& metrics, int x, int baseline, const QString& text);
// Draws an opaque ARGB32 premultiplied image (every pixel's alpha 255) as
// such: a plain copy instead of a blend, with the same pixels. Only the parts
// (in the image's coordinates) when given, each at its place.
void DrawOpaque(QPainter& target, const QPoint& at, QImage& image, const QList<QRect>& parts = {});
// Double to int without undefined conversions: NaN gives fallback, the rest is
// clamped to a range far beyond any surface.
int ClampToInt(double value, int fallback = 0);

// The memory surface a control paints through: the whole bounds in one piece,
// then one plain copy to the target. Kept between paints.
class MemorySurface
{
public:
    // Runs draw on the cleared surface (anti-aliased, in the bounds'
    // coordinates), then copies the result to the target at the bounds' top-left.
    void Paint(QPainter& target, const QRect& bounds, const std::function<void(QPainter&)>& draw);
    // A kept picture of a panel's unchanging parts: draw runs again only when
    // key (which names everything the picture shows, the bounds included)
    // differs from the last one.
    void KeepBackground(const QRect& bounds, const QByteArray& key, const std::function<void(QPainter&)>& draw);
    // As Paint, but draw starts from the kept picture instead of a cleared
    // surface; reach holds every pixel that draw may touch, so that only
    // those need restoring before the next paint over the same picture.
    void PaintOverBackground(QPainter& target, const QRect& bounds, const QRect& reach,
                             const std::function<void(QPainter&)>& draw);

private:
    QImage m_image;
    QImage m_background;
    QByteArray m_backgroundKey;
    // Whether m_image is the kept picture with only m_lastReach drawn over.
    bool m_imageOverBackground = false;
    QRect m_lastReach;
};

} // namespace MeterPaint
