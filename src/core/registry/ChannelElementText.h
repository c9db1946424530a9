#pragma once

#include <QString>

class StationLookup;

// Name and unit of a channel's element: a catalogue element (101 … 499) or a
// user element of the station (501 on). False for any other code, or when the
// catalogue or the station lacks the element.
bool FindChannelElement(const StationLookup& lookup, int code, int FacIndex, QString& name, QString& unit);

// The heading of an element's column in a list of values: in English the name
// and the unit in brackets, "Wind speed (m/s)", in every list alike; in Chinese
// the unit after the name, right against it ("风速m/s") or after the gap that
// list has always had; the name alone when there is no unit.
QString ElementHeading(const QString& name, const QString& unit, const QString& chineseGap = QString());
