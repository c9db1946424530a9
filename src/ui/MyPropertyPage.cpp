/*
 * Fills the whole page with its colour on each paint; an invalid colour leaves painting to
 * QWidget. SetPageColor schedules a repaint.
 */
#include "ui/MyPropertyPage.h"

#include <QPainter>

CMyPropertyPage::CMyPropertyPage(QWidget* parent) : QWidget(parent) {}

void CMyPropertyPage::SetPageColor(const QColor& color)
{
    m_pageColor = color;
    update();
}

void CMyPropertyPage::paintEvent(QPaintEvent* event)
{
    if (!m_pageColor.isValid()) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), m_pageColor);
}
