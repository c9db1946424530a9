/*
 * Builds the right pane with three empty placeholder pages, swaps real pages in by index, trims
 * the pane to its first page in work mode 3 on each resize, and relays station changes to the tab
 * pages, then the monitoring panel, then the followers. Each of these is reached only when it is a
 * StationPage.
 */
#include "host/shell/DevTabView.h"

#include "host/shell/StationPage.h"

#include "ui/MyTabCtrl.h"
#include "core/common/ResStrings.h"
#include "core/registry/StationRecord.h"
#include "core/shell/HostIds.h"

const QColor CDevTabView::kActiveTab(200, 187, 255);

CDevTabView::CDevTabView(QWidget* parent) : QTabWidget(parent)
{
    m_tabBar = new CMyTabCtrl;
    setTabBar(m_tabBar);
    setTabPosition(QTabWidget::North);
    setDocumentMode(true);
    m_tabBar->SetColors(Qt::white, kActiveTab, Qt::black);
    for (const unsigned label : {HostIds::kStrRealtimeTab, HostIds::kStrHistoryTab, HostIds::kStrParamTab})
        addTab(new QWidget, LoadResString(label));
}

void CDevTabView::SetPage(int index, QWidget* page)
{
    if (index < 0 || index >= count())
        return;
    // The label is read before removal because removeTab drops it along with the page.
    const QString label = tabText(index);
    // Replacing the current tab would otherwise leave its neighbour current.
    const int current = currentIndex();
    QWidget* old = widget(index);
    removeTab(index);
    insertTab(index, page, label);
    setCurrentIndex(current);
    delete old;
}

void CDevTabView::OnResizeTabView(int width, int height)
{
    if (m_workMode == 3) {
        // Pops pages from the back until only index 0, the real-time page, remains; each removed
        // page is deleted.
        while (count() > 1) {
            QWidget* page = widget(count() - 1);
            removeTab(count() - 1);
            delete page;
        }
    }
    // Pages get the pane height less the tab bar's preferred height: 600 with a 24-pixel bar
    // leaves 576.
    const int pageHeight = height - m_tabBar->sizeHint().height();
    for (int i = 0; i < count(); ++i) {
        if (auto* page = dynamic_cast<StationPage*>(widget(i)))
            page->LayoutControls(width, pageHeight);
    }
}

void CDevTabView::OnStationChanged(const CStationRecord& record, int code)
{
    for (int i = 0; i < count(); ++i) {
        if (auto* page = dynamic_cast<StationPage*>(widget(i)))
            page->OnStationChanged(record, code);
    }
    // The panel and the followers are held as QPointer, so a destroyed one reads as null and the
    // cast skips it.
    if (auto* panel = dynamic_cast<StationPage*>(m_monitorPanel.data()))
        panel->OnStationChanged(record, code);
    for (QObject* follower : m_followers) {
        if (auto* page = dynamic_cast<StationPage*>(follower))
            page->OnStationChanged(record, code);
    }
}
