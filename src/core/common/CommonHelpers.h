#pragma once

#include <QDateTime>
#include <QString>

#include <cmath>

// Plausibility of a logger's date and time (no seconds): year from 2000 on, a
// real day of that month (Gregorian leap years), hour 0-23, minute 0-59.
bool IsValidDateTime(int year, int month, int day, int hour, int minute);

// "yyyy-MM-dd HH:mm:ss" as stored texts have it, read as a wall clock free of any
// time zone (Qt::UTC): the text is a station's clock, which keeps no daylight
// saving, and a local time could not hold the hour a change skips. Invalid for
// any other text or a date or time that does not exist.
QDateTime WallClockFromText(QStringView text);

// The system's text for an errno code; empty when the system knows no such code.
QString SystemErrorText(int code);

// The folder entry of a file made, renamed or removed, written to the disk:
// syncs the folder that holds `path`.
void SyncFolderOf(const QString& path);

// Operating-system code 6 stands for every system the program does not tell
// apart, which on Linux is all of them. The bitness is that of the machine the
// kernel runs on (64 also for a 32-bit program on a 64-bit kernel).
void DetectOs(int& bitness, int& osCode);

// The word a station sends, and a logger disk holds, for a channel without a
// reading (a sensor fault, a channel the device leaves unused).
inline constexpr int kMissingWord = 0x7FFF;
// The stored mark of "no value": the same word, kept as a number, so that every
// path (live, history, disk import, relay) stores what the device meant.
inline constexpr double kMissingValue = kMissingWord;
// The mark as text ("32767"): a column's default in SQL, a value the intake
// writes as text and a text column read back.
const QString& MissingValueText();
// Whether a value stands for "no value": 32767 and everything within 0.001 of it
// (a mark that went through a float column or a scaling comes back a little off).
// Every count, sum and listing decides by this one rule. Inline: the device
// decode asks it for every bearing it would fold.
inline bool IsMissingValue(double value)
{
    return std::fabs(value - kMissingValue) < 0.001;
}
// Whether a value is a reading to store, show or draw: finite and not the
// "no value" mark.
inline bool HasValue(double value)
{
    return std::isfinite(value) && !IsMissingValue(value);
}
