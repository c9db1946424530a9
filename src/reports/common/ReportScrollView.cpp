/*
 * Provides a scroll area whose subclass draws one page in logical units through OnDraw. On screen
 * the page is shifted by the scroll position, and on any paint device it is stretched by
 * PrintTransform. The scroll bars follow the total size from SetScrollSizes and the viewport size,
 * and mouse releases are passed on in logical coordinates.
 */
#include "reports/common/ReportScrollView.h"

#include "reports/common/PrintTransform.h"

#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace reports {

ReportScrollView::ReportScrollView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(palette);
}

void ReportScrollView::SetScrollSizes(QSize total)
{
    m_total = total;
    UpdateScrollBars();
    viewport()->update();
}

QPoint ReportScrollView::ScrollPosition() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void ReportScrollView::UpdateScrollBars()
{
    const QSize client = viewport()->size();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // The range is the overhang. Example: a total 1600 wide in a 1000-wide viewport scrolls from 0
    // to 600, with a page step of 1000 and a line step of 100.
    h->setRange(0, std::max(0, m_total.width() - client.width()));
    v->setRange(0, std::max(0, m_total.height() - client.height()));
    // A page step of the client size and a line step of a tenth of it.
    h->setPageStep(client.width());
    v->setPageStep(client.height());
    h->setSingleStep(std::max(1, client.width() / 10));
    v->setSingleStep(std::max(1, client.height() / 10));
}

void ReportScrollView::PrintPage(QPaintDevice* device)
{
    m_printing = true;
    OnBeginPrinting();
    {
        QPainter painter(device);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setTransform(PrintTransform(PrintExtent(), QSize(device->width(), device->height())));
        OnDraw(painter);
    }
    OnEndPrinting();
    m_printing = false;
}

void ReportScrollView::OnSize(int, int) {}

void ReportScrollView::OnLButtonUp(QPoint) {}

void ReportScrollView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Shifting by the scroll position lets OnDraw use page coordinates unchanged.
    painter.translate(-ScrollPosition());
    OnDraw(painter);
}

void ReportScrollView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The base class runs first, so the viewport already has its new size.
    UpdateScrollBars();
    OnSize(viewport()->width(), viewport()->height());
}

void ReportScrollView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(event->position().toPoint() + ScrollPosition());
    QAbstractScrollArea::mouseReleaseEvent(event);
}

} // namespace reports
