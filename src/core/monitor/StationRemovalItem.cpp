/*
 * Drives one station delete through the writer's passes. Take stores the request, and Reached
 * either runs it once nothing waits or refuses it when what waits cannot be stored. A delete left
 * unsettled becomes a record, which Carry tries again at most every kRetryMs. Follow keeps the
 * last outcome for both paths, so that only changes reach the operator and HoldsWeb knows when the
 * web copy may store again. Drop forgets a request not begun, and Resume takes up a record from
 * the last run.
 */
#include "core/monitor/StationRemovalItem.h"

#include <algorithm>

void StationRemovalItem::Resume(const StationRemovalRecord& record)
{
    m_record = record;
    m_webDone = false;
    m_last.reset();
    // A deadline of 0 has already expired, so the first pass after a start tries at once; m_last
    // is cleared so that this first outcome counts as news.
    m_nextTry = QDeadlineTimer(0);
}

std::optional<StationRemoval::Outcome> StationRemovalItem::Reached(const Waiting& waiting,
                                                                  const StationRemoval::Databases& databases,
                                                                  const std::atomic<bool>* ending)
{
    // While a delete is carried, a request taken meanwhile stays in m_request and waits until the
    // record is settled.
    if (m_record)
        return Carry(databases, ending);
    if (!m_request)
        return std::nullopt;
    const bool failing = waiting.unusable || !waiting.error.isEmpty();
    if (waiting.rows == 0 && !failing) {
        const StationRemoval::Outcome out = StationRemoval::Run(*m_request, databases, ending);
        m_request.reset();
        // Only an unknown commit, or a removal not yet in every database, becomes a record;
        // Refused, Ended and a finished removal end here.
        if (out.result == StationRemoval::Result::Unknown || (out.result == StationRemoval::Result::Removed && !out.Finished())) {
            m_record = StationRemovalRecord{out.request.id,   out.request.FacIndex,     out.request.count,
                                            out.request.deleteOwnRows, out.request.name, databases.data.Describe(),
                                            out.result == StationRemoval::Result::Removed};
            // The first carried try comes kRetryMs later, not at the next pass.
            m_nextTry = QDeadlineTimer(kRetryMs);
        }
        Follow(out, databases);
        return out;
    }
    // The rest of the spool goes first, a slice at a time.
    if (waiting.replaying && !failing)
        return std::nullopt;
    // Readings wait and cannot be stored now, so the delete is refused with what waits and why,
    // and the request is forgotten.
    StationRemoval::Outcome out;
    out.request = *m_request;
    out.result = StationRemoval::Result::Refused;
    out.waiting = waiting.rows;
    out.database = waiting.database;
    out.error = waiting.error;
    out.forOther = waiting.forOther;
    m_request.reset();
    return out;
}

std::optional<StationRemoval::Outcome> StationRemovalItem::Carry(const StationRemoval::Databases& databases,
                                                                 const std::atomic<bool>* ending)
{
    if (!m_nextTry.hasExpired() || (ending && ending->load()))
        return std::nullopt;
    if (!m_dataGuarded && databases.watch) {
        m_data.GuardAnswers(*databases.watch, databases.answerMs, ending);
        m_dataGuarded = true;
    }
    StationRemoval::Outcome out = StationRemoval::Carry(*m_record, databases, &m_data, ending);
    m_nextTry = QDeadlineTimer(kRetryMs);
    // The readings counted by an earlier try are the delete's too.
    if (m_last) {
        for (const StationRemoval::OwnRows& earlier : m_last->own) {
            const bool counted = std::any_of(out.own.cbegin(), out.own.cend(), [&earlier](const StationRemoval::OwnRows& o) {
                return o.database == earlier.database;
            });
            if (!counted)
                out.own.append(earlier);
        }
    }
    // An Unknown that brings no text keeps the earlier try's error, so the operator still sees a
    // reason.
    if (out.result == StationRemoval::Result::Unknown && out.error.isEmpty() && m_last)
        out.error = m_last->error;
    const bool news = Follow(out, databases);
    // Once settled either way, the record, the last outcome and the data connection go; a Removed
    // that is not finished marks the record as committed in the data database.
    if (out.result == StationRemoval::Result::Refused || out.Finished()) {
        m_record.reset();
        m_last.reset();
        m_data.Close();
    } else if (out.result == StationRemoval::Result::Removed) {
        m_record->dataCommitted = true;
    }
    return news ? std::optional<StationRemoval::Outcome>(out) : std::nullopt;
}

bool StationRemovalItem::Follow(const StationRemoval::Outcome& out, const StationRemoval::Databases& databases)
{
    m_webDone = out.result == StationRemoval::Result::Removed && !out.WebUnfinished(databases);
    // News only when the result or the unfinished part changes; the first outcome is always news.
    const bool news = !m_last || m_last->result != out.result || m_last->unfinished != out.unfinished;
    m_last = out;
    return news;
}

void StationRemovalItem::Drop()
{
    // m_record is left as it is, for the next start to Resume.
    m_request.reset();
    m_data.Close();
}
