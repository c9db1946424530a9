#pragma once

#include "core/acquisition/OneData.h"

#include <QByteArray>
#include <QByteArrayView>

// The text frame a host sends its clients for every real-time record:
//   "C|" FacIndex "," time ("," value) x16 "|C"
// time is the record's local date and time in seconds since 1970-01-01 UTC, of
// which only the low 32 bits travel, written signed; each value has three
// decimals (32767.000 marks a missing one). No length, no checksum, no
// terminator: a receiver finds frames by the markers alone.
class RelayFrame
{
public:
    static constexpr int kChannels = 16;
    // The decimals every value is written with.
    static constexpr int kDecimals = 3;

    // Seconds since the epoch of the record's date and time taken as local time,
    // the system deciding daylight saving. False for a date that does not exist
    // (checked first: the C library would quietly roll 31 April into May).
    static bool LocalTimeToEpoch(const COneData& record, qint64& seconds);
    // Local date and time of seconds into year ... second; false when the system
    // cannot represent it.
    static bool EpochToLocalTime(qint64 seconds, COneData& record);

    // The time field: low 32 bits, signed (negative after 2038-01-19 03:14:07 UTC).
    static qint32 WireTime(qint64 seconds);
    // Back from the field. Records are never dated before 1970, so a negative
    // field is a date past 2038 whose top bit the 32-bit field wrapped.
    static qint64 TimeFromWire(qint32 field);

    // The whole frame; empty when the record's date cannot be converted.
    static QByteArray Build(const COneData& record, int FacIndex);

    // Reads the text between the markers into FacIndex and a record (the time
    // as local date and time, the values read, 32767 for channels the frame does
    // not carry, decimals kDecimals). False, and nothing read, unless every field is a
    // well-formed number (integers for the station and the time, decimals with
    // an optional fraction for the values), when the text carries no time
    // field, or when its time cannot be represented.
    static bool ParseBody(QByteArrayView body, int& FacIndex, COneData& record);
};
