/*
 * Mirrors the station records of a DevTreeSource into a DevTreeControl and keeps one CDevStruct
 * per shown station, holding its group, number and item handles. Groups sit at the top level,
 * stations below them, and seven text lines, each made of a label and a value, under each station.
 * Record changes arrive through OnStationChanged and the per-line setters, which rewrite only the
 * affected items. The selection has two handles: m_hSelStation is the station the tree treats as
 * selected, and m_hAnnounced is the one last passed to SetCurStation and the announce callback.
 * OnSelChanged, called by the control on each caret change, announces only a station that differs
 * from m_hAnnounced, and both handles are cleared when the items they name are deleted.
 */
#include "core/shell/DevTreeNodes.h"

#include "core/shell/HostIds.h"
#include "core/shell/ShellGlobals.h"

#include "core/common/ResStrings.h"
#include "core/registry/StationRecord.h"

using namespace Qt::StringLiterals;

namespace {

using namespace HostIds;

QString OpenText(bool open)
{
    return LoadResString(open ? kStrOpen : kStrOff);
}

} // namespace

DevTreeNodes::DevTreeNodes(DevTreeControl& tree, DevTreeSource& source) : m_tree(tree), m_source(source) {}

// For example, 125 seconds gives label + "2" + the minute string + "5" + the second string.
QString DevTreeNodes::CycleText(const QString& label, int minutes, int seconds)
{
    return label + QString::number(minutes) + LoadResString(kStrMinute) + QString::number(seconds)
           + LoadResString(kStrSecond);
}

// Linear search that returns the first node with this number, or nullptr.
CDevStruct* DevTreeNodes::FindNode(int FacIndex)
{
    for (CDevStruct& node : m_nodes) {
        if (node.FacIndex == FacIndex)
            return &node;
    }
    return nullptr;
}

const CDevStruct* DevTreeNodes::NodeOf(int FacIndex) const
{
    for (const CDevStruct& node : m_nodes) {
        if (node.FacIndex == FacIndex)
            return &node;
    }
    return nullptr;
}

const CDevStruct* DevTreeNodes::NodeOfStationItem(Item stationItem) const
{
    // Item 0 returns at once, so it never matches a node whose hDevItem is 0.
    if (stationItem == 0)
        return nullptr;
    for (const CDevStruct& node : m_nodes) {
        if (node.hDevItem == stationItem)
            return &node;
    }
    return nullptr;
}

QString DevTreeNodes::CommStateText(int FacComm, bool online) const
{
    return m_source.GetIOStatusText(FacComm, online);
}

void DevTreeNodes::SetLine(CDevStruct& node, int pair, const QString& value)
{
    const CDevStruct::Pair& line = node.items[size_t(pair)];
    m_tree.SetItemText(line.hItem, line.Label + value);
}

// Rebuilds everything from scratch for numbers 1 to GetStationCount, skipping any number the
// source cannot read.
void DevTreeNodes::FillTree()
{
    m_nodes.clear();
    m_tree.DeleteAllItems();
    // The items are gone, so are the handles that pointed at them.
    m_hSelStation = 0;
    m_hAnnounced = 0;
    for (int n = 1; n <= m_source.GetStationCount(); ++n) {
        CStationRecord record;
        if (m_source.GetDeviceByIndex(n, record))
            InsertStation(n);
    }
}

void DevTreeNodes::SelectFirstStation()
{
    if (m_nodes.isEmpty())
        return;
    // m_hSelStation is set before the caret moves; the control then reports back to OnSelChanged,
    // which announces the station if it differs from m_hAnnounced.
    m_hSelStation = m_nodes.first().hDevItem;
    m_tree.SelectCaret(m_hSelStation);
    m_tree.EnsureVisible(m_hSelStation);
}

