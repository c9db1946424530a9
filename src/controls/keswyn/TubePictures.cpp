/*
 * Draws the tube and fill pictures of each colour type on first request and keeps them. Types are
 * taken modulo 7. Type 6 gets a wider tube without a bulb and a wider fill; the others get a
 * narrow tube with a bulb in the type's colour. Tube and Fill each keep their own seven-entry
 * cache.
 */
#include "controls/keswyn/TubePictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace {

constexpr int kTypes = 7;
constexpr int kRain = 6;

QColor TypeColor(int type)
{
    static const std::array<QColor, kTypes> colors = {
        QColor(30, 100, 220),  // blue
        QColor(150, 90, 40),   // brown
        QColor(120, 120, 120), // gray
        QColor(20, 160, 60),   // green
        QColor(130, 60, 180),  // purple
        QColor(215, 35, 35),   // red
        QColor(40, 130, 230),  // rain
    };
    // The type must be in 0 ... 6; Cached passes only such values.
    return colors[static_cast<size_t>(type)];
}

// A column lit from the left, as liquid in glass looks.
QLinearGradient ColumnGradient(const QColor& color, qreal x0, qreal x1)
{
    // A horizontal gradient across the column: darker edges with a light band at 35 percent of its
    // width.
    QLinearGradient g(x0, 0, x1, 0);
    g.setColorAt(0.0, color.darker(130));
    g.setColorAt(0.35, color.lighter(150));
    g.setColorAt(1.0, color.darker(140));
    return g;
}

QImage DrawTube(int type)
{
    const bool rain = type == kRain;
    // Type 6 is 47 by 218 pixels, the others 31 by 218; in both, the fill starts at x 13.
    const int w = rain ? 47 : 31;
    const int h = 218;
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor glass(150, 170, 190);
    // The bore: the fill column lies at x 13 ... 13 + fill width, rows 5 ... 205.
    const qreal boreLeft = 11.5;
    // Right edges of 33.5 and 19.5 leave room for fill widths of 19 and 5 from x 13 (13 + 19 = 32,
    // 13 + 5 = 18).
    const qreal boreRight = rain ? 33.5 : 19.5;
    QPainterPath bore;
    if (rain) {
        bore.addRoundedRect(QRectF(boreLeft, 1.5, boreRight - boreLeft, 210), 3, 3);
    } else {
        // The narrow bore ends in a bulb centred at (16, 208); simplified merges the two shapes
        // into one outline.
        bore.addRoundedRect(QRectF(boreLeft, 1.5, boreRight - boreLeft, 200), 4, 4);
        bore.addEllipse(QPointF(16, 208), 8.5, 8.5);
        bore = bore.simplified();
    }
    QLinearGradient glassFill(boreLeft, 0, boreRight, 0);
    glassFill.setColorAt(0.0, QColor(225, 232, 240));
    glassFill.setColorAt(0.4, QColor(250, 252, 255));
    glassFill.setColorAt(1.0, QColor(215, 222, 232));
    p.setPen(QPen(glass, 1));
    p.setBrush(glassFill);
    p.drawPath(bore);
    if (!rain) {
        // The bulb holds the type's colour.
        p.setPen(Qt::NoPen);
        QRadialGradient bulb(QPointF(14, 206), 9);
        bulb.setColorAt(0, TypeColor(type).lighter(160));
        bulb.setColorAt(1, TypeColor(type).darker(120));
        p.setBrush(bulb);
        p.drawEllipse(QPointF(16, 208), 7, 7);
    }
    // Marks on both sides, long ones at the labelled rows, short ones between.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(70, 80, 95), 1));
    for (int k = 0; k <= 20; ++k) {
        // Marks fall on rows 6, 16, ..., 206. Even k, every 20 rows, gets the 6-pixel marks, the
        // rows at which ScaleMeterStc centres its labels.
        const int y = 6 + 10 * k;
        const int len = k % 2 == 0 ? 6 : 3;
        // Left marks end two pixels short of the bore's left edge, and right marks start two
        // pixels past its right edge. For example, the narrow tube's long marks run from x 4 to 9
        // and from x 21 to 26.
        p.drawLine(int(boreLeft) - 1 - len, y, int(boreLeft) - 2, y);
        p.drawLine(int(boreRight) + 2, y, int(boreRight) + 1 + len, y);
    }
    return image;
}

QImage DrawFill(int type)
{
    const int w = type == kRain ? 19 : 5;
    // 207 rows, more than the 200 that FillHeight allows; the gradient covers the whole image.
    QImage image(w, 207, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), ColumnGradient(TypeColor(type), 0, w));
    return image;
}

template <typename Make>
const QImage& Cached(std::array<QImage, kTypes>& cache, int type, Make make)
{
    // Also brings negatives into range: -1 gives ((-1 % 7) + 7) % 7 = 6.
    const int t = ((type % kTypes) + kTypes) % kTypes;
    QImage& image = cache[static_cast<size_t>(t)];
    // A null image marks a type not yet drawn; each type is drawn only on its first request.
    if (image.isNull())
        image = make(t);
    return image;
}

} // namespace

namespace TubePictures {

const QImage& Tube(int colorType)
{
    // A function-local static, initialised once; the pictures stay for the rest of the program.
    static std::array<QImage, kTypes> cache;
    return Cached(cache, colorType, DrawTube);
}

const QImage& Fill(int colorType)
{
    static std::array<QImage, kTypes> cache;
    return Cached(cache, colorType, DrawFill);
}

} // namespace TubePictures
