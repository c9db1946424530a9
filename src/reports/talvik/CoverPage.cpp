/*
 * Builds the cover's 21 items from a fixed table of labels, default values, fonts and edge lists,
 * then places and draws them. Initialise sizes the scroll area and centres the 800 x 596 page in
 * it. LayoutItems must follow before any item has a rectangle; it rebuilds every rectangle from
 * the table, shifted by the page's top-left corner. ItemAt hit-tests the value rectangles for
 * clicks, and DrawCover paints with the same rectangles, so what is drawn and what a click finds
 * stand in the same places.
 */
#include "reports/talvik/CoverPage.h"

#include "reports/common/ReportFonts.h"

#include <QFont>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// One row of the table. The rectangles are edge lists in page units, not yet shifted onto the
// scroll area.
struct ItemSpec
{
    const char16_t* label;
    const char16_t* value;
    CoverFont font;
    int labelRect[4];    // left, top, right, bottom; all zero for no label
    int valueRect[4];
};

// The form's items; positions relative to the page's top-left corner.
constexpr ItemSpec kItems[CoverPage::kItemCount] = {
    {u"", u"气表--1", CoverFont::Point12, {0, 0, 0, 0}, {0, 0, 113, 23}},
    {u"", u"区站号 00001", CoverFont::Point12, {0, 0, 0, 0}, {0, 23, 113, 46}},
    {u"", u"档案号", CoverFont::Point12, {0, 0, 0, 0}, {0, 46, 113, 69}},
    {u"", u"地　面　气　象　记　录　月　报　表", CoverFont::Pixel32, {0, 0, 0, 0}, {0, 74, 800, 134}},
    {u"", u"2014 年 8 月", CoverFont::Pixel16, {0, 0, 0, 0}, {0, 139, 800, 154}},
    {u"台(站)名  ", u"", CoverFont::Point12, {177, 164, 257, 180}, {257, 164, 622, 180}},
    {u"省(市、自治区)  ", u"", CoverFont::Point12, {177, 190, 305, 206}, {305, 190, 622, 206}},
    {u"地   址  ", u"", CoverFont::Point12, {177, 216, 249, 232}, {249, 216, 622, 232}},
    {u"北   纬  ", u"", CoverFont::Point12, {177, 242, 249, 258}, {249, 242, 379, 258}},
    {u"东   经  ", u"", CoverFont::Point12, {399, 242, 471, 258}, {471, 242, 621, 258}},
    {u"观测场海拔高度  ", u"98.0", CoverFont::Point12, {177, 268, 305, 284}, {305, 268, 555, 284}},
    {u"气压表感应部分海拔高度  ", u"79.0", CoverFont::Point12, {177, 294, 369, 310}, {369, 294, 555, 310}},
    {u"风速感应器距地(平台)高度  ", u"15.7", CoverFont::Point12, {177, 320, 385, 336}, {385, 320, 555, 336}},
    {u"观测平台距地高度  ", u"0.0", CoverFont::Point12, {177, 346, 321, 362}, {321, 346, 555, 362}},
    {u"台 (站) 长 ", u"", CoverFont::Point12, {142, 412, 230, 428}, {230, 412, 380, 428}},
    {u"输  入  员 ", u"", CoverFont::Point12, {142, 438, 230, 454}, {230, 438, 380, 454}},
    {u"打  印  员 ", u"", CoverFont::Point12, {142, 464, 230, 480}, {230, 464, 380, 480}},
    {u"预  审  员 ", u"", CoverFont::Point12, {142, 490, 230, 506}, {230, 490, 380, 506}},
    {u"校  对  员 ", u"", CoverFont::Point12, {420, 438, 508, 454}, {508, 438, 658, 454}},
    {u"审  核  员 ", u"", CoverFont::Point12, {420, 474, 508, 490}, {508, 474, 658, 490}},
    {u"", u"中　国　气　象　局", CoverFont::Pixel32, {0, 0, 0, 0}, {0, 536, 800, 596}},
};

// Turns left, top, right, bottom into a QRect whose width is right minus left, then shifts it. For
// example, {177, 164, 257, 180} with offset (10, 20) becomes QRect(187, 184, 80, 16). All-zero
// edges give an empty QRect, which contains no point.
QRect FromEdges(const int edges[4], QPoint offset)
{
    if (edges[0] == 0 && edges[1] == 0 && edges[2] == 0 && edges[3] == 0)
        return {};
    return QRect(edges[0], edges[1], edges[2] - edges[0], edges[3] - edges[1]).translated(offset);
}

// The edges of a rectangle as the page's drawing uses them: right and bottom
// are the first units outside it.
int RightEdge(const QRect& r) { return r.left() + r.width(); }
int BottomEdge(const QRect& r) { return r.top() + r.height(); }

} // namespace

// Only the texts and fonts are copied; the rectangles stay empty, so ItemAt finds nothing until
// LayoutItems runs.
CoverPage::CoverPage()
{
    for (int i = 0; i < kItemCount; ++i) {
        tagCoverItem& item = Item(i);
        item.label = QString::fromUtf16(kItems[i].label);
        item.value = QString::fromUtf16(kItems[i].value);
        item.font = kItems[i].font;
    }
}

