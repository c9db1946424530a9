#pragma once

#include "core/storage/backup/BackupTables.h"

class DbConnection;
struct sqlite3;

// The measured rows between the database server and a backup file, in
// batches both ways.
namespace BackupSql {

// Server rows into the backup file, in station and time order, through a cursor
// so that memory stays flat however large the table.
bool CopyServerTable(DbConnection& src, sqlite3* bk, const DataTable& table, QString* error);

// Backup rows onto the server, whole columns per statement; with skipStored a
// row whose station and time the table holds already is left out.
bool CopyTableToServer(sqlite3* bk, DbConnection& dst, const DataTable& table, bool skipStored, QString* error);

} // namespace BackupSql
