#pragma once

#include "core/common/CommonHelpers.h"

#include <QByteArray>
#include <QString>

// The text of one value cell of an analysis list: "-" for the missing value
// (within 0.001 of 32767), else the value with the element's decimals; a wind
// speed (base codes 108, 129, 130, 143) gets its wind force appended as "(%d)", a
// wind direction (109, 144) its compass point as "(NNE)".
QString FormatCell(double value, int decimals, int baseCode);
// The same text appended to out (it is ASCII).
void AppendCell(QByteArray& out, double value, int decimals, int baseCode);

// The heading of an element's column in an analysis list: in English the name
// and the unit in brackets, "Wind speed (m/s)"; in Chinese the unit right after
// the name, "风速m/s"; the name alone when there is no unit.
QString ElementHeading(const QString& name, const QString& unit);
