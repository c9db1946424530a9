#pragma once

#include "core/monitor/AlarmOutputs.h"
#include "core/registry/StationNumberKeepers.h"
#include "ui/NoticeLayer.h"

#include <QPoint>
#include <QPointer>
#include <QRect>

#include <functional>
#include <map>
#include <memory>
#include <utility>

class CDlgPopAlarmNew;
class QWidget;

// The alarm pop-ups of the program, one per (station, channel), for any
// station number. A pop-up is made at its channel's first alarm and then
// only shown and hidden; all of them go when the table goes. Closing one with
// its "X" is reported with its station and channel. They keep clear of the
// windows the operator works in (NoticeLayer). They follow their stations
// through a delete: the deleted station's go, the later ones' move down.
// Shown, a pop-up goes to the main window's lower-right corner, above its
// status bar, or where the monitoring panel and the pop-ups of other stations
// leave room nearest to it (AlarmPopupPlacement); the channels of one station
// share a place. The panel never lies over one: shown or moved there, it
// sends the pop-ups beneath it elsewhere, and a new reading brings a pop-up
// out from under it.
class AlarmPopupTable : public AlarmPopups, public StationNumberKeeper
{
public:
    explicit AlarmPopupTable(QWidget* anchor);
    ~AlarmPopupTable() override;

    void ShowAlarm(int FacIndex, int channel, const AlarmPopupTexts& texts) override;
    void HideAlarm(int FacIndex, int channel) override;

    // The monitoring panel, which the pop-ups keep clear of while it shows.
    void KeepClearOf(QWidget* panel);

    // The pop-up of the channel; null before its first alarm.
    CDlgPopAlarmNew* PopUp(int FacIndex, int channel) const;
    int Count() const { return int(m_popups.size()); }
    const NoticeLayer& Layer() const { return m_layer; }

    std::function<void(int FacIndex, int channel)> onClosedByOperator;

    // --- StationNumberKeeper
    void StationDeleted(int FacIndex) override;

private:
    // The operator closed the pop-up: reported under the key it has now.
    void ClosedByOperator(const CDlgPopAlarmNew* popup) const;

    class PanelWatch;

    // Where the lower-right corner of a pop-up goes when nothing lies there.
    QPoint Corner() const;
    QRect PanelFrame() const;
    // Where a pop-up of the station goes: beside its channels already on
    // show, or at the free place nearest the corner.
    QPoint PlaceFor(int FacIndex, const CDlgPopAlarmNew& popup) const;
    // Moves the pop-ups the panel lies over (a station's channels join the
    // first of them that moved) and brings them to the front.
    void ClearThePanel();

    QPointer<QWidget> m_anchor;
    QPointer<QWidget> m_panel;
    std::unique_ptr<PanelWatch> m_panelWatch;
    NoticeLayer m_layer;
    std::map<std::pair<int, int>, std::unique_ptr<CDlgPopAlarmNew>> m_popups;
};
