#pragma once

#include <QLineEdit>

// A box that only shows text: typing, clicks and the mouse change nothing,
// and the cursor stays an arrow over it. The program still writes it.
class CShowEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CShowEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};
