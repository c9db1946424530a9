#pragma once

#include "host/realtime/ControlWrappers.h"

#include <QRect>
#include <QString>

#include <array>

class CModelPanel;
class QScrollBar;
class QWidget;
struct CEleProInfo;

// The element panels of the real-time page, one per channel whose element has
// a display kind: a wind direction meter takes its speed read-out in, and the
// meters that do not fit beside each other scroll sideways under a bar.
class ChannelPanels
{
public:
    // page: where the panels go; scroll: the page's bar that scrolls them.
    ChannelPanels(QWidget* page, QScrollBar* scroll, const ControlFactory& factory);
    ~ChannelPanels();
    ChannelPanels(const ChannelPanels&) = delete;
    ChannelPanels& operator=(const ChannelPanels&) = delete;

    CModelPanel* Panel(int slot) const { return m_panels[static_cast<size_t>(slot)]; }
    bool Any() const;

    void Destroy();
    // Takes the channel's (1 … 16) panel down.
    void Remove(int channel);
    // A new, hidden panel of the element's display kind for the channel; false
    // for an element that is not displayed.
    bool Create(int code, int channel, const CEleProInfo& element, const QString& name);
    void PairWind();
    // Lays the panels out from the box's bottom-left corner and shows them
    // (arrow: the width of the bar's arrows); returns where the chart's row goes.
    int Layout(const QRect& box, int arrow);
    void ResetScroll() { m_scrollPos = 0; }
    void OnHScroll(int position);
    // Shows the values of a record (portable: channels 8 and 9 as latitude and longitude).
    void Feed(const double values[16], bool portable);

private:
    QWidget* m_page;
    QScrollBar* m_scroll;
    ControlFactory m_factory;
    std::array<CModelPanel*, 16> m_panels{};
    int m_scrollPos = 0;
};
