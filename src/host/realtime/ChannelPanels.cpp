/*
 * Keeps up to sixteen element panels of the real-time page, one slot per channel, with slot index
 * equal to channel minus one. Create makes a hidden panel on the page. PairWind then folds wind
 * speed read-outs into their direction meters. Layout gets positions from PanelPlan, sets up the
 * shared scroll bar and shows every panel. OnHScroll shifts the meters as the bar moves, and Feed
 * writes each record's values into them. The slots hold raw pointers that this class deletes in
 * Destroy, Remove, PairWind and through the destructor.
 */
#include "host/realtime/ChannelPanels.h"

#include "host/realtime/ModelPanels.h"
#include "core/common/CommonHelpers.h"
#include "core/common/ResStrings.h"
#include "core/monitor/IntakeText.h"
#include "core/realtime/PanelPlan.h"
#include "core/realtime/RealtimeIds.h"
#include "core/realtime/RealtimeTexts.h"
#include "core/registry/EleProInfo.h"

#include <QScrollBar>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>

using namespace RealtimeIds;

ChannelPanels::ChannelPanels(QWidget* page, QScrollBar* scroll, const ControlFactory& factory)
    : m_page(page), m_scroll(scroll), m_factory(factory)
{
}

ChannelPanels::~ChannelPanels()
{
    // Any panel still held is deleted with the object.
    Destroy();
}

bool ChannelPanels::Any() const
{
    // True as soon as one slot holds a panel; the page's layout uses it to choose between the
    // panel layout and a chart-only layout.
    return std::any_of(m_panels.begin(), m_panels.end(), [](CModelPanel* p) { return p != nullptr; });
}

void ChannelPanels::Destroy()
{
    // The slot is taken by reference so that it is nulled after the delete; Any, Feed and Layout
    // then see an empty slot and never a dangling pointer.
    for (CModelPanel*& panel : m_panels) {
        delete panel;
        panel = nullptr;
    }
}

void ChannelPanels::Remove(int channel)
{
    // Precondition: channel is 1 … 16, giving slot 0 … 15; nothing here checks the range. Deleting
    // an empty slot does nothing.
    CModelPanel*& slot = m_panels[static_cast<size_t>(channel - 1)];
    delete slot;
    slot = nullptr;
}

bool ChannelPanels::Create(int code, int channel, const CEleProInfo& element, const QString& name)
{
    // Same channel precondition as Remove. The slot is overwritten without a delete, so the old
    // panel must be removed first, which CreateChannelPanel does.
    CModelPanel*& slot = m_panels[static_cast<size_t>(channel - 1)];
    // A new panel of the element's display kind, on the page, for this channel.
    const auto make = [&](auto* panel) {
        panel->code = code;
        panel->channel = channel;
        slot = panel;
        return panel;
    };
    switch (PanelPlan::KindOfDisplay(element.wndtype)) {
    case PanelPlan::PanelKind::ReadOut: {
        auto* panel = make(new CModelSimple(m_page, m_factory));
        panel->SetTitle(name);
        panel->SetUnit(element.unit);
        panel->SetPrecision(element.dots);
        // A read-out shows the no-value text until the first Feed.
        panel->SetValue(kNoValueText, 0.0);
        break;
    }
    case PanelPlan::PanelKind::ScaleMeter: {
        auto* panel = make(new CModelMarkValue(m_page, m_factory));
        panel->SetTitle(name);
        panel->SetUnit(element.unit);
        panel->SetPrecision(element.dots);
        panel->SetRange(element.min, element.max);
        panel->SetColorType(element.colorType);
        break;
    }
    case PanelPlan::PanelKind::WindMeter: {
        // Only the direction side is set up here; the speed side is filled in by PairWind.
        auto* panel = make(new CModelWinDir(m_page, m_factory));
        panel->SetDirTitle(name);
        panel->SetDirUnit(element.unit);
        panel->SetDirPrecision(element.dots);
        break;
    }
    case PanelPlan::PanelKind::None:
        // No panel is made, and the slot stays as the caller left it.
        return false;
    }
    // Panels stay hidden until Layout has placed them.
    slot->hide();
    return true;
}

