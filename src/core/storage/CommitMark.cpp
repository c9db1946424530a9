#include "core/storage/CommitMark.h"

#include "core/storage/DbConnection.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// Whether the database has the table; nothing when it cannot be asked.
std::optional<bool> HasTable(DbConnection& conn)
{
    QSqlQuery q;
    const QString sql = conn.Engine() == DbEngine::Sqlite
        ? u"SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'dIntakeMark' COLLATE NOCASE"_s
        : u"SELECT count(*) FROM pg_catalog.pg_tables WHERE tablename = 'dintakemark' "
          "AND schemaname = ANY (current_schemas(false))"_s;
    if (!conn.EnsureOpen() || !conn.Prepare(q, sql) || !conn.Run(q) || !q.next())
        return std::nullopt;
    return q.value(0).toInt() > 0;
}

} // namespace

void CommitMark::Arm(const QString& writer, qint64 seq)
{
    m_writer = writer;
    m_seq = seq;
}

bool CommitMark::Set(DbConnection& conn)
{
    if (!Armed())
        return true;
    if (m_tableGeneration != conn.Generation()) {
        if (!conn.Exec(u"CREATE TABLE IF NOT EXISTS dIntakeMark (writer text PRIMARY KEY, seq bigint NOT NULL)"_s))
            return false;
        m_tableGeneration = conn.Generation();
    }
    if (conn.Exec(u"INSERT INTO dIntakeMark (writer, seq) VALUES (?, ?) "
                  "ON CONFLICT (writer) DO UPDATE SET seq = EXCLUDED.seq"_s,
                  {m_writer, m_seq}))
        return true;
    // A table made in a transaction that was rolled back is not there.
    m_tableGeneration = ~quint64(0);
    return false;
}

std::optional<QHash<QString, qint64>> CommitMark::Read(DbConnection& conn)
{
    const std::optional<bool> exists = HasTable(conn);
    if (!exists)
        return std::nullopt;
    QHash<QString, qint64> marks;
    if (!*exists)
        return marks;
    QSqlQuery q;
    if (!conn.Prepare(q, u"SELECT writer, seq FROM dIntakeMark"_s) || !conn.Run(q))
        return std::nullopt;
    while (q.next())
        marks.insert(q.value(0).toString(), q.value(1).toLongLong());
    return marks;
}

bool CommitMark::Forget(DbConnection& conn, const QString& writer)
{
    return conn.Exec(u"DELETE FROM dIntakeMark WHERE writer = ?"_s, {writer});
}
