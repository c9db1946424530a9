#include "core/monitor/AlarmMessage.h"

AlarmMessage AlarmMessage::Compose(quint64 id, int FacIndex, const QString& number, const QString& head,
                                   const std::array<QString, 16>& lines)
{
    AlarmMessage m;
    m.id = id;
    m.FacIndex = FacIndex;
    m.number = number;
    m.head = head;
    m.text = head;
    for (int c = 0; c < 16; ++c) {
        if (lines[c].isEmpty())
            continue;
        m.lines[c] = lines[c];
        m.channels |= quint16(1u << c);
        m.text += lines[c];
    }
    return m;
}

AlarmMessage AlarmMessage::JoinedWith(const AlarmMessage& older) const
{
    std::array<QString, 16> joined = lines;
    for (int c = 0; c < 16; ++c) {
        if (joined[c].isEmpty())
            joined[c] = older.lines[c];
    }
    return Compose(id, FacIndex, number, head, joined);
}
