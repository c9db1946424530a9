#include "core/monitor/StationRemovalItem.h"

std::optional<StationRemoval::Outcome> StationRemovalItem::Reached(const Waiting& waiting,
                                                                  const StationRemoval::Databases& databases,
                                                                  const std::atomic<bool>* ending)
{
    if (!m_request)
        return std::nullopt;
    const bool failing = waiting.unusable || !waiting.error.isEmpty();
    if (waiting.rows == 0 && !failing) {
        const StationRemoval::Outcome out = StationRemoval::Run(*m_request, databases, ending);
        m_request.reset();
        return out;
    }
    // The rest of the spool goes first, a slice at a time.
    if (waiting.replaying && !failing)
        return std::nullopt;
    StationRemoval::Outcome out;
    out.request = *m_request;
    out.result = StationRemoval::Result::Refused;
    out.waiting = waiting.rows;
    out.database = waiting.database;
    out.error = waiting.error;
    m_request.reset();
    return out;
}
