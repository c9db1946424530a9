#include "core/storage/CommitMark.h"

#include "core/storage/DbConnection.h"

#include <QSqlQuery>
#include <QUuid>

using namespace Qt::StringLiterals;

CommitMark::CommitMark() : m_writer(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

bool CommitMark::EnsureTable(DbConnection& conn)
{
    if (m_tableGeneration == conn.Generation())
        return true;
    if (!conn.Exec(u"CREATE TABLE IF NOT EXISTS dIntakeMark (writer text PRIMARY KEY, seq bigint NOT NULL)"_s))
        return false;
    m_tableGeneration = conn.Generation();
    return true;
}

bool CommitMark::Set(DbConnection& conn)
{
    if (!EnsureTable(conn))
        return false;
    ++m_seq;
    return conn.Exec(u"INSERT INTO dIntakeMark (writer, seq) VALUES (?, ?) "
                     "ON CONFLICT (writer) DO UPDATE SET seq = EXCLUDED.seq"_s,
                     {m_writer, m_seq});
}

std::optional<bool> CommitMark::Landed(DbConnection& conn, qint64 seq)
{
    if (!conn.EnsureOpen() || !EnsureTable(conn))
        return std::nullopt;
    QSqlQuery q;
    if (!conn.Prepare(q, u"SELECT seq FROM dIntakeMark WHERE writer = ?"_s))
        return std::nullopt;
    q.bindValue(0, m_writer);
    if (!conn.Run(q))
        return std::nullopt;
    return q.next() && q.value(0).toLongLong() == seq;
}
