#include "core/analysis/CellFormat.h"

#include "core/common/NumberText.h"
#include "core/common/WindText.h"

#include <cmath>

bool IsMissingValue(double value)
{
    return std::fabs(value - 32767.0) < 0.001;
}

QString FormatCell(double value, int decimals, int baseCode)
{
    if (IsMissingValue(value))
        return QStringLiteral("-");
    QString text = FormatFixed(value, decimals);
    switch (baseCode) {
    case 108:
    case 129:
    case 130:
    case 143:
        text += u'(' + FormatInt(BeaufortForce(value)) + u')';
        break;
    case 109:
    case 144:
        text += u'(' + CompassPoint(value) + u')';
        break;
    default:
        break;
    }
    return text;
}