// Returns the new station item, or 0 when the source has no record for FacIndex.
DevTreeNodes::Item DevTreeNodes::InsertStation(int FacIndex)
{
    CStationRecord record;
    if (!m_source.GetDeviceByIndex(FacIndex, record))
        return 0;

    Item group = 0;
    // An existing node with the same ord shows that its group item exists: it is the parent of
    // that node's station. Otherwise a new top-level group is created.
    for (const CDevStruct& node : m_nodes) {
        if (node.Group == record.ord) {
            group = m_tree.GetParentItem(node.hDevItem);
            break;
        }
    }
    if (group == 0)
        group = m_tree.InsertItem(0, m_source.GetGroupName(record.ord));

    CDevStruct node;
    node.Group = record.ord;
    node.FacIndex = FacIndex;
    node.items[CDevStruct::kGroup].hItem = group;
    const Item station = m_tree.InsertItem(group, record.FacName);
    // Every station starts offline.
    m_tree.SetItemData(station, 0);
    node.hDevItem = station;
    node.items[CDevStruct::kStation].hItem = station;

    // Indexed by pair minus kDeviceType; the two cycle entries stay empty because the loop builds
    // those lines with CycleText.
    const QString values[] = {
        m_source.GetEquTypeName(record.FacType),
        m_source.GetIOTypeName(record.FacComm),
        CommStateText(record.FacComm, false),
        OpenText(record.GetCurTimedDownload() != 0),
        QString(),
        OpenText(record.GetHisTimedDownload() != 0),
        QString(),
    };
    for (int pair = CDevStruct::kDeviceType; pair < CDevStruct::kPairs; ++pair) {
        CDevStruct::Pair& line = node.items[size_t(pair)];
        QString text;
        if (pair == CDevStruct::kRealtimeCycle || pair == CDevStruct::kHistoryCycle) {
            // The cycle is stored in seconds; for example, 90 shows as 1 minute 30 seconds.
            const int s = pair == CDevStruct::kRealtimeCycle ? record.GetCurDownloadCycle()
                                                              : record.GetHisDownloadCycle();
            text = CycleText(line.Label, s / 60, s % 60);
        } else {
            text = line.Label + values[pair - CDevStruct::kDeviceType];
        }
        line.hItem = m_tree.InsertItem(station, text);
    }
    m_tree.Expand(station);
    m_tree.Expand(group);
    // The node is appended only after all of its items exist, and its copy carries their handles.
    m_nodes.append(node);
    return station;
}

// When the last station of a group goes, the group item goes too. Returns false when FacIndex has
// no node or its node has no station item; *stationItem receives the deleted item's handle, which
// is only good for comparison.
bool DevTreeNodes::DropNode(int FacIndex, Item* stationItem)
{
    for (qsizetype i = 0; i < m_nodes.size(); ++i) {
        const CDevStruct& node = m_nodes[i];
        if (node.FacIndex != FacIndex)
            continue;
        if (node.hDevItem == 0)
            return false;
        const Item station = node.hDevItem;
        const Item group = m_tree.GetParentItem(station);
        m_tree.DeleteItem(station);
        if (group != 0 && !m_tree.ItemHasChildren(group))
            m_tree.DeleteItem(group);
        m_nodes.removeAt(i);
        if (stationItem)
            *stationItem = station;
        return true;
    }
    return false;
}

// Numbers above the removed one shift down by one; for example, removing 3 from 1 to 5 turns 4 and
// 5 into 3 and 4. Returns the station item for number 1, or 0.
DevTreeNodes::Item DevTreeNodes::RemoveStation(int FacIndex)
{
    if (!DropNode(FacIndex))
        return 0;
    for (CDevStruct& node : m_nodes) {
        if (node.FacIndex > FacIndex)
            --node.FacIndex;
    }
    const CDevStruct* first = NodeOf(1);
    return first ? first->hDevItem : 0;
}

// Within the same group only the texts change. A move to another group removes the station and
// inserts it again, last in its new group, and selects it.
void DevTreeNodes::UpdateStationNode(int ord, int FacIndex)
{
    if (FacIndex < 1)
        return;
    const CDevStruct* node = NodeOf(FacIndex);
    if (!node)
        return;
    if (node->Group == ord) {
        RefreshStationTexts(FacIndex);
        return;
    }
    const Item old = node->hDevItem;
    DropNode(FacIndex);
    const Item station = InsertStation(FacIndex);
    // The selection handles must not outlive the items they named.
    if (m_hAnnounced == old)
        m_hAnnounced = 0;
    m_hSelStation = station;
    // The new item differs from m_hAnnounced, so the control's report to OnSelChanged announces
    // it.
    m_tree.SelectCaret(station);
}

// Rewrites only the name, device type and communication mode; the status lines keep their values.
void DevTreeNodes::RefreshStationTexts(int FacIndex)
{
    CStationRecord record;
    CDevStruct* node = FindNode(FacIndex);
    if (!node || !m_source.GetDeviceByIndex(FacIndex, record))
        return;
    m_tree.SetItemText(node->hDevItem, record.FacName);
    SetLine(*node, CDevStruct::kDeviceType, m_source.GetEquTypeName(record.FacType));
    SetLine(*node, CDevStruct::kCommMode, m_source.GetIOTypeName(record.FacComm));
}

void DevTreeNodes::SetCommState(int FacIndex, bool online)
{
    CDevStruct* node = FindNode(FacIndex);
    if (!node)
        return;
    // The control repaints the station's lines with its mark.
    m_tree.SetItemData(node->hDevItem, online ? 1 : 0);
    CStationRecord record;
    m_source.GetDeviceByIndex(FacIndex, record);
    SetLine(*node, CDevStruct::kCommState, CommStateText(record.FacComm, online));
}

