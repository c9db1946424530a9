#pragma once

#include "core/analysis/ObservationWindows.h"

#include <QList>
#include <QString>

#include <vector>

class DbConnection;
class WaterAdditions;

// Pan evaporation between two observations: once a day, at the observation hour,
// the pan's level (the first reading in the hour that begins then) and the water
// poured in during that hour. Between two such observations
//
//     evaporation = earlier level - later level + water added in the earlier hour.
//
// This is the observer's definition, by observation-hour pairs; the month curve
// counts evaporation by calendar days, a different figure (see its own code).
namespace ObservationHourEvaporation {

// One window's observation: the level when its hour had a usable reading.
struct Observation
{
    bool hasLevel = false;
    double level = 0;
    double added = 0;
};

// One pair of observations: the later one's window and the figures.
struct Pair
{
    qsizetype laterWindow = 0;
    double earlierLevel = 0;
    double laterLevel = 0;
    double added = 0;       // water added in the earlier observation's hour
    double evaporation = 0;
};

// Each observation with a level pairs with the last earlier one that had one;
// an hour without a level is passed over, its water with it.
QList<Pair> PairObservations(const std::vector<Observation>& observations);

// The day a pair belongs to: the day of the later observation, which is the day
// the window before it ends on.
QDate PairDay(const QList<ObservationWindow>& windows, const Pair& pair);

struct MonthTotal
{
    int year = 0;
    int month = 0;
    double total = 0;
};

// The pairs' evaporation summed by the month of their day, in order; a month
// without a pair has no total.
QList<MonthTotal> SumByMonth(const QList<ObservationWindow>& windows, const QList<Pair>& pairs);

// Collects the observations of the windows from readings in time order and from
// the water additions.
class Collector
{
public:
    explicit Collector(const QList<ObservationWindow>& windows);

    void AddReading(qint64 wallSeconds, double value);
    void AddWater(qint64 wallSeconds, double amount);
    const std::vector<Observation>& Observations() const { return m_observations; }
    // Windows whose observation hour no later reading can change.
    qsizetype Completed() const { return m_current; }

    // Reads the levels from the data table (dCurrent or dHistory) and the water
    // from addw. False with error on failure: the observations then stop at the
    // last window that was complete before it.
    bool Read(DbConnection& data, const QString& table, int idfac, int channel, WaterAdditions& water,
              QString* error);

private:
    qsizetype HourOf(qint64 wallSeconds) const;

    QList<ObservationWindow> m_windows;
    std::vector<Observation> m_observations;
    qsizetype m_current = 0;
};

} // namespace ObservationHourEvaporation
