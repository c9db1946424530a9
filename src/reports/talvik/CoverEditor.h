#pragma once

#include <QPoint>
#include <QString>

#include <functional>

class CoverPage;

// The edit box that the cover opens over a value (a line edit in the view, a
// recorder in tests).
class CoverEditBox
{
public:
    virtual ~CoverEditBox() = default;
    virtual QString Text() const = 0;
    // Puts the box with the item's font and the text on the rectangle, selects
    // the whole text, shows the box and gives it the focus.
    virtual void Open(int item, const QString& text) = 0;
    virtual void Hide() = 0;
};

// Click-to-edit on the cover: at most one item is edited at a time; every
// commit writes its item at once.
class CoverEditor
{
public:
    // save(value, index) writes one item; false when it could not.
    using SaveFunction = std::function<bool(const QString&, int)>;

    CoverEditor(CoverPage& page, CoverEditBox& box, SaveFunction save);

    // A left click released at a logical point. True when the page must be
    // drawn again.
    bool OnLButtonUp(QPoint point);

    // Commits an edit still open (when the program closes) and hides the box.
    // False when the item could not be written.
    bool CommitOpenEdit();

    // The item being edited, -1 when none.
    int EditingIndex() const { return m_editing; }

private:
    bool Commit();

    CoverPage& m_page;
    CoverEditBox& m_box;
    SaveFunction m_save;
    int m_editing = -1;
};
