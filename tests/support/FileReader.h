#pragma once

#include "core/storage/DbConnection.h"

#include <QSqlQuery>
#include <QString>

// Another program's reader of a SQLite file, in the middle of a read with a
// rollback journal: a write there gets under way, but its commit waits for
// the reader and fails once its busy time is over - a database that cannot
// take a change after others did.
class FileReader
{
public:
    // Turns the file to a rollback journal and reads a row of `table`.
    bool Hold(const DbConnectionSettings& file, const QString& table);
    void Release();
    ~FileReader() { Release(); }

private:
    DbConnection m_conn;
    QSqlQuery m_read;
};
