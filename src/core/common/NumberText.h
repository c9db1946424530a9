#pragma once

#include <QString>
#include <QStringView>

// Locale-free number reading and writing for every stored or wire text.
// The C library's atoi/atof/printf follow LC_NUMERIC, which Qt sets from the
// user's environment; packed station texts, INI values and relay frames must not.

// Value of the optional sign and digits at the start of the text (after leading
// blanks), 0 when there are none; saturates at the int range.
int LeadingInt(QStringView text);
// The same for a decimal number with optional fraction and exponent.
double LeadingNumber(QStringView text);

// "%d"
QString FormatInt(long long value);
// "%g" (six significant digits, shortest form)
QString FormatG(double value);
// The shortest text that reads back as the same double
QString FormatExact(double value);
// "%.*f"
QString FormatFixed(double value, int decimals);

// A position as degrees, minutes and seconds with its hemisphere letter first:
// N or S for a latitude, E or W for a longitude (N and E above 0), e.g.
// S30°30'0.00". The seconds are rounded to hundredths before the minutes are
// counted, so 59.999 s carry into the minute and the text never shows 60.00.
// Empty for a value that is no position (not finite, or absurdly large).
QString PositionText(double value, bool longitude);
