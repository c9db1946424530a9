/*
 * Builds and decodes the parameter frames for three device families: reading and setting the
 * clock, recording interval and extras, resetting one device, and asking all devices to reread.
 * Every frame ends in a Modbus CRC appended by Frame, and every reply is CRC-checked. FamilyOf
 * picks the family from the device type, and LayoutOf gives each family's byte positions in a read
 * reply.
 */
#include "core/acquisition/params/ParamFrames.h"

#include "core/common/ModbusCrc.h"

#include <QDate>
#include <QTime>

namespace ParamFrames {

namespace {

QByteArray Frame(std::initializer_list<int> bytes)
{
    QByteArray frame;
    // Two extra bytes are reserved for the CRC; each int keeps only its low byte.
    frame.reserve(static_cast<qsizetype>(bytes.size()) + 2);
    for (const int b : bytes)
        frame.append(static_cast<char>(b));
    AppendModbusCrc(frame);
    return frame;
}

quint8 At(const QByteArray& bytes, int i)
{
    return static_cast<quint8>(bytes.at(i));
}

// Where the clock, interval and extras lie in a read reply.
struct ReadLayout
{
    // length is the minimum reply length, CRC included; the other fields are byte indexes into the
    // reply.
    int length;
    int year, month, day, hour, minute, second; // second < 0: none
    int interval;
    int language, alarm, address;               // < 0: not in this family
};

ReadLayout LayoutOf(Family family)
{
    switch (family) {
    case Family::A:
        return {15, 4, 5, 6, 7, 8, 9, 10, -1, 11, 12};
    case Family::B:
        return {14, 4, 5, 6, 7, 8, -1, 9, 10, -1, -1};
    case Family::C:
        break;
    }
    // Family C reads its clock from byte 3 with seconds, and its address at 9 comes before the
    // interval at 10.
    return {13, 3, 4, 5, 6, 7, 8, 10, -1, -1, 9};
}

} // namespace

std::optional<Family> FamilyOf(int facType)
{
    switch (facType) {
    case 1:
    case 6:
    case 8:
        return Family::A;
    case 2:
    case 9:
        return Family::B;
    case 3:
    case 4:
    case 5:
    case 7:
        return Family::C;
    default:
        return std::nullopt;
    }
}

QByteArray ReadFrame(Family family, quint8 address)
{
    switch (family) {
    case Family::A:
        return Frame({address, 0x02});
    case Family::B:
        return Frame({address, 0x03, 0x00, 0x20});
    case Family::C:
        break;
    }
    return Frame({address, 0x03, 0x00, 0x04, 0x00, 0x04});
}

QByteArray WriteFrame(Family family, quint8 address, const WriteValues& v)
{
    const QDate date = v.clock.date();
    const QTime time = v.clock.time();
    // The year goes out as a single byte, 2024 as 24, so a clock outside 2000 to 2099 gives an
    // empty frame.
    if (!date.isValid() || !time.isValid() || date.year() < 2000 || date.year() > 2099)
        return {};
    const int yy = date.year() - 2000;
    switch (family) {
    case Family::A:
        return Frame({address, 0x12, 0x09, 0x00, yy, date.month(), date.day(), time.hour(), time.minute(),
                      time.second(), v.interval, v.alarm, v.address});
    case Family::B:
        // The 0x08 before the values is their byte count: eight value bytes follow, as in family
        // C.
        return Frame({address, 0x10, 0x00, 0x20, 0x00, 0x04, 0x08, yy, date.month(), date.day(), time.hour(),
                      time.minute(), v.interval, v.language, address});
    case Family::C:
        break;
    }
    return Frame({address, 0x10, 0x00, 0x04, 0x00, 0x04, 0x08, yy, date.month(), date.day(), time.hour(),
                  time.minute(), time.second(), v.address, v.interval});
}

QByteArray ResetFrame(quint8 address)
{
    return Frame({address, 0x80});
}

QByteArray RereadAllFrame()
{
    // This frame is addressed to 0 rather than to one device.
    return Frame({0x00, 0x83});
}

ReplyStatus CheckReply(const QByteArray& reply)
{
    // Only the length and the CRC are checked, not the reply's contents.
    if (reply.size() < 2)
        return ReplyStatus::TooShort;
    return CheckModbusCrc(reply) ? ReplyStatus::Ok : ReplyStatus::CrcError;
}

ReplyStatus DecodeReadReply(Family family, const QByteArray& reply, ReadValues& out)
{
    const ReadLayout l = LayoutOf(family);
    if (reply.size() < l.length)
        return ReplyStatus::TooShort;
    if (!CheckModbusCrc(reply))
        return ReplyStatus::CrcError;
    // Family B has no seconds byte, so its clock gets second 0.
    const int second = l.second < 0 ? 0 : At(reply, l.second);
    const int month = At(reply, l.month);
    const int day = At(reply, l.day);
    // Months outside 1 to 12 become 0, so the QDate is invalid and the reply reports BadClock.
    const QDate date(2000 + At(reply, l.year), month >= 1 && month <= 12 ? month : 0, day);
    const QTime time(At(reply, l.hour), At(reply, l.minute), second);
    if (!date.isValid() || !time.isValid())
        return ReplyStatus::BadClock;
    // out is cleared only after all checks pass, so on any failure it keeps its old values; fields
    // a family lacks stay as ReadValues{} leaves them.
    out = {};
    out.clock = QDateTime(date, time);
    out.interval = At(reply, l.interval);
    if (l.language >= 0)
        out.language = At(reply, l.language);
    if (l.alarm >= 0)
        out.alarm = At(reply, l.alarm);
    if (l.address >= 0)
        out.address = At(reply, l.address);
    return ReplyStatus::Ok;
}

} // namespace ParamFrames
