#pragma once

#include "core/monitor/AlarmCheck.h"

#include <QString>

// Where the alarm check shows its pop-ups: one per (station, channel), made on
// its first alarm, then only shown and hidden. The windows implement it; tests
// record. GUI thread.
class AlarmPopups
{
public:
    virtual ~AlarmPopups() = default;
    // Fills the channel's pop-up, refreshes its texts and shows it.
    virtual void ShowAlarm(int FacIndex, int channel, const AlarmPopupTexts& texts) = 0;
    // Hides the channel's pop-up when it exists.
    virtual void HideAlarm(int FacIndex, int channel) = 0;
};

// The alarm sound. GUI thread.
class SoundService
{
public:
    virtual ~SoundService() = default;
    // Plays the wave file in a loop, replacing what plays; false when it cannot.
    virtual bool PlayLooped(const QString& path) = 0;
    // Whether there is an audio output to play on at all.
    virtual bool HasAudioOutput() const { return true; }
    // Plays the program's own alarm sound in a loop, replacing what plays.
    virtual void PlayBuiltInLooped() = 0;
    // Stops every sound of the program.
    virtual void StopAll() = 0;
};

// Sends the alarm text of a record of station FacIndex as a short message; a
// newer text of a station may take the place of one not yet sent. GUI thread.
class AlarmSmsSender
{
public:
    virtual ~AlarmSmsSender() = default;
    virtual bool SendAlarmSms(int FacIndex, const QString& text) = 0;
};
