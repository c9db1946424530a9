/*
 * Keeps one repeating QTimer per id in a map, created on the first Set and reused after that. Each
 * timer's timeout calls the stored callback with its id.
 */
#include "host/realtime/StationTimers.h"

void StationTimers::Set(int id, int periodMs)
{
    auto& timer = m_timers[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        // The timer is also the connection's context, so the connection goes away with the timer
        // when Kill erases it.
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this, id] { m_onTimeout(id); });
    }
    timer->start(periodMs);
}

void StationTimers::Kill(int id)
{
    m_timers.erase(id);
}

int StationTimers::Interval(int id) const
{
    const auto it = m_timers.find(id);
    // Unknown ids and timers that are not active both give -1.
    return it != m_timers.end() && it->second->isActive() ? it->second->interval() : -1;
}

QList<int> StationTimers::Running() const
{
    QList<int> ids;
    for (const auto& [id, timer] : m_timers) {
        if (timer->isActive())
            ids.append(id);
    }
    return ids;
}
