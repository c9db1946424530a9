#pragma once

#include "core/acquisition/OneData.h"

// A record as a station stamps it at the given date and time of its clock, with
// no values (32767) and not yet marked valid: the caller fills in the rest.
inline COneData RecordAt(int year, int month, int day, int hour, int minute, int second = 0)
{
    COneData record;
    record.year = year;
    record.month = month;
    record.day = day;
    record.hour = hour;
    record.minute = minute;
    record.second = second;
    return record;
}
