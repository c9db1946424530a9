#pragma once

#include "core/shell/DevTreeControl.h"
#include "core/shell/DevTreeNodes.h"
#include "core/shell/TreeColors.h"

#include <QFont>
#include <QTreeWidget>

class CDevTabView;
class CStationRecord;
class MainFrameState;
class QMenu;

// The left pane: every station under its group with its seven status lines,
// drawn in the colours and fonts of Lang/treeClr.ini. Selecting a station
// makes it the current one, puts its name in the window title and shows it in
// the tab view. The node logic lives in DevTreeNodes; this is its window.
class CDevTreeView : public QTreeWidget, public DevTreeControl
{
    Q_OBJECT

public:
    explicit CDevTreeView(MainFrameState* frame, QWidget* parent = nullptr);
    ~CDevTreeView() override;

    // Where selections are announced with STATION_SELECT.
    void SetTabView(CDevTabView* tabView) { m_tabView = tabView; }
    // The work mode in force (client mode offers no channel commands).
    void SetWorkMode(int mode) { m_workMode = mode; }

    // The class library's first update: colours, then the stations.
    void OnInitialUpdate();
    void FillTree() { m_nodes.FillTree(); }
    void SelectFirstStation() { m_nodes.SelectFirstStation(); }
    void OnStationChanged(const CStationRecord& record, int code) { m_nodes.OnStationChanged(record, code); }

    void SetCommState(int FacIndex, bool online) { m_nodes.SetCommState(FacIndex, online); }
    void SetRealtimeAutoDownload(int FacIndex, bool open) { m_nodes.SetRealtimeAutoDownload(FacIndex, open); }
    void SetRealtimeCycle(int FacIndex, int minutes, int seconds) { m_nodes.SetRealtimeCycle(FacIndex, minutes, seconds); }
    void SetHistoryAutoDownload(int FacIndex, bool open) { m_nodes.SetHistoryAutoDownload(FacIndex, open); }
    void SetHistoryCycle(int FacIndex, int minutes, int seconds) { m_nodes.SetHistoryCycle(FacIndex, minutes, seconds); }

    const DevTreeNodes& Nodes() const { return m_nodes; }
    const TreeColors& Colors() const { return m_colors; }

    // The pop-up of a right click at pos (viewport coordinates), after the
    // click selected its station; null when no menu is shown. Owned by the caller.
    QMenu* CreatePopup(const QPoint& pos);
    // Whether pos (viewport coordinates) lies on an item's label rather than beside it.
    QTreeWidgetItem* ItemOnLabel(const QPoint& pos) const;

    // The font and colours an item is drawn with.
    struct ItemLook
    {
        QFont font;
        QColor text;
        QColor background;
    };
    ItemLook LookOf(QTreeWidgetItem* item) const;

    static QTreeWidgetItem* ItemOf(Item item) { return reinterpret_cast<QTreeWidgetItem*>(item); }
    static Item HandleOf(QTreeWidgetItem* item) { return reinterpret_cast<Item>(item); }

    // DevTreeControl
    Item InsertItem(Item parent, const QString& text) override;
    void DeleteItem(Item item) override;
    void DeleteAllItems() override;
    void SetItemText(Item item, const QString& text) override;
    QString GetItemText(Item item) const override;
    void SetItemData(Item item, int data) override;
    int GetItemData(Item item) const override;
    Item GetParentItem(Item item) const override;
    Item GetChildItem(Item item) const override;
    void Expand(Item item) override;
    void SelectCaret(Item item) override;
    void EnsureVisible(Item item) override;
    void Redraw() override;

signals:
    // A command of the pop-up menu, for the main frame.
    void commandRequested(int id);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    void Announce(const CStationRecord& record);
    static QFont StyleFont(const TreeFontStyle& style);

    MainFrameState* m_frame;
    DevTreeNodes m_nodes;
    TreeColors m_colors;
    CDevTabView* m_tabView = nullptr;
    int m_workMode = 1;
};
