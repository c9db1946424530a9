/*
 * Places the real-time page's panels over the 16 slots: scale and wind meters in one row, then
 * read-outs in a grid beneath it, then the scroll bar and chart top from the heights found.
 * PairWindPanels empties the slot of each read-out it joins to a meter; when it runs before
 * LayoutPanels, that read-out gets no place of its own. Slots of kind None keep an empty
 * rectangle.
 */
#include "core/realtime/PanelPlan.h"

#include <algorithm>

namespace PanelPlan {

namespace {

constexpr int kGap = 2;
constexpr int kTopMargin = 15;
constexpr int kRowGap = 5;
constexpr int kPerRow = 8;
constexpr int kGridBelowLarge = 30;
constexpr int kChartBelow = 55;

bool IsLarge(PanelKind kind)
{
    return kind == PanelKind::ScaleMeter || kind == PanelKind::WindMeter;
}

} // namespace

PanelKind KindOfDisplay(int wndtype)
{
    switch (wndtype) {
    case 1: return PanelKind::ReadOut;
    case 2: return PanelKind::ScaleMeter;
    case 3: return PanelKind::WindMeter;
    default: return PanelKind::None;
    }
}

QList<WindPair> PairWindPanels(Slots& cells)
{
    QList<WindPair> pairs;
    // 108 pairs with 109 and 143 with 144; any other code pairs with nothing.
    const auto directionOf = [](int speedCode) { return speedCode == 108 ? 109 : speedCode == 143 ? 144 : 0; };
    for (int r = 0; r < static_cast<int>(cells.size()); ++r) {
        PanelSlot& readOut = cells[r];
        const int direction = readOut.kind == PanelKind::ReadOut ? directionOf(readOut.code) : 0;
        if (direction == 0)
            continue;
        for (int m = 0; m < static_cast<int>(cells.size()); ++m) {
            PanelSlot& meter = cells[m];
            // A meter that already has a speed is skipped, so two speeds of one kind go to two
            // meters.
            if (meter.kind != PanelKind::WindMeter || meter.code != direction || meter.speedChannel > 0)
                continue;
            meter.speedChannel = readOut.channel;
            readOut = PanelSlot{};
            pairs.append({r, m});
            break;
        }
    }
    return pairs;
}

Layout LayoutPanels(const Slots& cells, const std::array<QSize, 16>& sizes, int left, int bottom,
                    int scrollBarWidth, int scrollBarHeight, int arrowWidth)
{
    Layout out;
    const int top = bottom + kTopMargin;

    // The row of large panels.
    int x = left;
    int rightEnd = left;
    bool anyLarge = false;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (!IsLarge(cells[i].kind))
            continue;
        // Large panels sit side by side with no wrapping; rightEnd ends past the last panel's gap.
        out.panels[i] = QRect(QPoint(x, top), sizes[i]);
        out.largeRowHeight = std::max(out.largeRowHeight, sizes[i].height());
        x += sizes[i].width() + kGap;
        rightEnd = x;
        anyLarge = true;
    }

    // The grid of read-outs, below the large row.
    int gridX = left;
    // Read-outs are first placed from `top`, then moved down once the large row's height is known.
    int rowTop = top;
    int rowBottom = top;
    int inRow = 0;
    int gridBottom = top;
    bool anyReadOut = false;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].kind != PanelKind::ReadOut)
            continue;
        // A row ends after kPerRow read-outs or where the next would run past
        // the page's width: a narrow window never hides a read-out.
        if (inRow == kPerRow || (inRow > 0 && gridX + sizes[i].width() > left + scrollBarWidth)) {
            // e.g. with 9 read-outs, the ninth starts a new row kRowGap below the lowest bottom of
            // the first row.
            rowTop = rowBottom + kRowGap;
            gridX = left;
            inRow = 0;
        }
        out.panels[i] = QRect(QPoint(gridX, rowTop), sizes[i]);
        gridX += sizes[i].width() + kGap;
        rowBottom = std::max(rowBottom, rowTop + sizes[i].height());
        gridBottom = std::max(gridBottom, rowBottom);
        ++inRow;
        anyReadOut = true;
    }
    // Measured from top to the lowest read-out; 0 when there is none.
    out.gridHeight = anyReadOut ? gridBottom - top : 0;
    // e.g. a large row 100 high puts the read-outs 130 below top, and 30 below top when there is
    // no large panel.
    const int shift = out.largeRowHeight + kGridBelowLarge;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].kind == PanelKind::ReadOut)
            out.panels[i].translate(0, shift);
    }

    // The bar shows only when large panels reach its width. scrollMax is the overrun plus two
    // arrows: e.g. rightEnd 900, width 800 and arrow 16 give 132.
    if (anyLarge && rightEnd >= scrollBarWidth) {
        out.scrollVisible = true;
        out.scrollMax = std::max(0, 2 * arrowWidth + rightEnd - scrollBarWidth);
        // Placed just below the large row, in the gap before the read-outs.
        out.scrollBar = QRect(left, top + out.largeRowHeight + kRowGap, scrollBarWidth, scrollBarHeight);
    }
    // The chart sits kChartBelow below the box, plus both heights; the gap between the two rows is
    // not added.
    out.chartTop = bottom + kChartBelow + out.gridHeight + out.largeRowHeight;
    return out;
}

} // namespace PanelPlan
