/*
 * Keeps one alarm pop-up per station number and channel, made on the first ShowAlarm and shown or
 * hidden through m_layer. Pop-ups are placed from the anchor's bottom-right corner, stand above a
 * visible status bar, avoid other stations' pop-ups and stay off an optional panel. PanelWatch
 * calls ClearThePanel after the panel shows, moves or resizes, and StationDeleted moves each
 * pop-up to its station's new number.
 */
#include "host/monitor/AlarmPopupTable.h"

#include "core/monitor/AlarmPopupPlacement.h"
#include "host/monitor/DlgPopAlarmNew.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

// Tells the table when the panel shows, moves or changes its size, once the
// events of that step are through (the window manager frames and places a
// window in several).
class AlarmPopupTable::PanelWatch : public QObject
{
public:
    explicit PanelWatch(AlarmPopupTable& table)
        : m_table(table)
    {
    }

protected:
    // m_scheduled allows one queued call per burst of events; the zero timer runs it after the
    // pending events. The event is passed on, never consumed.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) && !m_scheduled) {
            m_scheduled = true;
            QTimer::singleShot(0, this, [this] {
                m_scheduled = false;
                m_table.ClearThePanel();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    AlarmPopupTable& m_table;
    bool m_scheduled = false;
};

AlarmPopupTable::AlarmPopupTable(QWidget* anchor)
    : m_anchor(anchor)
{
}

AlarmPopupTable::~AlarmPopupTable() = default;

// A missing entry is created by operator[]. The close handler captures the pop-up, not its key,
// because StationDeleted can change the key. Whether it was already on show is read before Show
// changes that.
void AlarmPopupTable::ShowAlarm(int FacIndex, int channel, const AlarmPopupTexts& texts)
{
    std::unique_ptr<CDlgPopAlarmNew>& popup = m_popups[{FacIndex, channel}];
    if (!popup) {
        popup = std::make_unique<CDlgPopAlarmNew>();
        QObject::connect(popup.get(), &CDlgPopAlarmNew::closedByOperator,
                         [this, p = popup.get()] { ClosedByOperator(p); });
    }
    const bool onShow = m_layer.Wanted(popup.get());
    popup->m_texts = texts;
    popup->UpdateTexts();
    // A pop-up on show stays where it is (the operator may have dragged it
    // there) unless the panel lies over it.
    if (!onShow || !AlarmPopupPlacement::ClearOfPanel(popup->frameGeometry(), PanelFrame()))
        popup->move(PlaceFor(FacIndex, *popup));
    m_layer.Show(popup.get());
}

void AlarmPopupTable::HideAlarm(int FacIndex, int channel)
{
    if (CDlgPopAlarmNew* popup = PopUp(FacIndex, channel))
        m_layer.Hide(popup);
}

CDlgPopAlarmNew* AlarmPopupTable::PopUp(int FacIndex, int channel) const
{
    const auto it = m_popups.find({FacIndex, channel});
    return it == m_popups.end() ? nullptr : it->second.get();
}

// An unknown pop-up is ignored.
void AlarmPopupTable::ClosedByOperator(const CDlgPopAlarmNew* popup) const
{
    // Looked up now: a delete may have moved its station's number since it was made.
    for (const auto& [key, p] : m_popups) {
        if (p.get() == popup) {
            if (onClosedByOperator)
                onClosedByOperator(key.first, key.second);
            return;
        }
    }
}

// Pop-ups whose station number follows to a new one are moved to that key. The others are hidden
// and then destroyed when the old map is replaced.
void AlarmPopupTable::StationDeleted(int FacIndex)
{
    std::map<std::pair<int, int>, std::unique_ptr<CDlgPopAlarmNew>> followed;
    for (auto& [key, popup] : m_popups) {
        if (const std::optional<int> to = StationNumberKeepers::Follow(key.first, FacIndex))
            followed.emplace(std::pair{*to, key.second}, std::move(popup));
        else
            m_layer.Hide(popup.get());
    }
    // The deleted station's pop-ups go with it.
    m_popups = std::move(followed);
}

// Moves the filter from the old panel to the new one; a null panel only stops the watching. The
// watcher is made once and reused, and the pop-ups are moved off the new panel at once.
void AlarmPopupTable::KeepClearOf(QWidget* panel)
{
    if (m_panel)
        m_panel->removeEventFilter(m_panelWatch.get());
    m_panel = panel;
    if (!m_panelWatch)
        m_panelWatch = std::make_unique<PanelWatch>(*this);
    if (panel)
        panel->installEventFilter(m_panelWatch.get());
    ClearThePanel();
}

// The anchor's frame, else the primary screen's available area; with neither, the area is empty
// and the corner is (0, 0).
QPoint AlarmPopupTable::Corner() const
{
    QRect area;
    if (m_anchor)
        area = m_anchor->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    int bottom = area.y() + area.height();
    // Standing on the status bar: the clock and the notes there stay in sight.
    if (const auto* main = qobject_cast<const QMainWindow*>(m_anchor.data())) {
        if (const QStatusBar* bar = main->statusBar(); bar && bar->isVisible())
            bottom = std::min(bottom, bar->mapToGlobal(QPoint(0, 0)).y());
    }
    return QPoint(area.x() + area.width(), bottom);
}

QRect AlarmPopupTable::PanelFrame() const
{
    // An empty rectangle when there is no panel or it is hidden.
    return m_panel && m_panel->isVisible() ? m_panel->frameGeometry() : QRect();
}

// A shown pop-up of the same station whose spot, at this pop-up's size, is clear of the panel
// lends its position. Otherwise the frames of other stations' shown pop-ups go to
// AlarmPopupPlacement::Place as obstacles.
QPoint AlarmPopupTable::PlaceFor(int FacIndex, const CDlgPopAlarmNew& popup) const
{
    AlarmPopupPlacement::Scene scene;
    const QScreen* screen = m_anchor ? m_anchor->screen() : QGuiApplication::primaryScreen();
    if (screen)
        scene.available = screen->availableGeometry();
    scene.corner = Corner();
    scene.panel = PanelFrame();
    for (const auto& [key, other] : m_popups) {
        if (other.get() == &popup || !m_layer.Wanted(other.get()))
            continue;
        if (key.first != FacIndex)
            scene.others.append(other->frameGeometry());
        else if (AlarmPopupPlacement::ClearOfPanel(QRect(other->pos(), popup.frameGeometry().size()), scene.panel))
            return other->pos();
    }
    return AlarmPopupPlacement::Place(scene, popup.frameGeometry().size());
}

// With no visible panel nothing moves. Each wanted pop-up overlapping the panel gets a new place
// and is shown again.
void AlarmPopupTable::ClearThePanel()
{
    const QRect panel = PanelFrame();
    if (panel.isEmpty())
        return;
    for (const auto& [key, popup] : m_popups) {
        if (m_layer.Wanted(popup.get()) && !AlarmPopupPlacement::ClearOfPanel(popup->frameGeometry(), panel)) {
            popup->move(PlaceFor(key.first, *popup));
            m_layer.Show(popup.get());
        }
    }
}
