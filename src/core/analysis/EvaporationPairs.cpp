/*
 * Works out pan evaporation from observation-hour windows. A Collector keeps one Observation per
 * window. Levels come from readings fed in time order through a cursor that only moves forward,
 * and water is placed in a window by binary search. PairObservations links each observation that
 * has a level to the previous one that has a level, and SumByMonth totals the pairs by the month
 * of PairDay. Read feeds the Collector: the water additions first, then the readings streamed from
 * YearReader into AddReading.
 */
#include "core/analysis/EvaporationPairs.h"

#include "core/analysis/CellFormat.h"
#include "core/common/CommonHelpers.h"
#include "core/storage/WaterAdditions.h"
#include "core/storage/YearReader.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ObservationHourEvaporation {

namespace {

constexpr qint64 kHour = 3600;

} // namespace

QList<Pair> PairObservations(const std::vector<Observation>& observations)
{
    QList<Pair> pairs;
    const Observation* earlier = nullptr;
    for (std::size_t k = 0; k < observations.size(); ++k) {
        const Observation& o = observations[k];
        if (!o.hasLevel)
            continue;
        // The first observation with a level only becomes `earlier`. Each later one yields a pair
        // tagged with its own window k. For example, earlier level 50, later level 47 and 2 added
        // give 50 − 47 + 2 = 5.
        if (earlier)
            pairs.append({qsizetype(k), earlier->level, o.level, earlier->added,
                          earlier->level - o.level + earlier->added});
        // A window without a level never becomes `earlier`, so any water added in its hour is
        // never counted.
        earlier = &o;
    }
    return pairs;
}

QDate PairDay(const QList<ObservationWindow>& windows, const Pair& pair)
{
    const qsizetype before = pair.laterWindow - 1;
    // A window index with no window before it gives an invalid QDate.
    return before >= 0 && before < windows.size() ? windows[before].endDay : QDate();
}

QList<MonthTotal> SumByMonth(const QList<ObservationWindow>& windows, const QList<Pair>& pairs)
{
    QList<MonthTotal> months;
    for (const Pair& pair : pairs) {
        const QDate day = PairDay(windows, pair);
        // A new total starts whenever the year or month differs from the last one, so pairs must
        // come in day order for each month to get one total.
        if (months.isEmpty() || months.last().year != day.year() || months.last().month != day.month())
            months.append({day.year(), day.month(), 0});
        months.last().total += pair.evaporation;
    }
    return months;
}

Collector::Collector(const QList<ObservationWindow>& windows)
    : m_windows(windows), m_observations(std::size_t(windows.size()))
{
}

qsizetype Collector::HourOf(qint64 wallSeconds) const
{
    // The window whose start is the last one not after the time.
    const auto it = std::upper_bound(m_windows.begin(), m_windows.end(), wallSeconds,
                                     [](qint64 t, const ObservationWindow& w) { return t < w.start; });
    if (it == m_windows.begin())
        return -1;
    const qsizetype k = qsizetype(it - m_windows.begin()) - 1;
    // The time must lie in [start, start + 3600). With a start of 1000, time 4599 falls in the
    // hour and time 4600 gives −1.
    return wallSeconds < m_windows[k].start + kHour ? k : -1;
}

void Collector::AddReading(qint64 wallSeconds, double value)
{
    // Skips windows whose hour has already ended. Readings that come before the current window's
    // start are then dropped by the check below.
    while (m_current < m_windows.size() && wallSeconds >= m_windows[m_current].start + kHour)
        ++m_current;
    if (m_current >= m_windows.size() || wallSeconds < m_windows[m_current].start || IsMissingValue(value))
        return;
    Observation& o = m_observations[std::size_t(m_current)];
    // Only the first usable reading sets the level. Missing values return above, so a later valid
    // reading in the same hour can still set it.
    if (!o.hasLevel) {
        o.hasLevel = true;
        o.level = value;
    }
}

void Collector::AddWater(qint64 wallSeconds, double amount)
{
    const qsizetype k = HourOf(wallSeconds);
    // Water outside every observation hour is dropped. Several additions in one hour add up.
    if (k >= 0)
        m_observations[std::size_t(k)].added += amount;
}

bool Collector::Read(DbConnection& data, const QString& table, int idfac, int channel, WaterAdditions& water,
                     QString* error)
{
    // With no windows there is nothing to read, and the call counts as success.
    if (m_windows.isEmpty())
        return true;
    const QDateTime from = YearReader::FromWallSeconds(m_windows.first().start);
    const QDateTime to = YearReader::FromWallSeconds(m_windows.last().start + kHour);
    QList<WaterAdditions::Addition> additions;
    if (!water.ListSpan(idfac, channel, from, to, additions)) {
        if (error)
            *error = water.LastError();
        // A failure reading the water leaves no observations and no completed windows.
        m_observations.clear();
        m_current = 0;
        return false;
    }
    for (const WaterAdditions::Addition& a : additions) {
        const QDateTime t = WallClockFromText(a.time);
        if (t.isValid())
            AddWater(YearReader::WallSeconds(t), a.amount);
    }
    YearReader reader(data);
    const YearReader::Table which =
        table == u"dCurrent"_s ? YearReader::Table::Current : YearReader::Table::History;
    const bool ok = reader.Read(idfac, which, {channel}, from, to,
                                [this](qint64 seconds, const double* values) { AddReading(seconds, values[0]); });
    if (!ok) {
        if (error)
            *error = reader.LastError();
        // On a failed read, only the windows before the cursor are kept, since the current hour
        // might still have been missing a reading.
        m_observations.resize(std::size_t(m_current));
        return false;
    }
    // After a full read every window counts as complete.
    m_current = m_windows.size();
    return true;
}

} // namespace ObservationHourEvaporation
