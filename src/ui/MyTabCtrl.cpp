/*
 * Paints the whole tab bar itself: the background over every pixel, then each tab's fill, a
 * three-sided frame, its icon and its text. Unselected tabs start kEdge pixels lower, so the
 * selected tab stands taller.
 */
#include "ui/MyTabCtrl.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {

constexpr int kEdge = 2;   // the platform's edge height

} // namespace

CMyTabCtrl::CMyTabCtrl(QWidget* parent) : QTabBar(parent)
{
    // There is no base line under the tabs, and tabs keep their hinted width instead of stretching
    // across the bar.
    setDrawBase(false);
    setExpanding(false);
}

void CMyTabCtrl::SetColors(const QColor& background, const QColor& selected, const QColor& selectedText)
{
    m_crBackground = background;
    m_crSelected = selected;
    m_crSelectedText = selectedText;
    update();
}

QSize CMyTabCtrl::tabSizeHint(int index) const
{
    const QSize size = QTabBar::tabSizeHint(index);
    // Eight pixels wider than the style asks and at least a text line plus 10 high; for example, a
    // 16-pixel line gives 26.
    return {size.width() + 8, std::max(size.height(), fontMetrics().height() + 10)};
}

void CMyTabCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_crBackground);
    for (int i = 0; i < count(); ++i) {
        QRect r = tabRect(i);
        const bool selected = i == currentIndex();
        const bool enabled = isTabEnabled(i) && isEnabled();
        const QColor fill = selected ? m_crSelected : !enabled ? QColor(0, 255, 0) : m_crBackground;
        // The frame around a tab is the platform's part; the inside is ours.
        painter.fillRect(r.adjusted(1, selected ? 0 : kEdge, -1, 0), fill);
        painter.setPen(palette().color(QPalette::Mid));
        // Only the left, top and right edges are drawn; the bottom has no line.
        painter.drawLine(r.left(), r.bottom(), r.left(), r.top() + (selected ? 0 : kEdge));
        painter.drawLine(r.left(), r.top() + (selected ? 0 : kEdge), r.right(), r.top() + (selected ? 0 : kEdge));
        painter.drawLine(r.right(), r.top() + (selected ? 0 : kEdge), r.right(), r.bottom());
        if (!selected)
            r.setTop(r.top() + kEdge);
        const QIcon icon = tabIcon(i);
        if (!icon.isNull()) {
            // The icon starts a space's width in from the tab's left edge, and the text is centred
            // in the room to its right.
            r.setLeft(r.left() + fontMetrics().horizontalAdvance(QLatin1Char(' ')));
            const QSize size = iconSize();
            icon.paint(&painter, QRect(QPoint(r.left(), r.center().y() - size.height() / 2), size));
            r.setLeft(r.left() + size.width());
        }
        painter.setPen(selected ? m_crSelectedText : !enabled ? QColor(128, 128, 128)
                                                               : palette().color(QPalette::WindowText));
        painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, tabText(i));
    }
}
