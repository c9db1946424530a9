#pragma once

#include <QColor>
#include <QPushButton>

// The host's push button: a gradient face that turns warm while the mouse is
// over it and orange while it is pressed, a dark blue one-pixel frame, and
// black text (a greyed colour derived from the gradient when disabled).
class COffice2003Button : public QPushButton
{
    Q_OBJECT

public:
    explicit COffice2003Button(QWidget* parent = nullptr);
    explicit COffice2003Button(const QString& text, QWidget* parent = nullptr);

    // Corner colours of the face; the disabled-text colour follows the
    // bottom-right one (each of red, green, blue moved halfway to 128).
    void SetGradientColors(const QColor& topLeft, const QColor& topRight, const QColor& bottomLeft,
                           const QColor& bottomRight);
    QColor DisabledTextColor() const { return m_disabledText; }
    bool IsHover() const { return m_hover; }

    static QColor HalfwayToGrey(const QColor& color);
    // Fills the rectangle with the four corner colours: a vertical gradient
    // when the top pair and the bottom pair are each one colour, else two
    // shaded triangles (top-left, top-right, bottom-left) and (bottom-right,
    // top-right, bottom-left).
    static void PaintGradient(QPainter& painter, const QRect& rect, const QColor& topLeft,
                              const QColor& topRight, const QColor& bottomLeft, const QColor& bottomRight);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Init();

    bool m_hover = false;
    QColor m_topLeft;
    QColor m_topRight;
    QColor m_bottomLeft;
    QColor m_bottomRight;
    QColor m_disabledText;
};
