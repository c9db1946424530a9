#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <QSize>

class QPaintDevice;
class QPainter;

namespace reports {

// The one view of a report program: a page of fixed logical size that scrolls
// when the window is smaller than the scroll area, drawn by the same function on
// the screen and on a printer. Logical coordinates are the scroll area's: the
// viewport shows them from the scroll position on.
class ReportScrollView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit ReportScrollView(QWidget* parent = nullptr);

    // Builds what the view shows; the frame calls it once before it shows itself.
    virtual void OnInitialUpdate() {}

    // The size of the scroll area in logical units.
    void SetScrollSizes(QSize total);
    QSize TotalSize() const { return m_total; }
    // The logical point at the viewport's top-left corner.
    QPoint ScrollPosition() const;

    // Draws the page in logical units.
    virtual void OnDraw(QPainter& painter) = 0;

    // Prints one page onto a printer, a preview page or an image: the print
    // extent is stretched over the whole device.
    void PrintPage(QPaintDevice* device);
    bool IsPrinting() const { return m_printing; }

    // The window is about to close.
    virtual void OnClose() {}

protected:
    // The logical size that a printed page shows.
    virtual QSize PrintExtent() const = 0;
    virtual void OnBeginPrinting() {}
    virtual void OnEndPrinting() {}
    // The viewport's new size.
    virtual void OnSize(int cx, int cy);
    // A left click released at this logical point.
    virtual void OnLButtonUp(QPoint point);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void UpdateScrollBars();

    QSize m_total;
    bool m_printing = false;
};

} // namespace reports
