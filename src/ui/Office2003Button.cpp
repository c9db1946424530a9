/*
 * A push button that paints its whole face itself. Init sets the message-box font and the resting
 * corner colours. SetGradientColors stores the four corners and derives the disabled-text colour
 * from the bottom-right one. paintEvent chooses a fixed pressed gradient, a fixed hover gradient
 * or the stored colours, then draws the frame and the centred text. enterEvent and leaveEvent keep
 * m_hover in step with the pointer and ask for a repaint, so the face changes as soon as the
 * pointer crosses the edge.
 */
#include "ui/Office2003Button.h"

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace {

// Halves, rounding toward negative infinity rather than toward zero: -5 gives -3 (plain C++ gives
// -2), and 7 gives 3.
int FloorHalf(int value)
{
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

// Weighted sum of three colours, channel by channel, in the 0..1 range. Both callers pass weights
// that add up to 1, so each result stays in range.
QColor Mix(const QColor& a, const QColor& b, const QColor& c, double wa, double wb, double wc)
{
    return QColor::fromRgbF(float(a.redF() * wa + b.redF() * wb + c.redF() * wc),
                            float(a.greenF() * wa + b.greenF() * wb + c.greenF() * wc),
                            float(a.blueF() * wa + b.blueF() * wb + c.blueF() * wc));
}

} // namespace

COffice2003Button::COffice2003Button(QWidget* parent) : QPushButton(parent)
{
    Init();
}

COffice2003Button::COffice2003Button(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    Init();
}

void COffice2003Button::Init()
{
    setFont(QApplication::font("QMessageBox"));
    setAttribute(Qt::WA_OpaquePaintEvent);   // the face covers every pixel
    // The resting face has equal top corners and equal bottom corners, so PaintGradient takes its
    // two-colour vertical path.
    SetGradientColors(QColor(245, 244, 242), QColor(245, 244, 242), QColor(215, 214, 207), QColor(215, 214, 207));
}

// Each channel c becomes c + FloorHalf(128 - c). For example, 215 becomes 215 - 44 = 171 and 0
// becomes 64, so the default bottom-right (215,214,207) gives (171,171,167).
QColor COffice2003Button::HalfwayToGrey(const QColor& color)
{
    return QColor(color.red() + FloorHalf(128 - color.red()), color.green() + FloorHalf(128 - color.green()),
                  color.blue() + FloorHalf(128 - color.blue()));
}

void COffice2003Button::SetGradientColors(const QColor& topLeft, const QColor& topRight, const QColor& bottomLeft,
                                          const QColor& bottomRight)
{
    m_topLeft = topLeft;
    m_topRight = topRight;
    m_bottomLeft = bottomLeft;
    m_bottomRight = bottomRight;
    // Recomputed on every change of colours, so the disabled text always follows the current
    // bottom-right corner.
    m_disabledText = HalfwayToGrey(bottomRight);
    update();
}

void COffice2003Button::PaintGradient(QPainter& painter, const QRect& rect, const QColor& topLeft,
                                      const QColor& topRight, const QColor& bottomLeft, const QColor& bottomRight)
{
    if (rect.isEmpty())
        return;
    if (topLeft == topRight && bottomLeft == bottomRight) {
        QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
        gradient.setColorAt(0, topLeft);
        gradient.setColorAt(1, bottomLeft);
        painter.fillRect(rect, gradient);
        return;
    }
    // u and v run from 0 to 1 across the width and height, and the diagonal u + v = 1 splits the
    // rectangle into two triangles. w and h are at least 1, so a rectangle one pixel wide or high
    // divides by 1, not 0.
    QImage image(rect.size(), QImage::Format_RGB32);
    const double w = std::max(1, rect.width() - 1);
    const double h = std::max(1, rect.height() - 1);
    for (int y = 0; y < rect.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < rect.width(); ++x) {
            const double u = x / w;
            const double v = y / h;
            QColor c;
            // In a 3x3 rectangle the centre pixel has u = v = 0.5 and takes this branch with
            // weights 0, 0.5, 0.5, which averages the top-right and bottom-left corners. The pixel
            // at (2,2) has u + v = 2 and is pure bottom-right.
            if (u + v <= 1.0)
                c = Mix(topLeft, topRight, bottomLeft, 1.0 - u - v, u, v);
            else
                c = Mix(bottomRight, bottomLeft, topRight, u + v - 1.0, 1.0 - u, 1.0 - v);
            line[x] = c.rgb();
        }
    }
    painter.drawImage(rect.topLeft(), image);
}

void COffice2003Button::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = rect();
    // isDown is tested first, so a pressed button shows orange even while the pointer is still
    // over it.
    if (isDown())
        PaintGradient(painter, r, QColor(254, 144, 77), QColor(254, 144, 77), QColor(254, 201, 133),
                      QColor(254, 201, 133));
    else if (m_hover)
        PaintGradient(painter, r, QColor(255, 240, 197), QColor(255, 240, 197), QColor(255, 214, 155),
                      QColor(255, 214, 155));
    else
        PaintGradient(painter, r, m_topLeft, m_topRight, m_bottomLeft, m_bottomRight);
    painter.setPen(QColor(0, 0, 128));
    // A one-pixel pen draws the rectangle's right and bottom edges one pixel outside it. Shrinking
    // by one keeps the frame inside the widget.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    if (!text().isEmpty()) {
        painter.setPen(isEnabled() ? QColor(0, 0, 0) : m_disabledText);
        // TextShowMnemonic underlines the character after '&' instead of printing the ampersand.
        painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text());
    }
}

void COffice2003Button::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    // The flag and repaint are set first, then QPushButton's own handling still runs.
    QPushButton::enterEvent(event);
}

void COffice2003Button::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QPushButton::leaveEvent(event);
}
