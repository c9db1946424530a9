/*
 * Turns one numeric cell of an analysis list into ASCII text written straight into a byte array;
 * FormatCell wraps that same text in a QString.
 */
#include "core/analysis/CellFormat.h"

#include "core/common/NumberText.h"
#include "core/common/WindText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

void AppendCell(QByteArray& out, double value, int decimals, int baseCode)
{
    if (IsMissingValue(value)) {
        out.append('-');
        return;
    }
    // This runs for every cell of an export: no QString on the way.
    char buf[400];
    // A negative decimals count is treated as 0, so 2.5 with 2 decimals gives "2.50". If the fixed
    // text does not fit the 400-byte buffer, the FormatG text is used instead.
    auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, std::max(decimals, 0));
    if (result.ec != std::errc())
        out.append(FormatG(value).toLatin1());
    else
        out.append(buf, result.ptr - buf);
    // The bracketed suffix follows the number text, whichever way that text was produced.
    switch (baseCode) {
    case 108:
    case 129:
    case 130:
    case 143: {
        out.append('(');
        result = std::to_chars(buf, buf + sizeof buf, BeaufortForce(value));
        out.append(buf, result.ptr - buf);
        out.append(')');
        break;
    }
    case 109:
    case 144:
        out.append('(').append(CompassPoint(value).toLatin1()).append(')');
        break;
    default:
        break;
    }
}

QString FormatCell(double value, int decimals, int baseCode)
{
    QByteArray text;
    AppendCell(text, value, decimals, baseCode);
    return QString::fromLatin1(text);
}
