#pragma once

#include <QColor>
#include <QWidget>

// A page of a property sheet painted in one colour (white unless a page sets
// another; an invalid colour leaves the default background). Labels and check
// boxes on it are transparent, so they show the page colour.
class CMyPropertyPage : public QWidget
{
    Q_OBJECT

public:
    explicit CMyPropertyPage(QWidget* parent = nullptr);

    QColor PageColor() const { return m_pageColor; }
    void SetPageColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_pageColor{255, 255, 255};
};
