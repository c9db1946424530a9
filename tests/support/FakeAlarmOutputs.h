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

class FakeSms : public AlarmSmsSender
{
public:
    bool SendAlarmSms(int FacIndex, const QString& text) override
    {
        sent.append(text);
        stations.append(FacIndex);
        return true;
    }
    QStringList sent;
    QList<int> stations;
};
