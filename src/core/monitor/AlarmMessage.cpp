/*
 * Builds an alarm message's text from up to 16 channel lines, grouped by the time of the reading
 * each tells of. Compose copies the non-empty lines, sets their channel bits and collects the
 * distinct older times. It then writes the head's group first and each older group behind its own
 * time tag. JoinedWith fills this message's empty channels from an older message and composes
 * again.
 */
#include "core/monitor/AlarmMessage.h"

#include <QStringList>

#include <algorithm>
#include <functional>

namespace {

// An older reading's time in front of its lines: without the date when it is
// the head's day.
QString ShortTime(const QString& time, const QString& headTime)
{
    constexpr qsizetype kDateLength = 11;   // "yyyy-MM-dd "
    // Both texts must be longer than the date prefix; otherwise the full time is kept.
    const bool sameDay = time.size() > kDateLength && headTime.size() > kDateLength
        && QStringView(time).left(kDateLength) == QStringView(headTime).left(kDateLength);
    return sameDay ? time.mid(kDateLength) : time;
}

} // namespace

QString AlarmMessage::Head(const QString& time, const QString& station)
{
    return u'[' + time + u']' + station + u':';
}

AlarmMessage AlarmMessage::Compose(quint64 id, int FacIndex, const QString& number, const QString& time,
                                   const QString& station, const std::array<Line, 16>& lines)
{
    AlarmMessage m;
    m.id = id;
    m.FacIndex = FacIndex;
    m.number = number;
    m.time = time;
    m.station = station;
    QStringList older;
    for (int c = 0; c < 16; ++c) {
        if (lines[c].text.isEmpty())
            continue;
        m.lines[c] = lines[c];
        // Giving the line the head's time before the check below puts it in the head's group, not
        // in a group of its own.
        if (m.lines[c].time.isEmpty())
            m.lines[c].time = time;
        // Channel 3, for example, sets 0x0008.
        m.channels |= quint16(1u << c);
        // Each older time is kept once, so each gets exactly one tag.
        if (m.lines[c].time != time && !older.contains(m.lines[c].time))
            older.append(m.lines[c].time);
    }
    // "yyyy-MM-dd HH:mm:ss" sorts as it reads: the newest first.
    std::sort(older.begin(), older.end(), std::greater<>());
    m.text = Head(time, station);
    // Group -1 is the head's reading, which has no tag of its own because Head already carries its
    // time.
    for (qsizetype group = -1; group < older.size(); ++group) {
        const QString& of = group < 0 ? time : older[group];
        if (group >= 0)
            m.text += u'[' + ShortTime(of, time) + u']';
        // Scanning all 16 lines for each group keeps channel order within a group.
        for (const Line& line : m.lines) {
            if (!line.text.isEmpty() && line.time == of)
                m.text += line.text;
        }
    }
    return m;
}

AlarmMessage AlarmMessage::JoinedWith(const AlarmMessage& older) const
{
    std::array<Line, 16> joined = lines;
    for (int c = 0; c < 16; ++c) {
        // Only empty channels take the older line, keeping its own time; this message's lines win.
        if (joined[c].text.isEmpty())
            joined[c] = older.lines[c];
    }
    return Compose(id, FacIndex, number, time, station, joined);
}
