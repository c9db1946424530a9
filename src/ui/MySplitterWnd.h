#pragma once

#include <QSplitter>

// A splitter whose bar stays where the program puts it: while it is not
// movable (the default) the bar ignores the mouse and shows no resize cursor.
class CMySplitterWnd : public QSplitter
{
    Q_OBJECT

public:
    explicit CMySplitterWnd(Qt::Orientation orientation, QWidget* parent = nullptr);

    bool IsMovable() const { return m_movable != 0; }
    void SetMovable(bool movable);

protected:
    QSplitterHandle* createHandle() override;

private:
    int m_movable = 0;
};
