#pragma once

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>

class AnalysisDb;

// The data query's delete of one station's rows over a span, told only as it
// ended in the database. A server's answer to the COMMIT can be lost on the
// way (the server or the network falling silent just then), and the delete
// may hold or not: its transaction therefore writes a mark of its own, which
// the same connection reads back once the server answers again (the
// connection asks nothing while the session it gave up may still commit), so
// that the outcome is settled from the database, never guessed. A file's
// commit either happens or fails: it needs no mark.
class SpanDelete
{
public:
    enum class Result {
        Deleted,   // committed: `rows` went
        Refused,   // nothing changed: `error` says why
        Unknown    // the server has not said whether it committed (`error`): Settle asks again
    };
    struct Outcome
    {
        Result result = Result::Refused;
        qint64 rows = 0;
        QString error;
    };

    // `db` is open and outlives the delete.
    SpanDelete(AnalysisDb& db, QString table, int idfac, QDateTime from, QDateTime to);

    Outcome Run();
    // After Unknown: asks the database whether the delete committed; Unknown
    // while it does not answer.
    Outcome Settle();

    // Runs it and, while its outcome is unknown, asks again every `retryMs`
    // until the outcome is known or `cancel` is set (then Unknown). `unknown`
    // is told once, when the outcome first is.
    Outcome RunSettled(const std::atomic<bool>& cancel, const std::function<void(const Outcome&)>& unknown,
                       int retryMs = 2000);

    // The name of the mark in dIntakeMark, for tests.
    const QString& Mark() const { return m_mark; }

private:
    Outcome Settle(const Outcome& before);
    // A delete that committed: its mark goes.
    Outcome Forgotten(Outcome done);

    AnalysisDb& m_db;
    const QString m_table;
    const int m_idfac;
    const QDateTime m_from;
    const QDateTime m_to;
    QString m_mark;
    qint64 m_rows = 0;
};
