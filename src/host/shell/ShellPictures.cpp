/*
 * Draws the shell's pictures with QPainter at run time instead of loading them from files.
 * DrawMast puts the same weather mast into a box in each picture and sizes its lines from the box
 * height. The program icon is a rounded sky square with the mast, handed out through an icon
 * engine that draws its six sizes on first use. The start-up picture has a fixed size with a sky,
 * sun, clouds, ground, the mast and fitted text. The login banner uses a sideways gradient, with
 * the mast at the right and text on the left.
 */
#include "host/shell/ShellPictures.h"

#include <QFontMetrics>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

namespace {

// A mast standing on the bottom edge of the box, with the cup anemometer on
// top and the wind vane on an arm; line widths follow the box height.
void DrawMast(QPainter& p, const QRectF& box, const QColor& color)
{
    // Every measure is a fraction of h, so the mast scales with its box. Example: h = 130 gives a
    // pen of 4.55 and puts the top 20.8 below the box top.
    const double h = box.height();
    const double x = box.center().x();
    const double top = box.top() + h * 0.16;
    // The pen never gets thinner than 1 so small icons still show the lines.
    p.setPen(QPen(color, std::max(1.0, h * 0.035), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(color);
    // Mast and tripod
    p.drawLine(QPointF(x, box.bottom()), QPointF(x, top));
    const double knee = box.bottom() - h * 0.16;
    // The legs meet the mast at the knee and spread 0.14 h to either side at the bottom.
    p.drawLine(QPointF(x, knee), QPointF(x - h * 0.14, box.bottom()));
    p.drawLine(QPointF(x, knee), QPointF(x + h * 0.14, box.bottom()));
    // Cup anemometer: a hub with three arms, a half cup at each end
    const double arm = h * 0.2;
    const double cup = h * 0.06;
    p.drawLine(QPointF(x - arm, top), QPointF(x + arm, top));
    // Pie angles are in sixteenths of a degree: the left cup is the upper half (0 to 180°), the
    // right cup the lower half (180 to 360°).
    p.drawPie(QRectF(x - arm - cup, top - cup, 2 * cup, 2 * cup), 0, 180 * 16);
    p.drawPie(QRectF(x + arm - cup, top - cup, 2 * cup, 2 * cup), 180 * 16, 180 * 16);
    p.drawEllipse(QPointF(x, top), cup * 0.5, cup * 0.5);
    // Wind vane on a cross arm lower down: a pointer to the left, a tail to the right
    const double vane = box.top() + h * 0.42;
    p.drawLine(QPointF(x - h * 0.16, vane), QPointF(x + h * 0.2, vane));
    QPainterPath tail;
    tail.moveTo(x + h * 0.12, vane);
    tail.lineTo(x + h * 0.24, vane - h * 0.07);
    tail.lineTo(x + h * 0.24, vane + h * 0.07);
    tail.closeSubpath();
    p.drawPath(tail);
    QPainterPath head;
    head.moveTo(x - h * 0.2, vane);
    head.lineTo(x - h * 0.13, vane - h * 0.035);
    head.lineTo(x - h * 0.13, vane + h * 0.035);
    head.closeSubpath();
    p.drawPath(head);
    // The brush is cleared so whatever is drawn next with this painter is not filled white.
    p.setBrush(Qt::NoBrush);
}

} // namespace

namespace ShellPictures {

QImage AppIconImage(int size)
{
    // Starts transparent so only the rounded square shows. The rectangle is inset by half a pixel
    // so a one-pixel outline falls on pixel centres. The pen is size / 32, but at least 1: a size
    // of 64 gives 2.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, size - 1.0, size - 1.0);
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, QColor(40, 110, 200));
    sky.setColorAt(1, QColor(120, 190, 250));
    p.setPen(QPen(QColor(20, 60, 120), std::max(1.0, size / 32.0)));
    p.setBrush(sky);
    p.drawRoundedRect(r, size * 0.18, size * 0.18);
    // The mast box spans 18 % to 82 % of the width and 14 % to 88 % of the height. At size 32 it
    // is 20.48 × 23.68, starting at (5.76, 4.48).
    DrawMast(p, QRectF(size * 0.18, size * 0.14, size * 0.64, size * 0.74), Qt::white);
    return image;
}

namespace {

QIcon DrawnAppIcon()
{
    QIcon icon;
    // Six sizes, each drawn on its own, so small ones are not scaled down from a large one.
    for (const int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(QPixmap::fromImage(AppIconImage(size)));
    return icon;
}

// Draws the icon's sizes the first time anything looks at it, not when a
// window is given it: the window comes up without waiting for pictures that
// the desktop may ask for later, or never.
class AppIconEngine final : public QIconEngine
{
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return Icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new AppIconEngine(*this); }
    QString key() const override { return QStringLiteral("corvane-app"); }
    // Reports a non-null icon so the icon counts as set before anything has been drawn.
    bool isNull() override { return false; }

private:
    const QIcon& Icon()
    {
        // Drawn on first use and kept per engine; a clone copies whatever has been drawn so far.
        if (m_icon.isNull())
            m_icon = DrawnAppIcon();
        return m_icon;
    }

    QIcon m_icon;
};

} // namespace

QIcon AppIcon()
{
    // QIcon takes ownership of the engine.
    return QIcon(new AppIconEngine);
}

QImage SplashPicture(const QString& text)
{
    QImage image(357, 236, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 236);
    sky.setColorAt(0, QColor(24, 78, 160));
    sky.setColorAt(0.7, QColor(110, 175, 235));
    sky.setColorAt(1, QColor(190, 225, 250));
    p.fillRect(image.rect(), sky);
    // The sun behind light clouds
    QRadialGradient sun(QPointF(300, 48), 60);
    sun.setColorAt(0, QColor(255, 245, 200, 230));
    sun.setColorAt(0.3, QColor(255, 230, 150, 160));
    sun.setColorAt(1, QColor(255, 230, 150, 0));
    p.fillRect(image.rect(), sun);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 90));
    for (const QRectF& cloud : {QRectF(20, 40, 90, 22), QRectF(60, 30, 70, 26), QRectF(210, 90, 110, 20)})
        p.drawEllipse(cloud);
    // Ground
    QPainterPath ground;
    ground.moveTo(0, 200);
    ground.cubicTo(90, 185, 220, 210, 357, 192);
    ground.lineTo(357, 236);
    ground.lineTo(0, 236);
    ground.closeSubpath();
    p.setBrush(QColor(70, 130, 70));
    p.drawPath(ground);
    DrawMast(p, QRectF(230, 70, 90, 130), QColor(245, 245, 245));

