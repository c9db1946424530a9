/*
 * Runs one span delete in a transaction and reports whether it committed. On a server engine the
 * transaction also sets a CommitMark under a fresh id. If the COMMIT fails, Settle reads that mark
 * on the same connection to learn the outcome. Forgotten removes the mark once the delete is known
 * to have committed. RunSettled chains Run and repeated Settle calls, with pauses between them,
 * until the result is known or the work is cancelled.
 */
#include "core/analysis/SpanDelete.h"

#include "core/analysis/AnalysisDb.h"
#include "core/storage/CommitMark.h"
#include "core/storage/WorkGuard.h"

#include <QUuid>

#include <utility>

using namespace Qt::StringLiterals;

SpanDelete::SpanDelete(AnalysisDb& db, QString table, int idfac, QDateTime from, QDateTime to)
    : m_db(db), m_table(std::move(table)), m_idfac(idfac), m_from(std::move(from)), m_to(std::move(to))
{
}

SpanDelete::Outcome SpanDelete::Run()
{
    DbConnection& conn = m_db.Connection();
    const bool server = conn.Engine() != DbEngine::Sqlite;
    // Each Run gets a new id, so a mark found later can only belong to this attempt.
    m_mark = u"span-delete/"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    CommitMark mark;
    // SQLite gets no mark, and a failed commit there is reported as Refused.
    if (server)
        mark.Arm(m_mark, m_idfac);
    if (!conn.Begin() || !m_db.DeleteRows(m_table, m_idfac, m_from, m_to, &m_rows) || !mark.Set(conn)) {
        // Nothing was committed: a session given up meanwhile is rolled
        // back by the server once it hears that the session went.
        Outcome out{Result::Refused, 0, conn.LastError()};
        conn.Rollback();
        return out;
    }
    if (conn.Commit())
        return Forgotten({Result::Deleted, m_rows, {}});
    // On a server, the failure may be only the lost answer, so the outcome is Unknown and the mark
    // is checked at once.
    const Outcome failed{server ? Result::Unknown : Result::Refused, 0, conn.LastError()};
    conn.Rollback();
    return server ? Settle(failed) : failed;
}

SpanDelete::Outcome SpanDelete::Settle()
{
    return Settle({Result::Unknown, 0, {}});
}

SpanDelete::Outcome SpanDelete::Settle(const Outcome& before)
{
    DbConnection& conn = m_db.Connection();
    const std::optional<bool> committed = CommitMark::Has(conn, m_mark);
    // With no answer the outcome stays Unknown, keeping the earlier error unless the connection
    // now reports one.
    if (!committed) {
        Outcome out = before;
        out.result = Result::Unknown;
        if (!conn.LastError().isEmpty())
            out.error = conn.LastError();
        return out;
    }
    // The mark is absent, so the delete did not commit; the error from before is kept.
    if (!*committed)
        return {Result::Refused, 0, before.error};
    return Forgotten({Result::Deleted, m_rows, {}});
}

SpanDelete::Outcome SpanDelete::Forgotten(Outcome done)
{
    // Only the delete's answer needed it; one left behind harms nothing.
    if (!m_mark.isEmpty() && m_db.Connection().Engine() != DbEngine::Sqlite)
        CommitMark::Forget(m_db.Connection(), m_mark);
    return done;
}

SpanDelete::Outcome SpanDelete::RunSettled(const std::atomic<bool>& cancel,
                                           const std::function<void(const Outcome&)>& unknown, int retryMs)
{
    Outcome out = Run();
    // The callback runs once, after Run only, not after each Settle that still gives Unknown.
    if (out.result == Result::Unknown && unknown)
        unknown(out);
    // The loop ends when the outcome is known or Pause returns false; in the second case the
    // outcome is left Unknown.
    while (out.result == Result::Unknown && WorkGuard::Pause(retryMs, cancel))
        out = Settle(out);
    return out;
}
