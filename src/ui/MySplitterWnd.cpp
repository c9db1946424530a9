/*
 * Splitter whose handles pass mouse presses, moves and releases on to QSplitterHandle only while
 * the owner is movable, so a fixed bar cannot be dragged. SetMovable refreshes the cursor of the
 * existing handles, and a new handle picks up its cursor when it is created.
 */
#include "ui/MySplitterWnd.h"

#include <QMouseEvent>

namespace {

class MySplitterHandle : public QSplitterHandle
{
public:
    MySplitterHandle(Qt::Orientation orientation, CMySplitterWnd* parent)
        : QSplitterHandle(orientation, parent), m_owner(parent)
    {
        ApplyCursor();
    }

    void ApplyCursor()
    {
        if (m_owner->IsMovable())
            setCursor(orientation() == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
        else
            unsetCursor();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (m_owner->IsMovable())
            QSplitterHandle::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (m_owner->IsMovable())
            QSplitterHandle::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (m_owner->IsMovable())
            QSplitterHandle::mouseReleaseEvent(event);
    }

private:
    CMySplitterWnd* m_owner;
};

} // namespace

CMySplitterWnd::CMySplitterWnd(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    // Panes cannot be dragged down to nothing, and the bar is 6 pixels wide.
    setChildrenCollapsible(false);
    setHandleWidth(6);
}

void CMySplitterWnd::SetMovable(bool movable)
{
    m_movable = movable ? 1 : 0;
    // This includes the first handle, which QSplitter keeps hidden; dynamic_cast skips any handle
    // not made by createHandle.
    for (int i = 0; i < count(); ++i) {
        if (auto* h = dynamic_cast<MySplitterHandle*>(handle(i)))
            h->ApplyCursor();
    }
}

QSplitterHandle* CMySplitterWnd::createHandle()
{
    return new MySplitterHandle(orientation(), this);
}
