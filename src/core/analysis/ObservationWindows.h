#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QtGlobal>

class DbConnection;

// A day of observation: the 24 hours from the observation hour of one day to the
// same hour of the next (or to the end of the range, when that comes first).
// Times are wall-clock seconds as the data tables hold them (YearReader), so a
// day is always 86400 seconds.
struct ObservationWindow
{
    qint64 start = 0;
    qint64 end = 0;
    // The day the window ends on: the day its row is named after.
    QDate endDay;
};

namespace ObservationWindows {

// Windows from startDay at hour:00:00 to endDay at hour:00:00; none when the start
// is not before the end.
QList<ObservationWindow> Daily(const QDate& startDay, const QDate& endDay, int hour);

// Windows from the 1st of startMonth's month at hour:00:00 to the last day of
// endMonth's month at hour:59:59 (the days of the two dates are not used).
QList<ObservationWindow> Monthly(const QDate& startMonth, const QDate& endMonth, int hour);

// Windows from start while t < end, each 86400 s or up to end.
QList<ObservationWindow> Between(qint64 start, qint64 end);

qint64 WallSeconds(const QDate& day, int hour, int minute = 0, int second = 0);

} // namespace ObservationWindows

// Daily rainfall: the rain gauge's readings summed over each observation window.
// A window holds the readings after its start up to and including its end: a
// reading stamped at the hour reports the rain of the minutes before it, so it
// counts for the window that ends there and for no other. The span of all windows
// is read once through the year reader, which splits a long span over several
// connections, and each reading is added to its window as it comes.
class RainWindowSums
{
public:
    struct Sum
    {
        bool any = false;   // at least one usable reading
        double total = 0;
    };

    explicit RainWindowSums(const QList<ObservationWindow>& windows);

    const QList<Sum>& Sums() const { return m_sums; }
    // Windows summed so far (every one after a successful Read).
    qsizetype Completed() const { return m_current; }

    // Sums the station's channel (1 … 16) of the table (dCurrent or dHistory) over
    // the windows, leaving out missing values (32767); false with error on failure,
    // the windows before the failure then Completed().
    bool Read(DbConnection& conn, const QString& table, int idfac, int channel, QString* error);

private:
    QList<ObservationWindow> m_windows;
    QList<Sum> m_sums;
    qsizetype m_current = 0;
};
