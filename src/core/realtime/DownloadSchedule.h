#pragma once

#include <QList>
#include <QString>

// The timed real-time download of the stations: the cycle the operator
// enters, the timer period it gives, and which timers change when a station
// is deleted and the later ones move down.
namespace DownloadSchedule {

// Longest cycle whose period in milliseconds still fits a timer's int.
constexpr int kMaxCycleSeconds = 2147483;

struct CycleCheck
{
    enum Result { Empty, Invalid, Unchanged, Changed };
    Result result;
    int seconds = 0;       // the new cycle (Changed)
    unsigned message = 0;  // text id to show (Empty, Invalid)
};

// minutes and seconds as entered; current: the station's cycle now.
CycleCheck CheckCycle(const QString& minutes, const QString& seconds, int current);

// The timer period of a stored cycle, bounded to 1 … kMaxCycleSeconds seconds.
int TimerPeriodMs(int cycleSeconds);

struct StationTimer
{
    bool timed = false;   // timed download on
    int cycle = 0;        // seconds
};

struct TimerAction
{
    int id;               // the station's number = the timer's id
    bool arm;             // false: kill
    int periodMs = 0;
    bool operator==(const TimerAction&) const = default;
};

// deleted: the number the station had; remaining: the stations now, number 1 first.
QList<TimerAction> RearmAfterDelete(int deleted, const QList<StationTimer>& remaining);

} // namespace DownloadSchedule
