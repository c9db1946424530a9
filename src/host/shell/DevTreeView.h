#pragma once

#include "core/shell/DevTreeModel.h"
#include "core/shell/DevTreeSource.h"
#include "core/shell/TreeColors.h"

#include <QFont>
#include <QTreeView>

class CDevTabView;
class CStationRecord;
class FrameStatus;
class StationRegistry;
class QMenu;

// The left pane: every station under its group with its seven status lines,
// drawn in the colours and fonts of Lang/treeClr.ini. Selecting a station
// makes it the current one, puts its name in the window title and shows it in
// the tab view. The tree and its logic live in DevTreeModel; this shows it.
class CDevTreeView : public QTreeView
{
    Q_OBJECT

public:
    using Item = DevTreeControl::Item;

    // OnInitialUpdate reads the colours and fonts of colorsFile (Lang/treeClr.ini).
    CDevTreeView(const StationRegistry& registry, FrameStatus& status, QString colorsFile, QWidget* parent = nullptr);
    ~CDevTreeView() override;

    // Where selections are announced with STATION_SELECT.
    void SetTabView(CDevTabView* tabView) { m_tabView = tabView; }
    // The work mode in force (client mode offers no channel commands).
    void SetWorkMode(int mode) { m_workMode = mode; }

    // The class library's first update: colours, then the stations.
    void OnInitialUpdate();
    void FillTree() { Nodes().FillTree(); }
    void SelectFirstStation() { Nodes().SelectFirstStation(); }
    // The tree follows the change; the window title follows a change of the
    // current station (a rename).
    void OnStationChanged(const CStationRecord& record, int code);

    void SetCommState(int FacIndex, bool online) { Nodes().SetCommState(FacIndex, online); }
    void SetRealtimeAutoDownload(int FacIndex, bool open) { Nodes().SetRealtimeAutoDownload(FacIndex, open); }
    void SetRealtimeCycle(int FacIndex, int minutes, int seconds) { Nodes().SetRealtimeCycle(FacIndex, minutes, seconds); }
    void SetHistoryAutoDownload(int FacIndex, bool open) { Nodes().SetHistoryAutoDownload(FacIndex, open); }
    void SetHistoryCycle(int FacIndex, int minutes, int seconds) { Nodes().SetHistoryCycle(FacIndex, minutes, seconds); }

    DevTreeModel& Model() { return m_model; }
    const DevTreeNodes& Nodes() const { return m_model.Nodes(); }
    DevTreeNodes& Nodes() { return m_model.Nodes(); }
    const TreeColors& Colors() const { return m_colors; }
    QModelIndex IndexOf(Item item) const { return m_model.IndexOf(item); }

    // The pop-up of a right click at pos (viewport coordinates), after the
    // click selected its station; null when no menu is shown. Owned by the caller.
    QMenu* CreatePopup(const QPoint& pos);
    // The item whose label pos (viewport coordinates) lies on; invalid beside it.
    QModelIndex ItemOnLabel(const QPoint& pos) const;

    // The font and colours an item is drawn with.
    struct ItemLook
    {
        QFont font;
        QColor text;
        QColor background;
    };
    ItemLook LookOf(const QModelIndex& index) const;

signals:
    // A command of the pop-up menu, for the main frame.
    void commandRequested(int id);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The superuser's double click opens the current station's sheet.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void Announce(const CStationRecord& record);
    void ShowTitle(const CStationRecord& record);
    static QFont StyleFont(const TreeFontStyle& style);

    FrameStatus& m_status;
    FrameTreeSource m_source;
    DevTreeModel m_model;
    QString m_colorsFile;
    TreeColors m_colors;
    CDevTabView* m_tabView = nullptr;
    int m_workMode = 1;
};
