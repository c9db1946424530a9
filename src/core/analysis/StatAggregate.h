#pragma once

#include "core/analysis/StatPeriods.h"

#include <cstdint>
#include <vector>

namespace Statistics {

// The valid values of one period: 32767 (the missing value) never enters.
struct PeriodStat
{
    double max = 0;
    double min = 0;
    double sum = 0;
    std::int64_t count = 0;

    double Average() const { return count ? sum / double(count) : 0; }
};

// Rain (104) and evaporation (110) are summed; every other element gets its
// maximum, minimum and average.
bool IsSummedElement(int baseCode);

// Sorts readings into the periods of a list in one forward pass: a reading at t
// goes to the period with start < t <= end. The readings must come in time
// order, the periods ascend and do not overlap. A reading outside every period
// is passed over, and so is the missing value.
class PeriodAggregator
{
public:
    explicit PeriodAggregator(const PeriodList& periods);

    void Add(std::int64_t seconds, double value);
    const std::vector<PeriodStat>& Stats() const { return m_stats; }

private:
    const PeriodList& m_periods;
    std::vector<PeriodStat> m_stats;
    std::size_t m_index = 0;
};

} // namespace Statistics
