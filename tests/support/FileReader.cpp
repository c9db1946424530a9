/*
 * Holds a read open on a SQLite file: Hold opens a connection, switches to a rollback journal,
 * begins a transaction and leaves a SELECT standing on a row; Release finishes the query, rolls
 * back and closes.
 */
#include "FileReader.h"

using namespace Qt::StringLiterals;

bool FileReader::Hold(const DbConnectionSettings& file, const QString& table)
{
    // The chain stops at the first failing step; an empty table also gives false, since next()
    // finds no row.
    return m_conn.Open(file, u"test-reader", DbKind::None) && m_conn.Exec(u"PRAGMA journal_mode=DELETE"_s)
        && m_conn.Begin() && m_conn.Prepare(m_read, u"SELECT 1 FROM %1"_s.arg(table)) && m_conn.Run(m_read)
        && m_read.next();
}

void FileReader::Release()
{
    // Returns early when not open, so a Release before the destructor leaves nothing for it to do.
    if (!m_conn.IsOpen())
        return;
    m_read.finish();
    m_conn.Rollback();
    m_conn.Close();
}
