#pragma once

#include "core/monitor/AlarmCheck.h"

#include <QString>
#include <QStringList>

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

// Sends alarm texts as short messages. A newer message of the same station
// and number takes the place of one not yet sent only carrying its alarm
// lines too. GUI thread.
class AlarmSmsSender
{
public:
    virtual ~AlarmSmsSender() = default;
    // The numbers that alarm messages go to now; none while alerts are off or
    // nothing can send them.
    virtual QStringList Recipients() const = 0;
    // Queues the message; false when it cannot go at all.
    virtual bool SendAlarmSms(const AlarmMessage& message) = 0;
};
