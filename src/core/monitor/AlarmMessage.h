#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <array>
#include <utility>

// One alarm text on its way to one mobile number. `channels` has bit c set
// for each channel c (0 … 15) of the station whose line the text carries, so
// that the modem's answer can be booked to those channels' alarms; `id` tells
// one message from another (later messages have larger ids; 0: of no alarm of
// this run, such as one kept from the last run).
//
// A text of the alarm check is made of parts: the head "[time]station:" of
// the newest reading it tells of, and one line per channel in `channels`,
// each with the time of its own reading. A newer message of the station can
// then carry an older one's alarms too (JoinedWith) without dating an old
// reading by a newer one's time: the lines of the head's reading come first,
// in channel order, then those of each older reading behind its own time
// ("[07:11:00]", the date too when it is another day's), newest first. A
// plain text has no parts (`channels` 0).
struct AlarmMessage
{
    // One channel's line and the reading it tells of.
    struct Line
    {
        QString text;         // "name=value unit direction!"
        QString time;         // of its reading, as the record gives it
        bool below = false;   // under the lower limit, else over the upper

        bool operator==(const Line&) const = default;
    };

    AlarmMessage() = default;
    // A plain text, or one whose parts are not known.
    AlarmMessage(quint64 id, int FacIndex, QString number, QString text, quint16 channels)
        : id(id), FacIndex(FacIndex), number(std::move(number)), text(std::move(text)), channels(channels)
    {
    }

    quint64 id = 0;
    int FacIndex = 0;
    QString number;
    QString text;
    quint16 channels = 0;
    QString time;       // of the newest reading it tells of (the head's)
    QString station;    // the station's name
    std::array<Line, 16> lines;

    // "[time]station:", the head of a text of the alarm check.
    static QString Head(const QString& time, const QString& station);

    // A message of the lines whose text is not empty (a line without a time
    // is of the head's reading); its text is theirs.
    static AlarmMessage Compose(quint64 id, int FacIndex, const QString& number, const QString& time,
                                const QString& station, const std::array<Line, 16>& lines);

    bool HasParts() const { return channels != 0; }
    // Whether both go to the same number for the same station: its number
    // and its name, which a message carries to the end, also when a delete
    // moved the numbers while it waited.
    bool SameTarget(const AlarmMessage& other) const
    {
        return FacIndex == other.FacIndex && number == other.number && station == other.station;
    }
    // This message, also carrying the lines of the channels of `older` that
    // it does not carry itself (the alarm's last reading the phones have not
    // had, with that reading's time), so that taking its place never narrows
    // what the phones learn. Both must have parts and the same target.
    AlarmMessage JoinedWith(const AlarmMessage& older) const;

    bool operator==(const AlarmMessage&) const = default;
};

Q_DECLARE_METATYPE(AlarmMessage)
