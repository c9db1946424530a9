/*
 * Checks a download cycle as entered, turns a cycle into a timer period, and lists the timer
 * changes after a station delete. It keeps no state.
 */
#include "core/realtime/DownloadSchedule.h"

#include "core/realtime/RealtimeIds.h"

#include <algorithm>

namespace DownloadSchedule {

CycleCheck CheckCycle(const QString& minutes, const QString& seconds, int current)
{
    if (minutes.trimmed().isEmpty() || seconds.trimmed().isEmpty())
        return {CycleCheck::Empty, 0, RealtimeIds::kStrSetCycle};
    bool okMinutes = false;
    bool okSeconds = false;
    const qlonglong m = minutes.trimmed().toLongLong(&okMinutes);
    const qlonglong s = seconds.trimmed().toLongLong(&okSeconds);
    // Bounded before multiplying, so that no entry can overflow the sum.
    constexpr qlonglong kLimit = kMaxCycleSeconds;
    if (!okMinutes || !okSeconds || m < -kLimit || m > kLimit || s < -kLimit || s > kLimit)
        return {CycleCheck::Invalid, 0, RealtimeIds::kStrCycleWrong};
    // Each part may be negative as long as the sum is in range: e.g. 2 minutes and -30 seconds
    // give 90, while 0 and 0 give 0 and are refused.
    const qlonglong total = m * 60 + s;
    if (total < 1 || total > kLimit)
        return {CycleCheck::Invalid, 0, RealtimeIds::kStrCycleWrong};
    // Unchanged and Changed carry message 0, so there is nothing to show.
    if (total == current)
        return {CycleCheck::Unchanged, current, 0};
    return {CycleCheck::Changed, static_cast<int>(total), 0};
}

int TimerPeriodMs(int cycleSeconds)
{
    // e.g. 0 gives 1000 ms, and 2147483 gives 2147483000, which still fits an int.
    return std::clamp(cycleSeconds, 1, kMaxCycleSeconds) * 1000;
}

QList<TimerAction> RearmAfterDelete(int deleted, const QList<StationTimer>& remaining)
{
    const int count = static_cast<int>(remaining.size());
    // The timer numbered count + 1 is killed first, since no station holds that number after the
    // others move down.
    QList<TimerAction> actions{{count + 1, false, 0}};
    // Every station from the deleted number up gets its timer set again from its own settings; a
    // number of 0 or less starts from 1. E.g. deleting 2 of 4 kills 4, then sets 2 and 3.
    for (int id = std::max(deleted, 1); id <= count; ++id) {
        const StationTimer& station = remaining[id - 1];
        if (station.timed)
            actions.append({id, true, TimerPeriodMs(station.cycle)});
        else
            actions.append({id, false, 0});
    }
    return actions;
}

} // namespace DownloadSchedule
