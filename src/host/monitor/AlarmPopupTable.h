#pragma once

#include "core/monitor/AlarmOutputs.h"
#include "core/registry/StationNumberKeepers.h"
#include "ui/NoticeLayer.h"

#include <QPointer>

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
class AlarmPopupTable : public AlarmPopups, public StationNumberKeeper
{
public:
    explicit AlarmPopupTable(QWidget* anchor);
    ~AlarmPopupTable() override;

    void ShowAlarm(int FacIndex, int channel, const AlarmPopupTexts& texts) override;
    void HideAlarm(int FacIndex, int channel) override;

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

    QPointer<QWidget> m_anchor;
    NoticeLayer m_layer;
    std::map<std::pair<int, int>, std::unique_ptr<CDlgPopAlarmNew>> m_popups;
};
