/*
 * Turns a station's channel codes and records into the history list's columns and cell texts.
 * MakeColumns asks StationLookup, once per station, for each channel's decimals, display code and
 * heading. RowTexts then renders each record through those columns, calling CellText for each
 * shown channel. The element code picks the extras: wind speed and direction codes add a suffix,
 * while a portable station shows two position channels as positions.
 */
#include "core/monitor/HistoryFormat.h"

#include "core/common/CommonHelpers.h"
#include "core/common/NumberText.h"
#include "core/common/WindText.h"
#include "core/monitor/IntakeText.h"
#include "core/registry/ChannelElementText.h"
#include "core/registry/StationLookup.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace HistoryFormat {

namespace {

// Codes whose values CellText follows with a Beaufort force in parentheses.
bool IsWindSpeed(int code)
{
    return code == 108 || code == 129 || code == 130 || code == 143;
}

// Codes whose values CellText follows with a compass point in parentheses.
bool IsWindDirection(int code)
{
    return code == 109 || code == 144;
}

} // namespace

Columns MakeColumns(const int codes[16], int FacIndex, const StationLookup& lookup)
{
    Columns columns;
    for (int i = 0; i < 16; ++i) {
        const int c = codes[i];
        Column& column = columns[size_t(i)];
        // A code that is not found, or that falls in neither range (100 or below, or exactly 500),
        // keeps the default column: it is hidden, and its code 100 matches neither wind test.
        if (c >= 101 && c <= 499) {
            CEleProInfo e;
            if (!lookup.FindBaseElement(c, e))
                continue;
            column = {e.dots, true, c, ElementHeading(e.name, e.unit, u" "_s)};
        } else if (c >= 501) {
            CUserDefEle e;
            if (!lookup.FindUserElement(c, FacIndex, e))
                continue;
            // The column takes `e.code` from the lookup, not the channel's own code `c`, so the
            // wind rules follow that code.
            column = {e.dots, true, e.code, ElementHeading(e.UserDefName, e.unit, u" "_s)};
        }
    }
    return columns;
}

QString CellText(double value, const Column& column, int channel, int stationType)
{
    if (IsMissingValue(value))
        return u"-"_s;
    // A portable station shows no wind suffix on any channel; only channel indices 7 and 8 become
    // positions, and index 8 passes true to PositionText.
    if (stationType == kPortableStation) {
        if (channel == 7 || channel == 8)
            return PositionText(value, channel == 8);
        return FormatFixed(value, column.decimals);
    }
    QString text = FormatFixed(value, column.decimals);
    // For example, a wind-speed value of 5.3 shown with 1 decimal becomes "5.3" followed by
    // BeaufortForce(5.3) in parentheses.
    if (IsWindSpeed(column.code))
        text += u'(' + QString::number(BeaufortForce(value)) + u')';
    else if (IsWindDirection(column.code))
        text += u'(' + CompassPoint(value) + u')';
    return text;
}

QStringList RowTexts(const COneData& record, const Columns& columns, int stationType)
{
    // The list has the time plus one entry per shown column, in channel order, so it lines up with
    // the headings taken from the same columns.
    QStringList row{IntakeText::RecordTimeText(record)};
    for (int i = 0; i < 16; ++i) {
        if (columns[size_t(i)].shown)
            row.append(CellText(record.value[size_t(i)], columns[size_t(i)], i, stationType));
    }
    return row;
}

} // namespace HistoryFormat
