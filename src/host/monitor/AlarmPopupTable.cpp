#include "host/monitor/AlarmPopupTable.h"

#include "host/monitor/DlgPopAlarmNew.h"

AlarmPopupTable::AlarmPopupTable(QWidget* anchor)
    : m_anchor(anchor)
{
}

AlarmPopupTable::~AlarmPopupTable() = default;

void AlarmPopupTable::ShowAlarm(int FacIndex, int channel, const AlarmPopupTexts& texts)
{
    std::unique_ptr<CDlgPopAlarmNew>& popup = m_popups[{FacIndex, channel}];
    if (!popup) {
        popup = std::make_unique<CDlgPopAlarmNew>(m_anchor.data());
        QObject::connect(popup.get(), &CDlgPopAlarmNew::closedByOperator,
                         [this, p = popup.get()] { ClosedByOperator(p); });
    }
    popup->m_texts = texts;
    popup->UpdateTexts();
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
