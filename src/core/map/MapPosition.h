#pragma once

#include <QString>

// A station's map position as the operator types it and as the station record
// stores it.
namespace MapPosition {

enum class Check {
    Ok,
    NoLatitude,   // empty latitude text
    NoLongitude,  // empty longitude text
    BadFormat,    // not "-ddd" or "-ddd.ddd"
    OutOfRange,   // latitude beyond ±90 or longitude beyond ±180
};

struct Parsed {
    Check check = Check::Ok;
    double latitude = 0;
    double longitude = 0;
};

// Checks the two texts in the order the window reports: the latitude's
// presence, the longitude's, both formats, then both ranges (bounds included).
Parsed Validate(const QString& latitudeText, const QString& longitudeText);

// The message number of a refused check; 0 for Ok.
int MessageId(Check check);

// "%f,%f" (latitude, longitude), always with a decimal point.
QString StoredText(double latitude, double longitude);
// "%g" for the edit boxes.
QString EditText(double value);

} // namespace MapPosition
