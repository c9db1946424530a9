#pragma once

#include "core/shell/DevStruct.h"
#include "core/shell/DevTreeControl.h"
#include "core/shell/DevTreeSource.h"

#include <QList>
#include <QString>

#include <functional>

class CStationRecord;

// The station tree without its window: stations grouped by ord (groups in the
// order they first appear, stations in the order they were inserted), seven
// status lines under each station, the node list that mirrors the items, the
// selected and the announced station, and the texts of the lines. It reads the
// stations and the type and mode names from its source and drives a
// DevTreeControl.
class DevTreeNodes
{
public:
    using Item = DevTreeControl::Item;
    // Called when a station becomes the current one, with its record.
    using Announce = std::function<void(const CStationRecord&)>;

    DevTreeNodes(DevTreeControl& tree, DevTreeSource& source);

    void SetAnnounce(Announce announce) { m_announce = std::move(announce); }

    // Rebuilds the tree from the station list; selects nothing.
    void FillTree();
    // Selects the first node's station item as the caret.
    void SelectFirstStation();

    Item InsertStation(int FacIndex);
    // Removes the station's items (and its group item when that empties), moves
    // the later numbers down by one, and returns the station item now numbered 1.
    Item RemoveStation(int FacIndex);
    // After a modification: new texts, or a move to the end of the new group.
    void UpdateStationNode(int ord, int FacIndex);
    void RefreshStationTexts(int FacIndex);

    // The setters the channels and the download views call.
    void SetCommState(int FacIndex, bool online);
    void SetRealtimeAutoDownload(int FacIndex, bool open);
    void SetRealtimeCycle(int FacIndex, int minutes, int seconds);
    void SetHistoryAutoDownload(int FacIndex, bool open);
    void SetHistoryCycle(int FacIndex, int minutes, int seconds);

    // A change of the station list (codes of ShellGlobals.h).
    void OnStationChanged(const CStationRecord& record, int code);
    // The caret moved to this item.
    void OnSelChanged(Item caret);
    // Makes the station of this item (0: none) the current station and announces it.
    void SelectStation(Item stationItem);

    // The station an item stands for when clicked: a status line's parent, a
    // station itself, and for a group the selected station.
    Item StationOfItem(Item item) const;
    // The station whose lines are repainted with an item.
    Item StationForDraw(Item item) const;

    enum class ItemKind { None, Group, Station, Line };
    ItemKind KindOf(Item item) const;
    bool IsOnline(Item stationItem) const;

    Item SelectedStation() const { return m_hSelStation; }
    Item AnnouncedStation() const { return m_hAnnounced; }
    const QList<CDevStruct>& Nodes() const { return m_nodes; }
    // The node whose station item it is; null none.
    const CDevStruct* NodeOfStationItem(Item stationItem) const;
    const CDevStruct* NodeOf(int FacIndex) const;

    // Label followed by minutes, the minute word, seconds and the second word.
    static QString CycleText(const QString& label, int minutes, int seconds);

private:
    CDevStruct* FindNode(int FacIndex);
    // Steps 1-3 of a removal: items and node go, other numbers stay.
    bool DropNode(int FacIndex, Item* stationItem = nullptr);
    QString CommStateText(int FacComm, bool online) const;
    void SetLine(CDevStruct& node, int pair, const QString& value);
    void SetCycleLine(int FacIndex, int pair, int minutes, int seconds);

    DevTreeControl& m_tree;
    DevTreeSource& m_source;
    QList<CDevStruct> m_nodes;
    Item m_hSelStation = 0;
    Item m_hAnnounced = 0;
    Announce m_announce;
};
