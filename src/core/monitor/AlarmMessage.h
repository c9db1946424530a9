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
// this run).
//
// A text of the alarm check is made of parts: "[time]station:" (`head`) and
// one line per channel in `channels`, in channel order. A newer message of the
// station can then carry an older one's alarms too (JoinedWith). A plain text
// has no parts (`channels` 0).
struct AlarmMessage
{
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
    QString head;
    std::array<QString, 16> lines;

    // A message of the head and the lines that are not empty; its text is
    // theirs.
    static AlarmMessage Compose(quint64 id, int FacIndex, const QString& number, const QString& head,
                                const std::array<QString, 16>& lines);

    bool HasParts() const { return channels != 0; }
    // Whether both go to the same number for the same station.
    bool SameTarget(const AlarmMessage& other) const
    {
        return FacIndex == other.FacIndex && number == other.number;
    }
    // This message, also carrying the lines of the channels of `older` that
    // it does not carry itself (the alarm's last reading the phones have not
    // had), so that taking its place never narrows what the phones learn.
    // Both must have parts and the same target.
    AlarmMessage JoinedWith(const AlarmMessage& older) const;

    bool operator==(const AlarmMessage&) const = default;
};

Q_DECLARE_METATYPE(AlarmMessage)
