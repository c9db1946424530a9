/*
 * Accumulates the maximum, minimum, sum and count of each period from readings given in time
 * order, moving a single period index that only goes forward.
 */
#include "core/analysis/StatAggregate.h"

#include "core/analysis/CellFormat.h"

namespace Statistics {

bool IsSummedElement(int baseCode)
{
    return baseCode == 104 || baseCode == 110;
}

PeriodAggregator::PeriodAggregator(const PeriodList& periods)
    : m_periods(periods), m_stats(periods.size())
{
}

void PeriodAggregator::Add(std::int64_t seconds, double value)
{
    if (IsMissingValue(value))
        return;
    const std::size_t n = m_periods.size();
    // Periods that ended before the reading are skipped. Since m_index never moves back, a reading
    // earlier than one already added cannot reach an earlier period.
    while (m_index < n && seconds > m_periods.ends[m_index])
        ++m_index;
    // A reading at or before the start of this period falls in a gap or before the first period,
    // and is dropped.
    if (m_index == n || seconds <= m_periods.starts[m_index])
        return;
    PeriodStat& s = m_stats[m_index];
    // The first value seeds max and min, so the zero defaults never take part.
    if (s.count == 0) {
        s.max = value;
        s.min = value;
    } else {
        s.max = std::max(s.max, value);
        s.min = std::min(s.min, value);
    }
    s.sum += value;
    ++s.count;
}

} // namespace Statistics
