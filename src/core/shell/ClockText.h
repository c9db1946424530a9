#pragma once

#include <QString>

class QDateTime;

// The status bar clock: "yyyy-MM-dd HH:mm:ss" and the weekday's English name,
// whatever the user's locale ("2024-05-06 14:03:09 Monday").
QString ClockText(const QDateTime& time);

// "yyyy-MM-dd HH:mm:ss", the form of stored creation times and update times.
QString DateTimeText(const QDateTime& time);
