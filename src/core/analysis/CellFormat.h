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
