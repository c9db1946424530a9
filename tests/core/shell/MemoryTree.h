/*
 * Implements the DevTreeControl interface over a map of nodes, so tree logic can run without a
 * window. Item ids come from a counter that starts at 1, so 0 means no item and, used as a parent,
 * the root level kept in m_roots. InsertItem appends to the parent's child list, DeleteItem
 * removes a whole subtree, and SelectCaret calls onSelChanged only when the caret really moves.
 * Redraw only counts calls, and Dump renders the hierarchy as indented lines that tests compare.
 */
#pragma once

#include "core/shell/DevTreeControl.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

// A tree control in memory for the station tree's logic: items with text,
// data, parent and children, a caret that reports its changes like the real
// control, and a count of repaints.
class MemoryTree : public DevTreeControl
{
public:
    struct Node
    {
        QString text;
        int data = 0;
        // 0 marks a root item, whose id sits in m_roots instead of a parent's children.
        Item parent = 0;
        QList<Item> children;
        bool expanded = false;
    };

    // Called by SelectCaret with the new caret after each change; may be left empty.
    std::function<void(Item)> onSelChanged;
    // Writing this field directly moves the caret without calling onSelChanged.
    Item caret = 0;
    int redraws = 0;

    Item InsertItem(Item parent, const QString& text) override
    {
        // Pre-increment gives 1 as the first id, keeping 0 free for "no item". DeleteAllItems does
        // not reset the counter, so ids are never reused.
        const Item id = ++m_next;
        auto node = std::make_unique<Node>();
        node->text = text;
        node->parent = parent;
        m_nodes[id] = std::move(node);
        ChildrenOf(parent).append(id);
        return id;
    }
    void DeleteItem(Item item) override
    {
        const auto it = m_nodes.find(item);
        if (it == m_nodes.end())
            return;
        // Loops over a copy because each recursive call removes that child from this same list.
        for (const Item child : QList<Item>(it->second->children))
            DeleteItem(child);
        // Children are gone by now. ChildrenOf maps parent 0 to m_roots, so a root item leaves the
        // root list.
        ChildrenOf(it->second->parent).removeAll(item);
        m_nodes.erase(item);
        // Clears the caret without calling onSelChanged.
        if (caret == item)
            caret = 0;
    }
    void DeleteAllItems() override
    {
        m_nodes.clear();
        m_roots.clear();
        caret = 0;
    }
    void SetItemText(Item item, const QString& text) override { m_nodes.at(item)->text = text; }
    QString GetItemText(Item item) const override { return m_nodes.at(item)->text; }
    void SetItemData(Item item, int data) override { m_nodes.at(item)->data = data; }
    int GetItemData(Item item) const override { return m_nodes.at(item)->data; }
    // An unknown item gives 0 here, while the other getters use at() and throw std::out_of_range.
    Item GetParentItem(Item item) const override { return Exists(item) ? m_nodes.at(item)->parent : 0; }
    Item GetChildItem(Item item) const override
    {
        // Item 0 asks for the first root.
        const QList<Item>& children = item ? m_nodes.at(item)->children : m_roots;
        return children.isEmpty() ? 0 : children.first();
    }
    void Expand(Item item) override { m_nodes.at(item)->expanded = true; }
    void SelectCaret(Item item) override
    {
        // Selecting the current caret again fires nothing; moving to 0 does fire.
        if (item == caret)
            return;
        caret = item;
        if (onSelChanged)
            onSelChanged(item);
    }
    void EnsureVisible(Item) override {}
    void Redraw() override { ++redraws; }

    bool Exists(Item item) const { return m_nodes.count(item) != 0; }
    const Node& At(Item item) const { return *m_nodes.at(item); }
    const QList<Item>& Roots() const { return m_roots; }
    int Count() const { return int(m_nodes.size()); }

    // The tree as indented text lines: two blanks per level.
    QStringList Dump() const
    {
        QStringList out;
        for (const Item root : m_roots)
            DumpItem(root, 0, out);
        return out;
    }

private:
    QList<Item>& ChildrenOf(Item parent) { return parent ? m_nodes.at(parent)->children : m_roots; }
    void DumpItem(Item item, int level, QStringList& out) const
    {
        out << QString(level * 2, u' ') + m_nodes.at(item)->text;
        for (const Item child : m_nodes.at(item)->children)
            DumpItem(child, level + 1, out);
    }

    std::map<Item, std::unique_ptr<Node>> m_nodes;
    QList<Item> m_roots;
    Item m_next = 0;
};
