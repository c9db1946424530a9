#pragma once

#include <QString>

class StationLookup;

// Name and unit of a channel's element: a catalogue element (101 … 499) or a
// user element of the station (501 on). False for any other code, or when the
// catalogue or the station lacks the element.
bool FindChannelElement(const StationLookup& lookup, int code, int FacIndex, QString& name, QString& unit);
