#pragma once

#include "core/acquisition/OneData.h"

#include <QString>
#include <QStringList>

#include <array>

class StationLookup;

// How the history list shows a station's records: one column per channel that
// carries a known element, the time first.
namespace HistoryFormat {

// One channel's column: the decimals and element code whose display rules apply
// (a user element shows by the code of the element it derives from).
struct Column
{
    int decimals = 0;
    bool shown = false;
    int code = 100;
    QString title;   // "name unit"
};
using Columns = std::array<Column, 16>;

// The station type whose channels 8 and 9 carry latitude and longitude.
inline constexpr int kPortableStation = 4;

// The columns of a station's channel codes (catalogue 101 … 499, user elements
// 501 on); a code of neither kind, or one not found, gives a hidden column.
Columns MakeColumns(const int codes[16], int FacIndex, const StationLookup& lookup);

// The text of channel `channel` (0 … 15) for a value: "-" for no value, else the
// value with the column's decimals; a wind speed adds its force "(n)", a
// direction its compass point; a portable station shows channels 8 (latitude)
// and 9 (longitude) as degrees, minutes and seconds with their hemisphere letter
// (PositionText), and no suffix.
QString CellText(double value, const Column& column, int channel, int stationType);

// The shown row of a record: its time, then each shown column's text.
QStringList RowTexts(const COneData& record, const Columns& columns, int stationType);

} // namespace HistoryFormat
