#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>

class QFont;
class QPainter;

// The fonts of the cover: a 12-point face and faces with a cell of 32 and 16 units.
enum class CoverFont { Point12, Pixel32, Pixel16 };

// One text of the cover: a fixed label left of an editable value.
struct tagCoverItem
{
    QString label;
    QRect labelRect;     // only its top-left corner is used
    QString value;
    QRect valueRect;     // where the value is drawn and where a click edits it
    CoverFont font = CoverFont::Point12;
};

// The cover page of the monthly surface-weather report: 21 items at fixed
// places on an 800 x 596 page, centred in the scroll area. Logical units
// throughout; the same drawing serves the screen, the printer and tests.
class CoverPage
{
public:
    static constexpr int kItemCount = 21;
    static constexpr int kPageWidth = 800;
    static constexpr int kPageHeight = 596;

    // Every item's label, default value and font; rectangles stay empty until LayoutItems.
    CoverPage();

    // The page centred in a scroll area of (max(800, width), max(596, height)).
    void Initialise(int clientWidth, int clientHeight);
    bool IsInitialised() const { return m_initialised; }

    // Places the page and every item for a client of this size; nothing before
    // Initialise.
    void LayoutItems(int width, int height);

    QSize TotalSize() const { return m_total; }
    QRect PageRect() const { return m_page; }

    // The item whose value rectangle holds the point (tested in index order), or
    // -1 when the point is outside the page or on no item.
    int ItemAt(QPoint point) const;

    tagCoverItem& Item(int index) { return m_items[static_cast<size_t>(index)]; }
    const tagCoverItem& Item(int index) const { return m_items[static_cast<size_t>(index)]; }

    // Item i's value text from its defaults again.
    static QString DefaultValue(int index);

    static QFont Font(CoverFont font);

    void DrawCover(QPainter& painter) const;

private:
    void CentrePage();

    std::array<tagCoverItem, kItemCount> m_items;
    QRect m_page;
    QSize m_total;
    bool m_initialised = false;
};
