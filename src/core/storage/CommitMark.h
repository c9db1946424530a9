#pragma once

#include <QString>

#include <optional>

class DbConnection;

// The receipt of a writer's server transactions: one row per writer in
// dIntakeMark that each transaction sets to its own number before it commits.
// When a commit went out and its answer was lost (the server stopped, the
// link broke), the rows may be stored or not; asking for the writer's row
// afterwards tells which, so that they are neither lost nor stored twice.
// SQLite files need none: a failed commit there stored nothing.
class CommitMark
{
public:
    CommitMark();

    // Inside the transaction: takes the next number and writes it; false
    // (with the connection's LastError) when it cannot.
    bool Set(DbConnection& conn);
    // The number the last Set wrote.
    qint64 Current() const { return m_seq; }
    // Whether the transaction that wrote `seq` was committed; nothing when
    // the server cannot be asked now.
    std::optional<bool> Landed(DbConnection& conn, qint64 seq);

private:
    bool EnsureTable(DbConnection& conn);

    QString m_writer;
    qint64 m_seq = 0;
    quint64 m_tableGeneration = ~quint64(0);
};
