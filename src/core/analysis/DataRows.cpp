/*
 * Packs sample times into yyyyMMddHHmmss integers, turns them back into text, and thins repeated
 * times out of a DataRows block, all without a QDateTime per row.
 */
#include "core/analysis/DataRows.h"

std::int64_t PackTime(int year, int month, int day, int hour, int minute, int second)
{
    // The fields 2024, 3, 5, 13, 7, 9 give 20240305130709. The fields are not range-checked, so an
    // oversized field spills into the next higher digits.
    return ((((std::int64_t(year) * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second;
}

std::int64_t PackWallSeconds(std::int64_t seconds)
{
    // Days to the civil date (proleptic Gregorian), without a QDateTime per row.
    std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    // The day count is floor-divided, so negative seconds fall on earlier days: −1 gives days −1
    // and rest 86399, which is 1969-12-31 23:59:59.
    const std::int64_t rest = seconds - days * 86400;
    days += 719468;
    // Days are grouped into 400-year eras of 146097 days, and each year starts in March. January
    // and February are therefore counted toward the following year.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const int year = int(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return PackTime(year, month, day, int(rest / 3600), int(rest / 60 % 60), int(rest % 60));
}

QString PackedTimeText(std::int64_t packed)
{
    QByteArray text;
    AppendPackedTime(text, packed);
    return QString::fromLatin1(text);
}

void AppendPackedTime(QByteArray& out, std::int64_t packed)
{
    char text[19];
    auto put = [&text](int at, std::int64_t value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char('0' + value % 10);
    };
    // A negative time prints as 0000-00-00 00:00:00. Only the last four digits of the year are
    // written.
    if (packed < 0)
        packed = 0;
    put(17, packed % 100, 2);
    packed /= 100;
    put(14, packed % 100, 2);
    packed /= 100;
    put(11, packed % 100, 2);
    packed /= 100;
    put(8, packed % 100, 2);
    packed /= 100;
    put(5, packed % 100, 2);
    packed /= 100;
    put(0, packed % 10000, 4);
    text[4] = '-';
    text[7] = '-';
    text[10] = ' ';
    text[13] = ':';
    text[16] = ':';
    out.append(text, sizeof text);
}

std::size_t CollapseDuplicateTimes(DataRows& rows)
{
    const std::size_t n = rows.size();
    const std::size_t width = std::size_t(rows.columns);
    std::size_t kept = 0;
    // Rows are copied down in place. Since kept never exceeds r, no unread row is overwritten. For
    // example, times 5, 5, 6, 5 keep 5, 6, 5 and return 3.
    for (std::size_t r = 0; r < n; ++r) {
        if (kept > 0 && rows.times[r] == rows.times[kept - 1])
            continue;
        if (kept != r) {
            rows.times[kept] = rows.times[r];
            for (std::size_t c = 0; c < width; ++c)
                rows.values[kept * width + c] = rows.values[r * width + c];
        }
        ++kept;
    }
    rows.times.resize(kept);
    rows.values.resize(kept * width);
    return kept;
}
