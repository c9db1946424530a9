/*
 * Keeps a copy of the current station and the frame's status texts, and turns each change into a
 * signal for the window. SetStationStatusText passes text on only when its station number matches
 * the copied record's FacIndex. The store and fallback setters emit only on a real change, while
 * SetStatusText emits every time.
 */
#include "core/registry/FrameStatus.h"

#include "core/common/ResStrings.h"
#include "core/registry/RegistryIds.h"
#include "core/registry/StationRecord.h"

FrameStatus::FrameStatus(QObject* parent)
    : QObject(parent), m_curStation(std::make_unique<CStationRecord>())
{
}

FrameStatus::~FrameStatus() = default;

void FrameStatus::SetCurStation(const CStationRecord& station)
{
    *m_curStation = station;
}

bool FrameStatus::IsCurrent(int FacIndex) const
{
    return m_curStation->FacIndex == FacIndex;
}

void FrameStatus::SetStatusText(const QString& text)
{
    m_strStatus = text;
    emit statusTextChanged(text);
}

void FrameStatus::SetStoreStatus(const QString& text)
{
    // Repeating the current store text sends no signal.
    if (text == m_storeStatus)
        return;
    m_storeStatus = text;
    emit storeStatusChanged(text);
}

void FrameStatus::SetFallbackStatus(const QString& text, const QString& detail)
{
    // A change in either part counts, but the signal carries only the short text; listeners read
    // the detail through FallbackDetail.
    if (text == m_fallbackStatus && detail == m_fallbackDetail)
        return;
    m_fallbackStatus = text;
    m_fallbackDetail = detail;
    emit fallbackStatusChanged(text);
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
    // Nothing is emitted while prompts are off; title and text are cut to 63 and 255 characters.
    emit trayBalloonRequested(LoadResString(RegistryIds::kStrTip).left(63), text.left(255));
}
