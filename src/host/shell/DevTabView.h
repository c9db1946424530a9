#pragma once

#include <QList>
#include <QPointer>
#include <QTabWidget>

class CMyTabCtrl;
class CStationRecord;

// The right pane: the real-time, history and parameter pages on tabs, the
// active tab in lilac. It relays station changes to its pages in page order
// and then to the monitoring panel.
class CDevTabView : public QTabWidget
{
    Q_OBJECT

public:
    explicit CDevTabView(QWidget* parent = nullptr);

    static const QColor kActiveTab;   // (200, 187, 255)

    // Puts a page in place of the empty page at index (for the pages' own issues).
    void SetPage(int index, QWidget* page);
    // The monitoring panel that follows the pages; null none.
    void SetMonitorPanel(QObject* panel) { m_monitorPanel = panel; }
    // A window outside the tabs that follows the station changes too (after the panel).
    void AddStationFollower(QObject* follower) { m_followers.append(follower); }

    // The work mode in force: in mode 3 (client) the resize keeps only the real-time page.
    void SetWorkMode(int mode) { m_workMode = mode; }
    // The pane was sized: width and height of the right pane.
    void OnResizeTabView(int width, int height);
    // A station change, relayed to every page that follows stations.
    void OnStationChanged(const CStationRecord& record, int code);

    CMyTabCtrl* TabCtrl() const { return m_tabBar; }

private:
    CMyTabCtrl* m_tabBar;
    QPointer<QObject> m_monitorPanel;
    QList<QPointer<QObject>> m_followers;
    int m_workMode = 1;
};
