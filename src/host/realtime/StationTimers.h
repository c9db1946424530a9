#pragma once

#include <QList>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

// One repeating timer per station (the id is the station's number) that calls
// back with its id: what the real-time page's timed download runs on.
class StationTimers
{
public:
    explicit StationTimers(std::function<void(int id)> onTimeout) : m_onTimeout(std::move(onTimeout)) {}

    // Starts the station's timer, or restarts it with the new period.
    void Set(int id, int periodMs);
    void Kill(int id);
    // Period of the station's timer in ms; -1 when none runs.
    int Interval(int id) const;
    QList<int> Running() const;

private:
    std::function<void(int)> m_onTimeout;
    std::map<int, std::unique_ptr<QTimer>> m_timers;
};
