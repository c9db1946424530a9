/*
 * Gives a real-time record's time fields as text, and a value as the fixed-point text or number it
 * is stored as, with the missing-value marker when it has none.
 */
#include "core/monitor/IntakeText.h"

#include "core/common/CommonHelpers.h"
#include "core/common/NumberText.h"

#include <cstdio>

namespace IntakeText {

QString RecordTimeText(const COneData& r)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", r.year, r.month, r.day, r.hour,
                  r.minute, r.second);
    return QString::fromLatin1(buf);
}

QString StoredValueText(double value, int decimals)
{
    if (!HasValue(value))
        return MissingValueText();
    return FormatFixed(value, decimals);
}

double StoredValue(double value, int decimals)
{
    if (!HasValue(value))
        return kMissingValue;
    // The number is read back from its rounded text, so it equals what is stored: 1.2345 with 2
    // decimals becomes "1.23", then 1.23.
    return LeadingNumber(FormatFixed(value, decimals));
}

} // namespace IntakeText
