#pragma once

#include <QColor>
#include <QTabBar>

// Owner-drawn tabs: the selected tab in its own colour, a disabled one green,
// the others and the empty row in the tab background.
class CMyTabCtrl : public QTabBar
{
    Q_OBJECT

public:
    explicit CMyTabCtrl(QWidget* parent = nullptr);

    QColor m_crBackground{255, 255, 255};
    QColor m_crSelected{0, 0, 255};
    QColor m_crSelectedText{0, 0, 0};

    void SetColors(const QColor& background, const QColor& selected, const QColor& selectedText);

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize tabSizeHint(int index) const override;
};