    QFont font = p.font();
    font.setBold(true);
    const QRect textRect(16, 110, 210, 50);
    // Tries 30, 28 … 14 pixels and keeps the first size whose text fits 210 pixels. If none fits,
    // the loop ends at 14.
    for (int size = 30; size > 12; size -= 2) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(text) <= textRect.width())
            break;
    }
    p.setFont(font);
    // A translucent black copy 2 pixels down and right goes first, as a shadow under the white
    // text.
    p.setPen(QColor(0, 0, 0, 110));
    p.drawText(textRect.translated(2, 2), Qt::AlignLeft | Qt::AlignVCenter, text);
    p.setPen(Qt::white);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
    font.setPixelSize(13);
    font.setBold(false);
    p.setFont(font);
    p.setPen(QColor(235, 245, 255));
    p.drawText(QRect(18, 160, 220, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Corvane 1.0"));
    p.setPen(QColor(20, 40, 80));
    p.setBrush(Qt::NoBrush);
    // Shrinking the rectangle by one keeps the right and bottom border lines inside the image.
    p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    return image;
}

QImage LoginBanner(int width, int height, const QString& text)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, width, 0);
    sky.setColorAt(0, QColor(24, 78, 160));
    sky.setColorAt(1, QColor(120, 190, 245));
    p.fillRect(image.rect(), sky);
    DrawMast(p, QRectF(width - height * 0.9, height * 0.08, height * 0.6, height * 0.86), Qt::white);
    QFont font = p.font();
    // Two fifths of the height, but at least 12 pixels: a height of 60 gives 24.
    font.setPixelSize(std::max(12, height * 2 / 5));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(14, 0, width - 28, height), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

} // namespace ShellPictures
