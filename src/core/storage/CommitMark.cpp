#include "core/storage/CommitMark.h"

#include "core/storage/DbConnection.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

void CommitMark::Arm(const QString& writer, qint64 seq)
{
    m_writer = writer;
    m_seq = seq;
}

bool CommitMark::Set(DbConnection& conn)
{
    if (!Armed())
        return true;
    // The table is the schema's, made when the database was opened: a table
    // made here would go with a transaction that fails, and the next would
    // fail for want of it instead of for its own cause.
    return conn.Exec(u"INSERT INTO dIntakeMark (writer, seq) VALUES (?, ?) "
                     "ON CONFLICT (writer) DO UPDATE SET seq = EXCLUDED.seq"_s,
                     {m_writer, m_seq});
}

std::optional<QHash<QString, qint64>> CommitMark::Read(DbConnection& conn)
{
    QHash<QString, qint64> marks;
    // The server hands the rows over as they are read.
    const DbConnection::Awaiting awaiting(conn);
    QSqlQuery q;
    if (!conn.EnsureOpen() || !conn.Prepare(q, u"SELECT writer, seq FROM dIntakeMark"_s) || !conn.Run(q))
        return std::nullopt;
    while (q.next())
        marks.insert(q.value(0).toString(), q.value(1).toLongLong());
    // Marks cut off on the way would pass stored items for missing ones.
    if (!conn.ReadToEnd(q))
        return std::nullopt;
    return marks;
}

std::optional<bool> CommitMark::Has(DbConnection& conn, const QString& writer)
{
    const DbConnection::Awaiting awaiting(conn);
    if (!conn.EnsureOpen())
        return std::nullopt;
    QSqlQuery q;
    if (conn.Engine() == DbEngine::Sqlite) {
        if (!conn.Prepare(q, u"SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'dIntakeMark'"_s)
            || !conn.Run(q) || !q.next())
            return std::nullopt;
        if (q.value(0).toInt() == 0)
            return false;
    }
    if (!conn.Prepare(q, u"SELECT seq FROM dIntakeMark WHERE writer = ?"_s))
        return std::nullopt;
    q.bindValue(0, writer);
    if (!conn.Run(q))
        return std::nullopt;
    if (q.next())
        return true;
    if (!conn.ReadToEnd(q))
        return std::nullopt;
    return false;
}

bool CommitMark::Forget(DbConnection& conn, const QString& writer)
{
    return conn.Exec(u"DELETE FROM dIntakeMark WHERE writer = ?"_s, {writer});
}