QString CoverPage::DefaultValue(int index)
{
    // Indices outside 0 ... 20 give an empty string.
    if (index < 0 || index >= kItemCount)
        return {};
    return QString::fromUtf16(kItems[index].value);
}

QFont CoverPage::Font(CoverFont font)
{
    switch (font) {
    case CoverFont::Point12: return reports::SongFont(reports::PointsToPixels(120));
    case CoverFont::Pixel32: return reports::SongFont(32);
    case CoverFont::Pixel16: return reports::SongFont(16);
    }
    // Reached only for a value outside the enum; it falls back to the 16-unit face.
    return reports::SongFont(16);
}

void CoverPage::Initialise(int clientWidth, int clientHeight)
{
    m_page = QRect(0, 0, kPageWidth, kPageHeight);
    m_initialised = true;
    // Never smaller than the page. A 1000 x 500 client gives 1000 x 596, and CentrePage then puts
    // the page at (100, 0).
    m_total = QSize(std::max(kPageWidth, clientWidth), std::max(kPageHeight, clientHeight));
    CentrePage();
}

void CoverPage::CentrePage()
{
    // Integer halves of the spare room; an odd spare unit goes to the right or the bottom.
    m_page = QRect((m_total.width() - kPageWidth) / 2, (m_total.height() - kPageHeight) / 2,
                   kPageWidth, kPageHeight);
}

void CoverPage::LayoutItems(int width, int height)
{
    if (!m_initialised)
        return;
    // m_page is always 800 x 596 here, so this is the same max rule Initialise uses.
    m_total = QSize(std::max(m_page.width(), width), std::max(m_page.height(), height));
    CentrePage();
    const QPoint offset = m_page.topLeft();
    for (int i = 0; i < kItemCount; ++i) {
        // Rebuilt from the table each time rather than moved, so repeated layouts never accumulate
        // offsets.
        Item(i).labelRect = FromEdges(kItems[i].labelRect, offset);
        Item(i).valueRect = FromEdges(kItems[i].valueRect, offset);
    }
}

int CoverPage::ItemAt(QPoint point) const
{
    // Before Initialise m_page is empty, so every point gives -1. Labels are never hit, only value
    // rectangles.
    if (!m_page.contains(point))
        return -1;
    for (int i = 0; i < kItemCount; ++i) {
        if (Item(i).valueRect.contains(point))
            return i;
    }
    return -1;
}

void CoverPage::DrawCover(QPainter& painter) const
{
    using reports::DrawCellText;
    // Saved and restored so that the caller's pen, brush and font are the same afterwards.
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(QPen(Qt::black, 1));

    // The box of the three rows at the top left, with a line under the first two.
    const QRect& first = Item(0).valueRect;
    const QRect& third = Item(2).valueRect;
    painter.setFont(Font(Item(0).font));
    // Spans from item 0's top-left to item 2's last inside unit, shrunk by one more. With the page
    // at the origin the rectangle passed is 112 x 68 from (0, 0), so the 1-unit pen's right and
    // bottom strokes fall on units 112 and 68, the last ones inside the rows.
    painter.drawRect(QRect(first.topLeft(), QPoint(RightEdge(third) - 1, BottomEdge(third) - 1))
                         .adjusted(0, 0, -1, -1));
    for (int i = 0; i < 3; ++i) {
        const QRect& r = Item(i).valueRect;
        // Shifted 3 units right so that the text does not touch the frame.
        DrawCellText(painter, r.translated(3, 0), Qt::AlignLeft | Qt::AlignVCenter, Item(i).value);
        if (i < 2)
            painter.drawLine(QPoint(first.left(), BottomEdge(r)), QPoint(RightEdge(third) - 1, BottomEdge(r)));
    }

    // The title and the month line are centred across the full page width.
    for (int i : {3, 4}) {
        painter.setFont(Font(Item(i).font));
        DrawCellText(painter, Item(i).valueRect, Qt::AlignHCenter | Qt::AlignVCenter, Item(i).value);
    }

    // The particulars: a label, the value centred over its blank to fill in.
    for (int i = 5; i <= 19; ++i) {
        const tagCoverItem& item = Item(i);
        painter.setFont(Font(item.font));
        // Only the label's top-left is used; a 1000-unit-wide box with the value's height lets the
        // label run past its own rectangle without being clipped.
        DrawCellText(painter, QRect(item.labelRect.topLeft(), QSize(1000, item.valueRect.height())),
                     Qt::AlignLeft | Qt::AlignTop, item.label);
        DrawCellText(painter, item.valueRect, Qt::AlignHCenter | Qt::AlignVCenter, item.value);
        // The underline lies on the first unit below the value's rectangle and spans its full
        // width.
        const int y = BottomEdge(item.valueRect);
        painter.drawLine(QPoint(item.valueRect.left(), y), QPoint(RightEdge(item.valueRect) - 1, y));
    }

    painter.setFont(Font(Item(20).font));
    DrawCellText(painter, Item(20).valueRect, Qt::AlignHCenter | Qt::AlignVCenter, Item(20).value);
    painter.restore();
}
