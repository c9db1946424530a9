/*
 * Holds the station tree in memory and serves it both to a Qt view, as a one-column item model,
 * and to DevTreeNodes, as its DevTreeControl. Each Item handle is the address of a Node, and 0
 * stands for the top level. Every change the control makes is bracketed by the model's insert,
 * remove or reset calls, or announced by dataChanged, so views stay consistent. The caret passes
 * in both directions: the view reports it through ViewCaretChanged, and SelectCaret stores it,
 * tells the view and hands it to DevTreeNodes::OnSelChanged. m_drawnSelected remembers which
 * stations a view has drawn as selected, so that Redraw repaints only those and the newly selected
 * station.
 */
#include "core/shell/DevTreeModel.h"

#include <QScopedValueRollback>

#include <algorithm>

// One tree item, owned by its parent's children vector or by m_roots. For a station, data is the
// online mark.
struct DevTreeModel::Node
{
    QString text;
    int data = 0;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
};

DevTreeModel::DevTreeModel(DevTreeSource& source, QObject* parent)
    : QAbstractItemModel(parent), m_nodes(*this, source)
{
}

DevTreeModel::~DevTreeModel() = default;

// A null parent selects m_roots, which is how Item 0 acts as the root.
std::vector<std::unique_ptr<DevTreeModel::Node>>& DevTreeModel::ChildrenOf(Node* parent)
{
    return parent ? parent->children : m_roots;
}

const std::vector<std::unique_ptr<DevTreeModel::Node>>& DevTreeModel::ChildrenOf(const Node* parent) const
{
    return parent ? parent->children : m_roots;
}

// Linear search among the siblings; -1 when the node is not in its parent's list.
int DevTreeModel::RowOf(const Node* node) const
{
    const auto& siblings = ChildrenOf(node->parent);
    const auto it = std::find_if(siblings.begin(), siblings.end(),
                                 [node](const std::unique_ptr<Node>& n) { return n.get() == node; });
    return it == siblings.end() ? -1 : int(it - siblings.begin());
}

// Walks up from item towards the top and is true when ancestor is item itself or one of its
// parents; item 0 gives false.
bool DevTreeModel::Contains(const Node* ancestor, Item item) const
{
    for (const Node* n = NodeOf(item); n; n = n->parent) {
        if (n == ancestor)
            return true;
    }
    return false;
}

// Item 0 is the invalid index, which Qt reads as the root; any other row is found by searching its
// siblings.
QModelIndex DevTreeModel::IndexOf(Item item) const
{
    if (item == 0)
        return {};
    const Node* node = NodeOf(item);
    return createIndex(RowOf(node), 0, const_cast<Node*>(node));
}

// Only column 0 exists, an invalid parent means the top level, and a row past the end gives an
// invalid index.
QModelIndex DevTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || (parent.isValid() && parent.column() != 0))
        return {};
    const auto& children = ChildrenOf(NodeOf(ItemOf(parent)));
    if (size_t(row) >= children.size())
        return {};
    return createIndex(row, 0, children[size_t(row)].get());
}

QModelIndex DevTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    // A top-level node has a null parent, which maps to Item 0 and so to the invalid (root) index.
    return IndexOf(HandleOf(NodeOf(ItemOf(child))->parent));
}

int DevTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(ChildrenOf(NodeOf(ItemOf(parent))).size());
}

int DevTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant DevTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Item item = ItemOf(index);
    const Node* node = NodeOf(item);
    switch (role) {
    case Qt::DisplayRole:
    // The tree keeps a quarter of the window: a line cut at its edge is read whole here.
    case Qt::ToolTipRole:
        return node->text;
    // The kind is derived from the tree's shape by DevTreeNodes::KindOf.
    case KindRole:
        return int(m_nodes.KindOf(item));
    case OnlineRole: {
        const DevTreeNodes::ItemKind kind = m_nodes.KindOf(item);
        if (kind == DevTreeNodes::ItemKind::Station)
            return node->data != 0;
        // A line shows its station's mark, which is why SetItemData also signals the station's
        // children.
        if (kind == DevTreeNodes::ItemKind::Line)
            return node->parent->data != 0;
        return false;
    }
    case SelectedRole: {
        // Each station that is reported as selected is recorded once, so that the next Redraw can
        // take that look away again.
        const bool selected = item == m_nodes.SelectedStation();
        if (selected && std::find(m_drawnSelected.begin(), m_drawnSelected.end(), item) == m_drawnSelected.end())
            m_drawnSelected.push_back(item);
        return selected;
    }
    default:
        return {};
    }
}

