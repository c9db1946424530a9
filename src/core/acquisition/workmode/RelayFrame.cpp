/*
 * Converts a real-time record to and from the relay text frame "C|station,time,value,...|C", and
 * checks each field of a received frame. The record's local date and time become epoch seconds
 * through mktime and travel as a 32-bit field; on receipt they are turned back into local time.
 * Values are written with kDecimals decimals, and parsing accepts only plain signed integers and
 * decimals.
 */
#include "core/acquisition/workmode/RelayFrame.h"

#include "core/common/NumberText.h"

#include <QString>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2000 and 2024 get 29 days in February, 1900 gets 28.
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return kDays[month - 1];
}

// Optional minus sign and digits; for a value also an optional fraction. The
// host writes nothing else, so anything else means the bytes are no frame.
bool IsWellFormed(QStringView item, bool integer)
{
    qsizetype i = item.startsWith(u'-') ? 1 : 0;
    const qsizetype digitsFrom = i;
    // isDigit also accepts non-ASCII digits, which the number parsers would not read, hence the
    // extra ASCII limit.
    while (i < item.size() && item[i].isDigit() && item[i].unicode() < 0x80)
        ++i;
    if (i == digitsFrom)
        return false;
    if (i == item.size())
        return true;
    // Accepted: "-12", and for values also "3.25"; rejected: "", "-", "3.", ".5", "1e3" and "+4".
    if (integer || item[i] != u'.')
        return false;
    const qsizetype fractionFrom = ++i;
    while (i < item.size() && item[i].isDigit() && item[i].unicode() < 0x80)
        ++i;
    return i == item.size() && i > fractionFrom;
}

} // namespace

bool RelayFrame::LocalTimeToEpoch(const COneData& record, qint64& seconds)
{
    // mktime would quietly normalise out-of-range fields (February 30 becoming March 2), so they
    // are refused here instead.
    if (record.year < 1900 || record.month < 1 || record.month > 12 || record.day < 1
        || record.day > DaysInMonth(record.year, record.month) || record.hour < 0 || record.hour > 23
        || record.minute < 0 || record.minute > 59 || record.second < 0 || record.second > 59)
        return false;
    std::tm tm{};
    tm.tm_year = record.year - 1900;
    tm.tm_mon = record.month - 1;
    tm.tm_mday = record.day;
    tm.tm_hour = record.hour;
    tm.tm_min = record.minute;
    tm.tm_sec = record.second;
    // -1 lets mktime decide whether daylight saving applies at that local time.
    tm.tm_isdst = -1;
    // (time_t)-1 is also 1969-12-31 23:59:59 UTC; a successful call always fills tm_yday.
    tm.tm_yday = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1) && tm.tm_yday == -1)
        return false;
    seconds = static_cast<qint64>(t);
    return true;
}

bool RelayFrame::EpochToLocalTime(qint64 seconds, COneData& record)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return false;
    record.year = tm.tm_year + 1900;
    record.month = tm.tm_mon + 1;
    record.day = tm.tm_mday;
    record.hour = tm.tm_hour;
    record.minute = tm.tm_min;
    record.second = tm.tm_sec;
    return true;
}

qint32 RelayFrame::WireTime(qint64 seconds)
{
    // Keeps the low 32 bits; TimeFromWire reads them unsigned, so times up to 2106 round-trip and
    // a field of -1 reads as 4294967295.
    return static_cast<qint32>(static_cast<quint32>(static_cast<quint64>(seconds)));
}

qint64 RelayFrame::TimeFromWire(qint32 field)
{
    return static_cast<qint64>(static_cast<quint32>(field));
}

QByteArray RelayFrame::Build(const COneData& record, int FacIndex)
{
    qint64 seconds = 0;
    if (!LocalTimeToEpoch(record, seconds))
        return {};
    QString text;
    text.reserve(32 + kChannels * 12);
    text += u"C|"_s + FormatInt(FacIndex) + u',' + FormatInt(WireTime(seconds));
    for (int ch = 0; ch < kChannels; ++ch)
        text += u',' + FormatFixed(record.value[ch], kDecimals);
    text += u"|C"_s;
    return text.toLatin1();
}

bool RelayFrame::ParseBody(QByteArrayView body, int& FacIndex, COneData& record)
{
    const QString text = QString::fromLatin1(body);
    const QStringView view(text);
    // Field 0 is the station, field 1 the time, fields 2 ... 17 the channels.
    qsizetype pos = 0;
    int field = 0;
    int station = 0;
    qint32 wireTime = 0;
    COneData out;
    for (; field < 2 + kChannels; ++field) {
        const qsizetype comma = view.indexOf(u',', pos);
        // The item runs to the next comma, or to the end of the body for the last field.
        const QStringView item = view.sliced(pos, (comma < 0 ? view.size() : comma) - pos);
        if (!IsWellFormed(item, field < 2))
            return false;
        if (field == 0)
            station = LeadingInt(item);
        else if (field == 1)
            wireTime = LeadingInt(item);
        else
            out.value[field - 2] = LeadingNumber(item);
        // On the last field the loop stops with field at that field's index, not one past it.
        if (comma < 0)
            break;
        pos = comma + 1;
    }
    // A body that holds only the station is refused; one that ends after the time is kept, its
    // missing channels left as in a default COneData.
    if (field < 1)
        return false;
    // Channels past the sixteenth are not used, but they too must be numbers.
    if (field == 2 + kChannels) {
        for (const QStringView item : view.sliced(pos).tokenize(u',')) {
            if (!IsWellFormed(item, false))
                return false;
        }
    }
    if (!EpochToLocalTime(TimeFromWire(wireTime), out))
        return false;
    // The frame always carries kDecimals places; a receiver may replace these with its own
    // decimals.
    out.dots.fill(kDecimals);
    FacIndex = station;
    record = out;
    return true;
}
