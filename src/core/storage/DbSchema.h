#pragma once

#include <QStringList>

class DbConnection;

// The databases of the program and the tables each one holds.
enum class DbKind {
    None,            // open only, create nothing
    Station,         // Data/Access/ele.db: equ, elepro
    Data,            // Data/Access/dat.db or the server: dCurrent, dHistory, dHzdzfz, dIntakeMark
    User,            // Data/Log/user.db: LogUser
    WebData,         // Web/data/dat.db: equ, dCurrent, dHistory, dIntakeMark
    WebElement,      // Web/data/ele.db: elepro (web form)
    WaterAdditions,  // Tools/zfl/zfl.db: addw
    MonthReport,     // Tools/baobiao/drm.db: pmonth
    Backup           // Backup/NAME.db: equ, elepro, dCurrent, dHistory, dHzdzfz, dIntakeMark (empty)
};

namespace DbSchema {

// Creates the tables of the kind that the database lacks. The data tables are read
// by station and time: in a SQLite file they are stored in (idfac, time, idm) order,
// so every row needs its station, time and row id (DataTableWriter hands out idm;
// a file of the earlier form is moved into that order once, rows and row ids kept,
// here in place or, for the program's data file, by DataFileRewrite at start);
// on the server the (idfac, time) index carries the values. Other tables that
// exist are left as they are, rows and all. False (with the connection's
// LastError) when a missing table cannot be created.
bool Ensure(DbConnection& conn, DbKind kind);

// The names of the kind's tables, as the program writes them.
QStringList Tables(DbKind kind);

// Whether in-place moves of data tables of the earlier form run when a data
// file (DbKind::Data) is opened (on by default). The program turns them off: its data file is rewritten
// at start-up beside the old one (DataFileRewrite), with its progress shown,
// and until then the earlier form is read as it is.
void SetMigrateInPlace(bool on);

// For a SQLite data table ("dCurrent", "dHistory", "dHzdzfz", any case): the
// statements that make it in station and time order under its own name, and its
// number of value columns. Empty and 0 for any other name.
QStringList ClusteredTableSql(const QString& table);
int ValueCountOf(const QString& table);

// The value columns of the data tables: "e1" … "e16" (dCurrent, dHistory).
inline constexpr int kValueColumns = 16;
// "e1" … "e8" (dHzdzfz).
inline constexpr int kStatusColumns = 8;

} // namespace DbSchema
