#pragma once

#include <QByteArray>
#include <QDateTime>

#include <optional>

// The parameter commands of the three device frame families and the decoding
// of their replies, byte for byte, without any window or channel.
namespace ParamFrames {

// A: wind sensor, rain gauge, two-channel device; B: 16-channel station and
// evaporation station; C: the handheld stations, portable station and soil sensor.
enum class Family { A, B, C };

// The family of a device type; none for type 0 and types above 9.
std::optional<Family> FamilyOf(int facType);

// The device's answer to a re-read-all command (CRC included).
inline constexpr int kRereadAllReplyLength = 4;

// What a write sets. Every field is one byte on the wire, so callers only
// ever hold values that fit one.
struct WriteValues
{
    QDateTime clock;        // local wall-clock time, year 2000 … 2099
    quint8 interval = 10;   // minutes
    quint8 language = 0;    // family B: 0 Chinese, 1 English
    quint8 alarm = 0;       // family A: wind-speed alarm
    quint8 address = 0;     // families A and C: the device's new address
};

// Frames with their CRC-16/MODBUS appended (low byte first). `address` is the
// station's current address as its communication object holds it.
QByteArray ReadFrame(Family family, quint8 address);
// Family B ends with the current address; A and C carry values.address.
// Empty when the clock is not a valid time of the years 2000 … 2099.
QByteArray WriteFrame(Family family, quint8 address, const WriteValues& values);
QByteArray ResetFrame(quint8 address);
QByteArray RereadAllFrame();

// The device's parameters as a read reply gives them.
struct ReadValues
{
    QDateTime clock;         // family B replies carry no seconds: second 0
    int interval = 0;
    int language = -1;       // family B: the raw byte (0 Chinese, 1 English, else none)
    int alarm = -1;          // family A
    int address = -1;        // families A and C
};

enum class ReplyStatus {
    Ok,
    TooShort,   // fewer bytes than the family's reply
    CrcError,   // the last two bytes are not the CRC of the others
    BadClock,   // the clock fields are no real date and time
};

// Checks and decodes a read reply of the family.
ReplyStatus DecodeReadReply(Family family, const QByteArray& reply, ReadValues& out);
// Checks a write or re-read-all reply: only its CRC counts.
ReplyStatus CheckReply(const QByteArray& reply);

} // namespace ParamFrames
