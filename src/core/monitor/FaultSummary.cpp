/*
 * Keeps a running total and an untold count, and decides each line by comparing nowMs with the
 * last line's time.
 */
#include "core/monitor/FaultSummary.h"

#include <utility>

FaultSummary::Line FaultSummary::Add(qint64 count, qint64 nowMs)
{
    m_total += count;
    if (!std::exchange(m_on, true)) {
        m_lastLineMs = nowMs;
        return {Tell::Start, count, m_total};
    }
    m_untold += count;
    // With a period of 600000, adds at 0, 300000 and 600000 give Start, Nothing, then a Summary
    // covering the last two counts.
    if (nowMs - m_lastLineMs < m_periodMs)
        return {Tell::Nothing, 0, m_total};
    m_lastLineMs = nowMs;
    return {Tell::Summary, std::exchange(m_untold, 0), m_total};
}

FaultSummary::Line FaultSummary::Clear()
{
    if (!std::exchange(m_on, false))
        return {};
    const Line end{Tell::End, m_total, m_total};
    m_untold = 0;
    m_total = 0;
    return end;
}
