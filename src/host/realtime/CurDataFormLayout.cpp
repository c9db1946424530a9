#include "host/realtime/CurDataFormView.h"

#include "host/realtime/ShowEdit.h"
#include "host/realtime/ZDZFZDlg.h"
#include "ui/Office2003Button.h"
#include "core/registry/StationStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

// Where the real-time page's controls go at each size it is given.

namespace {

constexpr int kMinTimeBoxWidth = 210;   // still shows "Update time:" and a full date and time
constexpr int kComboWidth = 220;
constexpr int kChartRoom = 400;
constexpr int kPanelGap = 15;   // between the evaporation panel and the chart's row
constexpr int kRowHeight = CCurDataFormView::kRowHeight;

// Gives w its natural width (at least minWidth) and the row's height.
void SizeToText(QWidget* w, int minWidth = 0)
{
    w->resize(std::max(w->sizeHint().width(), minWidth), kRowHeight);
}

} // namespace

void CCurDataFormView::ShowEmptyHint()
{
    const bool empty = m_stations.GetStationCount() == 0;
    if (empty) {
        const int width = std::max(m_btnDownload->geometry().right() + 1 - kLeft, 200);
        m_emptyHint->setGeometry(kLeft, m_editTime->geometry().bottom() + 1 + 20, width,
                                 m_emptyHint->heightForWidth(width));
    }
    m_emptyHint->setVisible(empty);
    // Nothing to choose, bound or draw yet.
    for (QWidget* w : std::initializer_list<QWidget*>{m_combo, m_lblBounds, m_editLower, m_lblTilde, m_editUpper,
                                                      m_btnReset, m_chart})
        w->setVisible(!empty);
}

void CCurDataFormView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // Maximising is not synchronous under X11 and the splitter moves too: the
    // page follows every size it gets, not only the one it had at start. The
    // viewport's resizes arrive here too, so the area's own size is used.
    LayoutControls(width(), height());
}

void CCurDataFormView::LayoutControls(int cx, int cy)
{
    m_client = QSize(std::max(cx, 1), std::max(cy, 1));
    m_page->resize(m_client);
    // Room for a vertical scroll bar is kept, so that a taller page never scrolls sideways.
    const int usable = m_client.width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int y = kTop;
    SizeToText(m_btnDownload, 150);
    const std::pair<QWidget*, int> chain[] = {{m_chkTimed, 10}, {m_lblSeconds, 20}, {m_editSeconds, 10},
                                              {m_lblMinutes, 10}, {m_editMinutes, 10}, {m_lblCycle, 10}};
    int chainWidth = 0;
    for (const auto& [w, gap] : chain) {
        if (w != m_editMinutes && w != m_editSeconds)
            SizeToText(w);
        chainWidth += gap + w->width();
    }
    // The update-time box gives up width before anything overlaps it; below
    // its narrowest it goes onto a row of its own under the download controls,
    // and only where those do not fit either the row runs past the page's
    // right edge and scrolls.
    const bool downloads = m_workMode != 3;
    const int narrowest = kLeft + kMinTimeBoxWidth + 10 + chainWidth;
    const int rowEnd = m_btnDownload->width() + 20;
    const bool ownRow = downloads && narrowest + rowEnd > usable;
    const int chainLeft = ownRow ? kLeft - 10 + chainWidth : narrowest;
    if (downloads && chainLeft + rowEnd > usable) {
        m_client.setWidth(m_client.width() + chainLeft + rowEnd - usable);
        m_page->resize(m_client);
    }
    m_btnDownload->move(std::max(usable - rowEnd, downloads ? chainLeft : 0), y);
    int x = m_btnDownload->x();
    for (const auto& [w, gap] : chain) {
        x -= gap + w->width();
        w->move(x, y);
    }
    const int timeWidth = downloads && !ownRow
                            ? std::clamp(m_lblCycle->x() - 10 - kLeft, kMinTimeBoxWidth, kTimeBoxWidth)
                            : kTimeBoxWidth;
    m_editTime->setGeometry(kLeft, ownRow ? kTop + kRowHeight + 10 : kTop, timeWidth, kRowHeight);
    m_chkWholePoint->setGeometry(m_chkTimed->geometry());
    m_scroll->setGeometry(kLeft, m_scroll->y(), std::max(usable - 2 * kLeft, 10), m_scroll->sizeHint().height());

    if (m_evaporation)
        PlaceEvaporationPanel();
    else if (m_channels->Any())
        LayoutPanels();
    else
        LayoutChartArea(m_editTime->x(), m_editTime->geometry().bottom() + 1 + 15);
    ShowEmptyHint();
}

void CCurDataFormView::PlaceEvaporationPanel()
{
    const int usable = m_client.width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_evaporation->ArrangeFor(usable - kLeft - m_editTime->x());
    m_evaporation->move(m_editTime->x(), m_editTime->geometry().bottom() + 1 + 15);
    LayoutChartArea(m_editTime->x(), m_evaporation->geometry().bottom() + 1 + kPanelGap);
}

void CCurDataFormView::LayoutChartArea(int x, int y)
{
    const QSize client = m_client;
    const int right = m_btnDownload->geometry().right() + 1;
    QSize page = client;
    if (client.height() - y < kChartRoom) {
        const int extra = y > client.height() ? 600 : kChartRoom;
        const int usable = client.width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        page = QSize(std::max(usable, right + 10), y + extra);
    }
    // A panel wider than the narrowest page makes it scroll rather than cut.
    if (m_evaporation)
        page.setWidth(std::max(page.width(), m_evaporation->geometry().right() + 1 + kLeft));
    m_page->resize(page);

    m_combo->setGeometry(x, y, kComboWidth, kRowHeight);
    const std::initializer_list<QWidget*> bounds{m_lblBounds, m_editLower, m_lblTilde, m_editUpper, m_btnReset};
    int boundsWidth = 0;
    for (QWidget* w : bounds) {
        if (w != m_editLower && w != m_editUpper)
            SizeToText(w, w == m_btnReset ? 120 : 0);
        boundsWidth += 10 + w->width();
    }
    // The bounds go under the channel's box where the row is wider than the chart.
    const bool wrap = x + kComboWidth + boundsWidth > right && x + boundsWidth - 10 <= right;
    int cx = wrap ? x - 10 : x + kComboWidth;
    const int by = wrap ? y + kRowHeight + 10 : y;
    for (QWidget* w : bounds) {
        w->move(cx + 10, by + (kRowHeight - w->height()) / 2);
        cx = w->geometry().right() + 1;
    }
    const int chartTop = by + kRowHeight + 10;
    m_chart->setGeometry(x, chartTop, std::max(right - x, 50), std::max(page.height() - 20 - chartTop, 50));
}

void CCurDataFormView::LayoutPanels()
{
    const QRect box = m_editTime->geometry();
    const int arrow = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    LayoutChartArea(box.left(), m_channels->Layout(box, arrow));
    m_page->update();
}
