#pragma once

#include <QString>
#include <QtGlobal>

// The tree control under the station tree's logic: items that hold a text and
// an int, each inserted last among its siblings. The window implements it over
// its widget; tests use an in-memory tree. Item 0 is "no item" (and, as a
// parent, the root).
class DevTreeControl
{
public:
    using Item = quintptr;

    virtual ~DevTreeControl() = default;

    virtual Item InsertItem(Item parent, const QString& text) = 0;
    // Deletes the item with everything below it.
    virtual void DeleteItem(Item item) = 0;
    virtual void DeleteAllItems() = 0;
    virtual void SetItemText(Item item, const QString& text) = 0;
    virtual QString GetItemText(Item item) const = 0;
    // A station's data is its online mark: the control repaints the item and
    // every line under it when it changes.
    virtual void SetItemData(Item item, int data) = 0;
    virtual int GetItemData(Item item) const = 0;
    virtual Item GetParentItem(Item item) const = 0;
    virtual Item GetChildItem(Item item) const = 0;   // first child, 0 none
    bool ItemHasChildren(Item item) const { return GetChildItem(item) != 0; }
    virtual void Expand(Item item) = 0;
    // Makes the item the caret (0 clears it); the control reports the change
    // back to the logic as a selection change, as the platform's tree does.
    virtual void SelectCaret(Item item) = 0;
    virtual void EnsureVisible(Item item) = 0;
    // Paints the whole tree again.
    virtual void Redraw() = 0;
};
