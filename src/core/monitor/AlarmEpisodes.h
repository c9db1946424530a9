#pragma once

#include "core/monitor/AlarmCheck.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <map>
#include <utility>

// What of the alarm check reaches the operator and the phones. A channel's
// alarm lasts from the record that takes it beyond a limit until the record
// that finds it back within its limits (or unwatched); crossing to the other
// limit starts a new one. The short message of a station goes out when one of
// its channels starts an alarm, and again while it lasts only every "repeat"
// minutes (0: never). Closing a channel's pop-up acknowledges its alarm: the
// pop-up stays closed and its sound silent until the alarm is over.
//
// The time of the last message per station and channel survives a restart in
// a small file, so a program started again in the middle of an alarm does not
// send it again before its repeat is due. GUI thread.
class AlarmEpisodes
{
public:
    using Clock = std::function<QDateTime()>;

    // <program folder>/Data/Log/AlarmSent.txt
    static QString DefaultPath();

    // Reads the file (none: nothing is kept across runs); the clock gives the
    // current time (the system clock when empty).
    explicit AlarmEpisodes(QString stateFile = QString(), Clock clock = {});

    // Asked at every record; 60 until set. Negative counts as 0.
    void SetRepeatMinutes(std::function<int()> minutes) { m_repeatMinutes = std::move(minutes); }

    // Narrows the check of one record of station FacIndex: acknowledged
    // channels are neither shown nor sounded, and the short message is kept
    // only when one is due (else its text is emptied).
    void Apply(int FacIndex, AlarmOutcome& out);

    // The operator closed the channel's pop-up; false when the channel is in
    // no alarm.
    bool Acknowledge(int FacIndex, int channel);
    bool IsAcknowledged(int FacIndex, int channel) const;
    // Whether a channel in alarm that asks for a sound is not acknowledged.
    bool AnyUnacknowledgedSound() const;

private:
    enum class Level { Above, Below };
    struct Channel
    {
        Level level = Level::Above;
        bool acknowledged = false;
        bool sound = false;
        QDateTime lastSent;   // invalid: nothing sent in this alarm
        QString station;      // the name it was sent for
    };
    using Key = std::pair<int, int>;   // station, channel 0 … 15

    void Load();
    void Save() const;

    QString m_path;
    Clock m_clock;
    std::function<int()> m_repeatMinutes;
    std::map<Key, Channel> m_channels;
};
