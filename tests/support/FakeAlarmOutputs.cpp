/*
 * Records the calls of the alarm check in fakes: each show and hide is appended in order, the
 * visible set holds the pop-ups now on screen, and the sound keeps what played, how often it
 * stopped and whether it plays.
 */
#include "FakeAlarmOutputs.h"

void FakeAlarmPopups::ShowAlarm(int FacIndex, int channel, const AlarmPopupTexts& texts)
{
    // onShow runs before the alarm is recorded, so it still sees the state without it.
    if (onShow)
        onShow(FacIndex, channel);
    shown.append({FacIndex, channel, texts});
    visible.insert({FacIndex, channel});
}

void FakeAlarmPopups::HideAlarm(int FacIndex, int channel)
{
    hidden.append({FacIndex, channel});
    visible.remove({FacIndex, channel});
}

bool FakeSound::PlayLooped(const QString& path)
{
    // An unplayable path returns false and leaves played and playing as they were.
    if (unplayable.contains(path))
        return false;
    played.append(path);
    playing = true;
    return true;
}

void FakeSound::PlayBuiltInLooped()
{
    played.append(QStringLiteral("built-in"));
    playing = true;
}

void FakeSound::StopAll()
{
    ++stops;
    playing = false;
}
