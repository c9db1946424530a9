/*
 * Reads and writes numbers with fixed ASCII rules: the readers parse only a leading sign, digits,
 * fraction and exponent, and the writers use std::to_chars, which ignores the locale. Readers stop
 * at the first character that does not fit and return 0 when no digit is found. The position
 * formatter builds on the integer writer.
 */
#include "core/common/NumberText.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace {

// The same six characters that C isspace treats as blanks in the "C" locale.
bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

qsizetype SkipBlanks(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    return i;
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// to_chars output is ASCII, so Latin-1 decoding keeps it byte for byte.
QString FromChars(const char* begin, const char* end)
{
    return QString::fromLatin1(begin, end - begin);
}

} // namespace

int LeadingInt(QStringView text)
{
    qsizetype i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Wide enough to hold INT_MAX + 1, the magnitude of INT_MIN, so "-2147483648" reads exactly;
    // further digits stop growing the value, e.g. "99999999999" stays at 2147483648 and returns
    // INT_MAX.
    long long value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

double LeadingNumber(QStringView text)
{
    qsizetype i = SkipBlanks(text);
    std::string buf;
    buf.reserve(32);
    // A plus sign is dropped rather than copied, since std::from_chars does not accept one.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            buf.push_back('-');
        ++i;
    }
    bool digits = false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        buf.push_back(static_cast<char>(text[i].unicode()));
        digits = true;
    }
    if (i < text.size() && text[i] == u'.') {
        buf.push_back('.');
        ++i;
        for (; i < text.size() && IsDigit(text[i]); ++i) {
            buf.push_back(static_cast<char>(text[i].unicode()));
            digits = true;
        }
    }
    // A sign or point with no digit, such as "-." or an empty text, reads as 0.
    if (!digits)
        return 0.0;
    // An exponent counts only when digits follow it ("1e" reads as 1).
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        std::string exp = "e";
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) {
            exp.push_back(static_cast<char>(text[j].unicode()));
            ++j;
        }
        if (j < text.size() && IsDigit(text[j])) {
            for (; j < text.size() && IsDigit(text[j]); ++j)
                exp.push_back(static_cast<char>(text[j].unicode()));
            buf += exp;
        }
    }
    double value = 0.0;
    const char* first = buf.data();
    const char* last = buf.data() + buf.size();
    auto result = std::from_chars(first, last, value);
    // from_chars leaves value unchanged when the result is out of range, so the sign is taken from
    // the text: "-1e999" gives -HUGE_VAL.
    if (result.ec == std::errc::result_out_of_range)
        return buf.front() == '-' ? -HUGE_VAL : HUGE_VAL;
    return value;
}

QString FormatInt(long long value)
{
    char buf[32];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    return FromChars(buf, result.ptr);
}

QString FormatG(double value)
{
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    return FromChars(buf, result.ptr);
}

QString FormatExact(double value)
{
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    return FromChars(buf, result.ptr);
}

QString FormatFixed(double value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    // 400 bytes hold most values; when to_chars reports the buffer too small, e.g. 1e308 with many
    // decimals, the "%g" form is returned instead.
    char buf[400];
    auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return FormatG(value);
    return FromChars(buf, result.ptr);
}

QString PositionText(double value, bool longitude)
{
    // The bound keeps the hundredths below about 3.6e14, well inside what llround can return.
    if (!std::isfinite(value) || std::fabs(value) > 1e9)
        return {};
    // Zero is not above 0, so it gets S or W.
    const QChar hemisphere = longitude ? (value > 0 ? u'E' : u'W') : (value > 0 ? u'N' : u'S');
    // Whole hundredths of a second.
    const long long hundredths = std::llround(std::fabs(value) * 360000.0);
    const long long degrees = hundredths / 360000;
    const long long minutes = hundredths / 6000 % 60;
    const long long rest = hundredths % 6000;
    return hemisphere + FormatInt(degrees) + u'\u00B0' + FormatInt(minutes) + u'\'' + FormatInt(rest / 100) + u'.'
        + QString(FormatInt(rest % 100)).rightJustified(2, u'0') + u'"';
}
