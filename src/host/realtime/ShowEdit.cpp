/*
 * Turns a line edit into a box that only displays text. The constructor makes it read-only and
 * unfocusable, centres the text, keeps an arrow cursor and blocks the context menu. Each input
 * handler accepts its event without calling QLineEdit's handler, so no editing, selection or
 * cursor movement happens.
 */
#include "host/realtime/ShowEdit.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

CShowEdit::CShowEdit(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::ArrowCursor);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void CShowEdit::keyPressEvent(QKeyEvent* event)
{
    event->accept();
}

void CShowEdit::inputMethodEvent(QInputMethodEvent* event)
{
    event->accept();
}

void CShowEdit::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void CShowEdit::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void CShowEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void CShowEdit::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}
