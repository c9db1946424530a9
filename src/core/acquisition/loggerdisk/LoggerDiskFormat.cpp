/*
 * Decodes the logger disk's record slots and names its files. A slot holds five time bytes
 * followed by 16-bit words whose count and byte order come from the per-type table. DecodeRecord
 * checks the time first, then turns the words into signed channel values; type 4 also carries two
 * coordinates and a 32-bit value. Channels a type does not fill stay kMissingValue, which
 * Calibrate passes through unchanged.
 */
#include "core/acquisition/loggerdisk/LoggerDiskFormat.h"

#include "core/common/CommonHelpers.h"


#include <cstdio>

namespace LoggerDisk {

namespace {

// words is the number of 16-bit words after the five time bytes of a slot; lowFirst means the low
// byte of each word comes first.
struct TypeLayout
{
    int words;
    bool lowFirst;
};

// Indexed by device type 1 to 9.
constexpr std::array<TypeLayout, 10> kLayouts{{
    {0, false},  // 0: no such type
    {2, true},   // wind speed and direction sensor
    {16, false}, // 16-channel station
    {4, false},  // handheld weather station
    {13, false}, // portable station
    {8, false},  // handheld station variant
    {1, true},   // rain gauge
    {2, false},  // soil moisture sensor
    {2, false},  // two-channel device
    {0, false},  // evaporation station: its disks are not read
}};

// With the bytes 0x34, 0x12 this gives 0x1234 when lowFirst is set, and 0x3412 otherwise.
quint16 Word(const unsigned char* p, bool lowFirst)
{
    return lowFirst ? static_cast<quint16>(p[0] | (p[1] << 8)) : static_cast<quint16>((p[0] << 8) | p[1]);
}

// Degrees × 100 + minutes in the first word; sign bit and the digits of the
// minutes' fraction in the second.
double Coordinate(quint16 degMin, quint16 signFraction)
{
    const int degrees = degMin / 100;
    const int minutes = degMin % 100;
    // Bit 0 is the sign and the rest are the fraction's digits, which the loop shifts behind the
    // point: 251 gives 125, then 12.5, 1.25 and 0.125. With 3015 in the first word the result is
    // -(30 + 15.125 / 60) = -30.2521.
    double fraction = signFraction >> 1;
    while (fraction >= 1.0)
        fraction *= 0.1;
    const double magnitude = degrees + (minutes + fraction) / 60.0;
    return (signFraction & 1) ? -magnitude : magnitude;
}

} // namespace

QString IndexFileName()
{
    return QStringLiteral("CFG.INF");
}

// The number is written as three digits with leading zeros: 1 gives "001.TXT" and 100 gives
// "100.TXT".
QString DataFileName(int number)
{
    char name[16];
    std::snprintf(name, sizeof name, "%03d.TXT", number);
    return QString::fromLatin1(name);
}

int WordCount(int facType)
{
    // Types outside 1 to 9 give 0, so the table is never indexed out of range.
    return facType >= 1 && facType <= 9 ? kLayouts[static_cast<size_t>(facType)].words : 0;
}

bool LowByteFirst(int facType)
{
    return facType >= 1 && facType <= 9 && kLayouts[static_cast<size_t>(facType)].lowFirst;
}

QString LoggerRecord::TimeText() const
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:00", year, month, day, hour, minute);
    return QString::fromLatin1(text);
}

bool IsRecordTime(int year, int month, int day, int hour, int minute)
{
    return year <= 2099 && IsValidDateTime(year, month, day, hour, minute);
}

bool DecodeRecord(const char* slot, int facType, LoggerRecord& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(slot);
    out.year = 2000 + p[0];
    out.month = p[1];
    out.day = p[2];
    out.hour = p[3];
    out.minute = p[4];
    if (!IsRecordTime(out.year, out.month, out.day, out.hour, out.minute))
        return false;

    // Every channel starts missing, so channels past the type's word count stay missing.
    out.value.fill(kMissingValue);
    const int words = WordCount(facType);
    const bool lowFirst = LowByteFirst(facType);
    std::array<quint16, 16> w{};
    for (int i = 0; i < words; ++i)
        w[static_cast<size_t>(i)] = Word(p + 5 + 2 * i, lowFirst);
    const auto plain = [&](int i) {
        // Each word is read as signed 16-bit, so 0xFFFF becomes -1.
        const auto v = static_cast<qint16>(w[static_cast<size_t>(i)]);
        out.value[static_cast<size_t>(i)] = v;
    };
    if (facType == 4) {
        for (int i = 0; i < 7; ++i)
            plain(i);
        out.value[7] = Coordinate(w[7], w[8]);
        out.value[8] = Coordinate(w[9], w[10]);
        // Words 11 and 12 are joined high word first into one signed 32-bit value; channels 10 to
        // 15 stay missing.
        out.value[9] = static_cast<qint32>((static_cast<quint32>(w[11]) << 16) | w[12]);
    } else {
        for (int i = 0; i < words; ++i)
            plain(i);
    }
    return true;
}

double Calibrate(double value, double ratio, double offset)
{
    return value == kMissingValue ? value : value * ratio + offset;
}

} // namespace LoggerDisk
