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
        QObject::connect(popup.get(), &CDlgPopAlarmNew::closedByOperator, [this, FacIndex, channel] {
            if (onClosedByOperator)
                onClosedByOperator(FacIndex, channel);
        });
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
