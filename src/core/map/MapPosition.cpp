/*
 * Checks the latitude and longitude an operator typed, maps a refused check to its message number,
 * and formats positions for storage and the edit boxes. Validate stops at the first failure, so
 * one message is shown.
 */
#include "core/map/MapPosition.h"

#include "core/map/MapIds.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace MapPosition {

namespace {

bool WellFormed(const QString& text)
{
    // Only plain decimal notation: no sign but '-', no exponent, no bare point.
    static const QRegularExpression number(u"\\A-?[0-9]+(\\.[0-9]+)?\\z"_s);
    // Accepts "12.5" and "-3"; refuses "+3", ".5", "5." and "1e3".
    return number.match(text).hasMatch();
}

} // namespace

Parsed Validate(const QString& latitudeText, const QString& longitudeText)
{
    Parsed out;
    // Presence is tested before trimming, so "  " passes here and fails as BadFormat.
    if (latitudeText.isEmpty()) {
        out.check = Check::NoLatitude;
        return out;
    }
    if (longitudeText.isEmpty()) {
        out.check = Check::NoLongitude;
        return out;
    }
    const QString lat = latitudeText.trimmed();
    const QString lon = longitudeText.trimmed();
    if (!WellFormed(lat) || !WellFormed(lon)) {
        out.check = Check::BadFormat;
        return out;
    }
    out.latitude = lat.toDouble();
    out.longitude = lon.toDouble();
    // Bounds included: 90 passes, 90.5 does not; the parsed numbers stay filled even when refused.
    if (out.longitude < -180.0 || out.longitude > 180.0 || out.latitude < -90.0 || out.latitude > 90.0)
        out.check = Check::OutOfRange;
    return out;
}

int MessageId(Check check)
{
    switch (check) {
    case Check::NoLatitude:
        return kStrMapNoLatitude;
    case Check::NoLongitude:
        return kStrMapNoLongitude;
    case Check::BadFormat:
        return kStrMapBadFormat;
    case Check::OutOfRange:
        return kStrMapOutOfRange;
    case Check::Ok:
        break;
    }
    return 0;
}

QString StoredText(double latitude, double longitude)
{
    return QString::asprintf("%f,%f", latitude, longitude);
}

QString EditText(double value)
{
    // Six significant digits: 12.3456789 shows as 12.3457.
    return QString::asprintf("%g", value);
}

} // namespace MapPosition