void DevTreeNodes::SetRealtimeAutoDownload(int FacIndex, bool open)
{
    if (CDevStruct* node = FindNode(FacIndex))
        SetLine(*node, CDevStruct::kRealtimeAuto, OpenText(open));
}

void DevTreeNodes::SetCycleLine(int FacIndex, int pair, int minutes, int seconds)
{
    if (CDevStruct* node = FindNode(FacIndex)) {
        const CDevStruct::Pair& line = node->items[size_t(pair)];
        m_tree.SetItemText(line.hItem, CycleText(line.Label, minutes, seconds));
    }
}

void DevTreeNodes::SetRealtimeCycle(int FacIndex, int minutes, int seconds)
{
    SetCycleLine(FacIndex, CDevStruct::kRealtimeCycle, minutes, seconds);
}

void DevTreeNodes::SetHistoryAutoDownload(int FacIndex, bool open)
{
    if (CDevStruct* node = FindNode(FacIndex))
        SetLine(*node, CDevStruct::kHistoryAuto, OpenText(open));
}

void DevTreeNodes::SetHistoryCycle(int FacIndex, int minutes, int seconds)
{
    SetCycleLine(FacIndex, CDevStruct::kHistoryCycle, minutes, seconds);
}

void DevTreeNodes::OnStationChanged(const CStationRecord& changed, int code)
{
    const CStationRecord record = changed;
    switch (code) {
    case STATION_MODIFY:
        UpdateStationNode(record.ord, record.FacIndex);
        break;
    case STATION_ADD:
        // m_hSelStation is set first, and the caret report then announces the new station.
        m_hSelStation = InsertStation(record.FacIndex);
        m_tree.SelectCaret(m_hSelStation);
        break;
    case STATION_DELETE:
        // m_hAnnounced is cleared because the deleted item may have been the announced one.
        m_hSelStation = RemoveStation(record.FacIndex);
        m_hAnnounced = 0;
        m_tree.SelectCaret(m_hSelStation);
        // Called directly as well, because SelectCaret does nothing when the caret is unchanged,
        // and OnSelChanged ignores 0 (no station left). In that case an empty record becomes the
        // current station.
        SelectStation(m_hSelStation);
        break;
    default:
        break;
    }
}

// Decided by shape alone: a top-level item with children is a group, a child with children is a
// station, a child without children is a line, and a top-level item without children is None.
DevTreeNodes::ItemKind DevTreeNodes::KindOf(Item item) const
{
    if (item == 0)
        return ItemKind::None;
    const bool children = m_tree.ItemHasChildren(item);
    const bool parent = m_tree.GetParentItem(item) != 0;
    if (!children)
        return parent ? ItemKind::Line : ItemKind::None;
    return parent ? ItemKind::Station : ItemKind::Group;
}

// A line maps to its parent station and a station to itself; a group keeps the station already
// selected.
DevTreeNodes::Item DevTreeNodes::StationOfItem(Item item) const
{
    if (item == 0)
        return 0;
    if (!m_tree.ItemHasChildren(item))
        return m_tree.GetParentItem(item);
    if (m_tree.GetParentItem(item) != 0)
        return item;
    return m_hSelStation;
}

// A group is drawn through its first station, a station through itself, and a line through its
// parent.
DevTreeNodes::Item DevTreeNodes::StationForDraw(Item item) const
{
    if (item == 0)
        return 0;
    const Item parent = m_tree.GetParentItem(item);
    if (parent == 0)
        return m_tree.GetChildItem(item);
    return m_tree.ItemHasChildren(item) ? item : parent;
}

bool DevTreeNodes::IsOnline(Item stationItem) const
{
    return stationItem != 0 && m_tree.GetItemData(stationItem) != 0;
}

void DevTreeNodes::OnSelChanged(Item caret)
{
    // A caret of 0, which SelectCaret(0) or a deletion produces, changes nothing.
    if (caret == 0)
        return;
    const Item station = StationOfItem(caret);
    if (station != m_hAnnounced)
        SelectStation(station);
}

void DevTreeNodes::SelectStation(Item stationItem)
{
    // An item with no node gives number -1.
    const CDevStruct* node = NodeOfStationItem(stationItem);
    const int FacIndex = node ? node->FacIndex : -1;
    CStationRecord record;
    if (!m_source.GetDeviceByIndex(FacIndex, record))
        record = CStationRecord();
    m_source.SetCurStation(record);
    if (m_announce)
        m_announce(record);
    m_hSelStation = m_hAnnounced = stationItem;
    // Repaints the selected look of the old and the new station.
    m_tree.Redraw();
}
