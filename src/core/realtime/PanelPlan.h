#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include <array>

// Where the element panels of the real-time page go: which read-outs join a
// round wind meter as its speed, and the places of the panels, the scroll bar
// and the chart area. Pure geometry, in the page's coordinates.
namespace PanelPlan {

enum class PanelKind { None, ReadOut, ScaleMeter, WindMeter };

struct PanelSlot
{
    PanelKind kind = PanelKind::None;
    int code = 100;
    int channel = -1;      // 1 … 16 (the direction channel of a wind meter)
    int speedChannel = -1; // wind meters: the channel of the speed, once paired
};

using Slots = std::array<PanelSlot, 16>;

struct WindPair
{
    int readOutSlot;
    int meterSlot;
};

// The display kind of an element (1 read-out, 2 scale meter, 3 wind meter).
PanelKind KindOfDisplay(int wndtype);

// Every read-out of a wind speed (108, 143) joins the first wind meter of the
// matching direction (109, 144) that has no speed yet; its slot is emptied.
// Returns the pairs in the order they were made.
QList<WindPair> PairWindPanels(Slots& cells);

struct Layout
{
    std::array<QRect, 16> panels;   // empty where the slot holds no panel
    int largeRowHeight = 0;
    int gridHeight = 0;
    bool scrollVisible = false;
    QRect scrollBar;                // where it goes when visible
    int scrollMax = 0;              // range 0 … scrollMax
    int chartTop = 0;               // top of the chart area
};

// left, bottom: the update-time box's left edge and bottom; sizes: each
// slot's panel size; scrollBarWidth/Height: the scroll bar's size (its width
// is the page's width for panels, which the read-outs' rows keep within);
// arrowWidth: a scroll arrow's width.
Layout LayoutPanels(const Slots& cells, const std::array<QSize, 16>& sizes, int left, int bottom,
                    int scrollBarWidth, int scrollBarHeight, int arrowWidth);

} // namespace PanelPlan