Qt::ItemFlags DevTreeModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// The new node always goes last among its siblings; parent 0 adds it at the top level.
DevTreeControl::Item DevTreeModel::InsertItem(Item parent, const QString& text)
{
    Node* owner = NodeOf(parent);
    auto& children = ChildrenOf(owner);
    const int row = int(children.size());
    beginInsertRows(IndexOf(parent), row, row);
    auto node = std::make_unique<Node>();
    node->text = text;
    node->parent = owner;
    Node* raw = node.get();
    children.push_back(std::move(node));
    endInsertRows();
    return HandleOf(raw);
}

// Erasing the unique_ptr frees the whole subtree, so the caret and the drawn-selected handles that
// point into it are dropped before the erase.
void DevTreeModel::DeleteItem(Item item)
{
    if (item == 0)
        return;
    Node* node = NodeOf(item);
    const int row = RowOf(node);
    if (row < 0)
        return;
    // The view moves its current index off the rows that go; that is no choice
    // of the user's, the logic picks the next caret itself.
    QScopedValueRollback guard(m_removing, true);
    if (Contains(node, m_caret))
        m_caret = 0;
    // Without this, Redraw would emit a signal for a freed node.
    std::erase_if(m_drawnSelected, [this, node](Item drawn) { return Contains(node, drawn); });
    // The parent's index is taken while the node is still attached.
    beginRemoveRows(IndexOf(HandleOf(node->parent)), row, row);
    auto& siblings = ChildrenOf(node->parent);
    siblings.erase(siblings.begin() + row);
    endRemoveRows();
}

void DevTreeModel::DeleteAllItems()
{
    // The view's current index resets along with the model, and that reset must not come back as a
    // caret change.
    QScopedValueRollback guard(m_removing, true);
    beginResetModel();
    m_roots.clear();
    m_caret = 0;
    m_drawnSelected.clear();
    endResetModel();
}

void DevTreeModel::SetItemText(Item item, const QString& text)
{
    if (item == 0)
        return;
    NodeOf(item)->text = text;
    const QModelIndex at = IndexOf(item);
    emit dataChanged(at, at, {Qt::DisplayRole});
}

QString DevTreeModel::GetItemText(Item item) const
{
    return item ? NodeOf(item)->text : QString();
}

void DevTreeModel::SetItemData(Item item, int data)
{
    if (item == 0)
        return;
    Node* node = NodeOf(item);
    node->data = data;
    const QModelIndex at = IndexOf(item);
    // For example, a station with seven lines sends one signal for itself and one more covering
    // child rows 0 to 6.
    emit dataChanged(at, at, {OnlineRole});
    // Every line of the station shows the mark, all at once.
    if (!node->children.empty())
        emit dataChanged(index(0, 0, at), index(int(node->children.size()) - 1, 0, at), {OnlineRole});
}

int DevTreeModel::GetItemData(Item item) const
{
    return item ? NodeOf(item)->data : 0;
}

DevTreeControl::Item DevTreeModel::GetParentItem(Item item) const
{
    return item ? HandleOf(NodeOf(item)->parent) : 0;
}

DevTreeControl::Item DevTreeModel::GetChildItem(Item item) const
{
    // For Item 0 this gives the first top-level item, since ChildrenOf(null) is m_roots.
    const auto& children = ChildrenOf(NodeOf(item));
    return children.empty() ? 0 : HandleOf(children.front().get());
}

void DevTreeModel::Expand(Item item)
{
    if (item)
        emit expandRequested(IndexOf(item));
}

void DevTreeModel::SelectCaret(Item item)
{
    // When the view echoes caretChanged back through ViewCaretChanged, the caret already matches,
    // so the call ends here instead of looping.
    if (item == m_caret)
        return;
    // The caret is stored before the signal so that this echo finds it already set.
    m_caret = item;
    emit caretChanged(IndexOf(item));
    // A caret of 0 reaches OnSelChanged, which ignores it.
    m_nodes.OnSelChanged(item);
}

void DevTreeModel::ViewCaretChanged(const QModelIndex& current)
{
    if (!m_removing)
        SelectCaret(ItemOf(current));
}

void DevTreeModel::EnsureVisible(Item item)
{
    if (item)
        emit ensureVisibleRequested(IndexOf(item));
}

void DevTreeModel::Redraw()
{
    // The selected station's look follows hSelStation: the stations drawn
    // selected so far lose it and the new one gains it. The rest keep their
    // look, and a view would measure every row it is told of again.
    std::vector<Item> changed;
    // Swapping leaves m_drawnSelected empty, and data() fills it again when the view queries
    // SelectedRole. For example, with drawn {A} and B selected, both A and B are signalled; with A
    // selected, only A is signalled, and only once.
    changed.swap(m_drawnSelected);
    if (const Item selected = m_nodes.SelectedStation();
        selected != 0 && std::find(changed.begin(), changed.end(), selected) == changed.end())
        changed.push_back(selected);
    for (const Item item : changed) {
        const QModelIndex at = IndexOf(item);
        emit dataChanged(at, at, {SelectedRole});
    }
}
