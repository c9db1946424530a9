#include "core/registry/FrameStatus.h"

#include "core/common/ResStrings.h"
#include "core/registry/RegistryIds.h"

FrameStatus::FrameStatus(QObject* parent) : QObject(parent) {}

void FrameStatus::SetStatusText(const QString& text)
{
    m_strStatus = text;
    emit statusTextChanged(text);
}

void FrameStatus::SetStoreStatus(const QString& text)
{
    if (text == m_storeStatus)
        return;
    m_storeStatus = text;
    emit storeStatusChanged(text);
}

void FrameStatus::SetStationStatusText(const QString& text, int FacIndex)
{
    if (IsCurrent(FacIndex))
        SetStatusText(text);
}

void FrameStatus::ShowTrayBalloon(const QString& text)
{
    if (!m_bShowPrompt)
        return;
    emit trayBalloonRequested(LoadResString(RegistryIds::kStrTip).left(63), text.left(255));
}
