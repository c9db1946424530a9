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

    // What played, in order: a path, or "built-in".
    QStringList played;
    int stops = 0;
    bool playing = false;
    // Paths that "cannot be played".
    QStringList unplayable;
};

class FakeSms : public AlarmSmsSender
{
public:
    bool SendAlarmSms(const QString& text) override
    {
        sent.append(text);
        return true;
    }
    QStringList sent;
};
