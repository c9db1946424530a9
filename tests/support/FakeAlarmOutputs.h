#pragma once

#include "core/monitor/AlarmOutputs.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// Pop-ups, sound and short messages of the alarm check, recorded.
class FakeAlarmPopups : public AlarmPopups
{
public:
    struct Shown
    {
        int FacIndex;
        int channel;
        AlarmPopupTexts texts;
    };

    void ShowAlarm(int FacIndex, int channel, const AlarmPopupTexts& texts) override;
    void HideAlarm(int FacIndex, int channel) override;
    bool IsVisible(int FacIndex, int channel) const { return visible.contains({FacIndex, channel}); }

    QList<Shown> shown;
    QList<std::pair<int, int>> hidden;
    QSet<std::pair<int, int>> visible;
    // Called at every ShowAlarm, before it is recorded.
    std::function<void(int, int)> onShow;
};

class FakeSound : public SoundService
{
public:
    bool PlayLooped(const QString& path) override;
    void PlayBuiltInLooped() override;
    void StopAll() override;
    bool HasAudioOutput() const override { return audio; }

    // What played, in order: a path, or "built-in".
    QStringList played;
    int stops = 0;
    bool playing = false;
    // Paths that "cannot be played".
    QStringList unplayable;
    // False: a machine without an audio output.
    bool audio = true;
};

// Takes every message for the numbers it is given.
class FakeSms : public AlarmSmsSender
{
public:
    QStringList Recipients() const override { return numbers; }
    bool SendAlarmSms(const AlarmMessage& message) override
    {
        sent.append(message.text);
        stations.append(message.FacIndex);
        return true;
    }
    QStringList numbers{QStringLiteral("13900000000")};
    QStringList sent;
    QList<int> stations;
};