void ChannelPanels::PairWind()
{
    // The occupied slots are copied into plain cells, so the pairing rule in PanelPlan works
    // without widgets.
    PanelPlan::Slots cells;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (CModelPanel* panel = m_panels[i]) {
            cells[i].kind = panel->Kind();
            cells[i].code = panel->code;
            cells[i].channel = panel->channel;
            // A meter that is already paired reports its speed channel to the plan.
            if (auto* wind = qobject_cast<CModelWinDir*>(panel))
                cells[i].speedChannel = wind->speedChannel;
        }
    }
    // Each pair moves the read-out's channel, title, unit and decimals onto the meter's speed side
    // and then deletes the read-out, so that channel then appears only on the meter and Feed fills
    // its speed from speedChannel.
    for (const PanelPlan::WindPair& pair : PanelPlan::PairWindPanels(cells)) {
        auto* readOut = static_cast<CModelSimple*>(m_panels[static_cast<size_t>(pair.readOutSlot)]);
        auto* meter = static_cast<CModelWinDir*>(m_panels[static_cast<size_t>(pair.meterSlot)]);
        meter->speedChannel = readOut->channel;
        meter->SetSpeedTitle(readOut->title);
        meter->SetSpeedUnit(readOut->unit);
        meter->SetSpeedPrecision(readOut->decimals);
        delete readOut;
        m_panels[static_cast<size_t>(pair.readOutSlot)] = nullptr;
    }
}

int ChannelPanels::Layout(const QRect& box, int arrow)
{
    PanelPlan::Slots cells;
    // Sizes are indexed like the slots, and empty slots keep a zero size.
    std::array<QSize, 16> sizes{};
    for (size_t i = 0; i < cells.size(); ++i) {
        if (CModelPanel* panel = m_panels[i]) {
            cells[i].kind = panel->Kind();
            sizes[i] = panel->size();
        }
    }
    // The plan starts at the box's left edge just under it; bottom()+1 is needed because
    // QRect::bottom is inclusive.
    const PanelPlan::Layout layout = PanelPlan::LayoutPanels(cells, sizes, box.left(), box.bottom() + 1,
                                                             m_scroll->width(), m_scroll->sizeHint().height(), arrow);
    // Positions from the plan are unscrolled, so the tracked position starts again at 0.
    m_scrollPos = 0;
    {
        // Signals are blocked so that setRange and setValue do not reach OnHScroll and shift
        // panels that are about to be moved anyway.
        const QSignalBlocker block(m_scroll);
        if (layout.scrollVisible) {
            m_scroll->setRange(0, layout.scrollMax);
            m_scroll->setValue(0);
            m_scroll->setGeometry(layout.scrollBar);
            m_scroll->show();
        } else {
            m_scroll->hide();
        }
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        if (CModelPanel* panel = m_panels[i]) {
            panel->move(layout.panels[i].topLeft());
            panel->show();
        }
    }
    // The caller lays out the chart's row from this y.
    return layout.chartTop;
}

void ChannelPanels::OnHScroll(int position)
{
    // dx is old minus new; for example, moving the bar from 0 to 3 gives dx = -3, and the meters
    // move 3 pixels left.
    const int dx = m_scrollPos - position;
    m_scrollPos = position;
    if (dx == 0)
        return;
    for (CModelPanel* panel : m_panels) {
        // Read-outs keep their place; only the other panels scroll.
        if (panel && panel->Kind() != PanelPlan::PanelKind::ReadOut)
            panel->move(panel->x() + dx, panel->y());
    }
}

void ChannelPanels::Feed(const double values[16], bool portable)
{
    // A missing value gets the "missed" text; any other value gets an empty text.
    const auto textOf = [](double v) {
        return IsMissingValue(v) ? LoadResString(kStrMissed) : QString();
    };
    for (CModelPanel* panel : m_panels) {
        if (!panel)
            continue;
        const int channel = panel->channel;
        // A panel whose channel lies outside 1 … 16 is skipped rather than reading past the array.
        if (channel < 1 || channel > 16)
            continue;
        const double v = values[channel - 1];
        if (auto* wind = qobject_cast<CModelWinDir*>(panel)) {
            wind->SetDirValue(textOf(v), v);
            // The speed side is updated only when speedChannel lies in 1 … 16.
            if (wind->speedChannel >= 1 && wind->speedChannel <= 16) {
                const double speed = values[wind->speedChannel - 1];
                wind->SetSpeedValue(textOf(speed), speed);
            }
        } else if (auto* mark = qobject_cast<CModelMarkValue*>(panel)) {
            mark->SetValue(textOf(v), v);
        } else if (auto* simple = qobject_cast<CModelSimple*>(panel)) {
            QString text = textOf(v);
            // For example, a portable record with a valid value on channel 8 shows it as degrees,
            // minutes and seconds instead of an empty text.
            if (portable && text.isEmpty() && (channel == 8 || channel == 9))
                text = RealtimeTexts::DegreesMinutesSeconds(channel, v);
            simple->SetValue(text, v);
        }
    }
}
