#pragma once

#include "core/shell/DevTreeControl.h"
#include "core/shell/DevTreeNodes.h"

#include <QAbstractItemModel>

#include <memory>
#include <vector>

class DevTreeSource;

// The station tree as an item model: groups at the top, their stations below,
// seven status lines under each station (one column). The node logic of
// DevTreeNodes runs on it; a view shows it and reports the caret through
// ViewCaretChanged. Lives on the GUI thread.
class DevTreeModel : public QAbstractItemModel, public DevTreeControl
{
    Q_OBJECT

public:
    enum Role {
        KindRole = Qt::UserRole + 1,   // DevTreeNodes::ItemKind as int
        OnlineRole,                    // station and its lines: the station is online
        SelectedRole,                  // station: drawn as the selected one
    };

    explicit DevTreeModel(DevTreeSource& source, QObject* parent = nullptr);
    ~DevTreeModel() override;

    DevTreeNodes& Nodes() { return m_nodes; }
    const DevTreeNodes& Nodes() const { return m_nodes; }

    // The station operations on the tree.
    Item InsertStation(int FacIndex) { return m_nodes.InsertStation(FacIndex); }
    Item RemoveStation(int FacIndex) { return m_nodes.RemoveStation(FacIndex); }
    void UpdateStationNode(int ord, int FacIndex) { m_nodes.UpdateStationNode(ord, FacIndex); }

    QModelIndex IndexOf(Item item) const;
    static Item ItemOf(const QModelIndex& index) { return index.isValid() ? Item(index.internalPointer()) : 0; }
    Item Caret() const { return m_caret; }
    // The view's current index moved (by the user); ignored while rows go.
    void ViewCaretChanged(const QModelIndex& current);

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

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
    // For the view: make this the current index, expand it, scroll to it.
    void caretChanged(const QModelIndex& index);
    void expandRequested(const QModelIndex& index);
    void ensureVisibleRequested(const QModelIndex& index);

private:
    struct Node;
    Node* NodeOf(Item item) const { return reinterpret_cast<Node*>(item); }
    static Item HandleOf(const Node* node) { return Item(node); }
    std::vector<std::unique_ptr<Node>>& ChildrenOf(Node* parent);
    const std::vector<std::unique_ptr<Node>>& ChildrenOf(const Node* parent) const;
    int RowOf(const Node* node) const;
    bool Contains(const Node* ancestor, Item item) const;

    std::vector<std::unique_ptr<Node>> m_roots;
    Item m_caret = 0;
    bool m_removing = false;
    // The stations a view was told are drawn selected since the last Redraw:
    // the ones a selection change must repaint besides the new one.
    mutable std::vector<Item> m_drawnSelected;
    DevTreeNodes m_nodes;
};
