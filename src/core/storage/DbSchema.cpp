#include "core/storage/DbSchema.h"

#include "core/common/CommonHelpers.h"
#include "core/storage/DbConnection.h"
#include "core/storage/StorageLog.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

enum class Table { Equ, Elepro, WebElepro, Current, History, Status, IntakeMark, LogUser, Addw, Pmonth };

QString TableName(Table t)
{
    switch (t) {
    case Table::Equ: return u"equ"_s;
    case Table::Elepro: return u"elepro"_s;
    case Table::WebElepro: return u"elepro"_s;
    case Table::Current: return u"dCurrent"_s;
    case Table::History: return u"dHistory"_s;
    case Table::Status: return u"dHzdzfz"_s;
    case Table::IntakeMark: return u"dIntakeMark"_s;
    case Table::LogUser: return u"LogUser"_s;
    case Table::Addw: return u"addw"_s;
    case Table::Pmonth: return u"pmonth"_s;
    }
    return {};
}

QList<Table> TablesOf(DbKind kind)
{
    switch (kind) {
    case DbKind::None: return {};
    case DbKind::Station: return {Table::Equ, Table::Elepro};
    case DbKind::Data: return {Table::Current, Table::History, Table::Status, Table::IntakeMark};
    case DbKind::User: return {Table::LogUser};
    case DbKind::WebData: return {Table::Equ, Table::Current, Table::History, Table::IntakeMark};
    case DbKind::WebElement: return {Table::WebElepro};
    case DbKind::WaterAdditions: return {Table::Addw};
    case DbKind::MonthReport: return {Table::Pmonth};
    // With the data file's tables, so that a restore can put a copy of the backup in its place.
    case DbKind::Backup:
        return {Table::Equ, Table::Elepro, Table::Current, Table::History, Table::Status, Table::IntakeMark};
    }
    return {};
}

bool IsDataTable(Table t)
{
    return t == Table::Current || t == Table::History || t == Table::Status;
}

QString ValueColumns(int count, QStringView type)
{
    QString out;
    for (int i = 1; i <= count; ++i)
        out += u", e"_s + QString::number(i) + u' ' + type;
    return out;
}

int ValueCount(Table t)
{
    return t == Table::Status ? DbSchema::kStatusColumns : DbSchema::kValueColumns;
}

QString ValueNames(int count)
{
    QString out;
    for (int i = 1; i <= count; ++i)
        out += u", e"_s + QString::number(i);
    return out;
}

// A data table of a SQLite file is stored in the order of its key (station, time,
// row id), so that one station's year lies together in the file however the
// stations' rows arrived. The key is the (idfac, time) index; the row id keeps an
// index of its own, from which writers take the next one.
QString CreateClusteredTable(Table t, const QString& name)
{
    const QString values = t == Table::Status
        ? ValueColumns(DbSchema::kStatusColumns, u"INTEGER")
        : ValueColumns(DbSchema::kValueColumns, QString(u"REAL DEFAULT "_s + MissingValueText()));
    return u"CREATE TABLE "_s + name + u" (idm INTEGER NOT NULL, idfac INTEGER NOT NULL, \"time\" TEXT NOT NULL"_s
        + values + u", PRIMARY KEY (idfac, \"time\", idm)) WITHOUT ROWID"_s;
}

QString IdmIndexName(Table t)
{
    return u"ix_"_s + TableName(t).toLower() + u"_idm"_s;
}

QString CreateIdmIndex(Table t)
{
    return u"CREATE UNIQUE INDEX "_s + IdmIndexName(t) + u" ON "_s + TableName(t) + u" (idm)"_s;
}

// Column kinds follow the original tables: texts TEXT, whole numbers INTEGER,
// measured values double precision; record times are "yyyy-MM-dd HH:mm:ss" text in
// SQLite files and timestamps on the server.
QString CreateStatement(Table t, DbEngine engine)
{
    const bool pg = engine == DbEngine::Postgres;
    switch (t) {
    case Table::Equ:
        return u"CREATE TABLE equ (idm INTEGER PRIMARY KEY AUTOINCREMENT, FacIndex INTEGER, "
               "FacName TEXT, FacAddress INTEGER, FacType INTEGER, FacComm INTEGER, "
               "CommPort INTEGER, CommSet TEXT, NetRIP TEXT, NetRPort INTEGER, NetLPort INTEGER, "
               "TimeOut INTEGER, ReLoad INTEGER, IntValC INTEGER, IntValH INTEGER, Expand INTEGER, "
               "Wele TEXT, WeleT TEXT, Remark TEXT, ResCmd TEXT, ord INTEGER, ResWarn TEXT)"_s;
    case Table::Elepro:
        return u"CREATE TABLE elepro (idm INTEGER PRIMARY KEY AUTOINCREMENT, FacIndex INTEGER, "
               "UserEle INTEGER, ParentEle INTEGER, UserDefName TEXT, AdjustValue INTEGER, "
               "ord TEXT, tmp TEXT)"_s;
    case Table::WebElepro:
        return u"CREATE TABLE elepro (fac INTEGER, \"index\" INTEGER, parent INTEGER, name TEXT, "
               "info TEXT, ord INTEGER, tmp INTEGER)"_s;
    case Table::Current:
    case Table::History:
    case Table::Status: {
        if (!pg)
            return CreateClusteredTable(t, TableName(t));
        const QString values = t == Table::Status
            ? ValueColumns(DbSchema::kStatusColumns, u"INTEGER")
            : ValueColumns(DbSchema::kValueColumns, QString(u"DOUBLE PRECISION NULL DEFAULT "_s + MissingValueText()));
        return u"CREATE TABLE "_s + TableName(t)
            + u" (idm BIGINT GENERATED BY DEFAULT AS IDENTITY (START WITH 1 INCREMENT BY 1) "
              "NOT NULL, idfac INTEGER NULL, \"time\" TIMESTAMP NULL"_s
            + values + u')';
    }
    case Table::IntakeMark:
        // The intake's receipts (CommitMark): per stream of items, the last one stored.
        return u"CREATE TABLE dIntakeMark (writer text PRIMARY KEY, seq bigint NOT NULL)"_s;
    case Table::LogUser:
        return u"CREATE TABLE LogUser (UserName TEXT, UserPwd TEXT, UserPerm INTEGER, "
               "CheckPwd INTEGER, CheckAuto INTEGER, CreateTime TEXT)"_s;
    case Table::Addw:
        return u"CREATE TABLE addw (FacIndex INTEGER, AddTime TEXT, AddVal REAL, Tongdao INTEGER)"_s;
    case Table::Pmonth: {
        QString sql = u"CREATE TABLE pmonth (id_num INTEGER PRIMARY KEY, riqi TEXT, ele_name TEXT, "
                      "yy_text TEXT"_s;
        for (int h = 0; h < 24; ++h)
            sql += u", h"_s + QString::number(h) + u" TEXT"_s;
        return sql + u", tjsum24 TEXT, tjavg24 TEXT, tjsum4 TEXT, tjavg4 TEXT, tjmax TEXT, tjmin TEXT)"_s;
    }
    }
    return {};
}

QString IndexName(Table t)
{
    // Lower case: the server folds unquoted names.
    return u"ix_"_s + TableName(t).toLower() + u"_idfac_time"_s;
}

// On the server the (idfac, time) index carries the values too, so that a
// station's span is read from the index alone, in time order.
QString ServerIndexName(Table t)
{
    return IndexName(t) + u"_values"_s;
}

QString CreateServerIndex(Table t)
{
    QString include;
    for (int i = 1; i <= ValueCount(t); ++i)
        include += (i > 1 ? u", e"_s : u"e"_s) + QString::number(i);
    return u"CREATE INDEX "_s + ServerIndexName(t) + u" ON "_s + TableName(t) + u" (idfac, \"time\") INCLUDE ("_s
        + include + u')';
}

bool HasTable(const QStringList& existing, const QString& name)
{
    for (const QString& table : existing) {
        if (table.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A SQLite file's tables and indexes, read in one query: the schema check
// runs on every file at each start.
struct SqliteCatalogue
{
    QStringList tables;
    QHash<QString, QString> tableSql; // by lower-case name
    QSet<QString> indexes;
};

bool ReadSqliteCatalogue(DbConnection& conn, SqliteCatalogue& out)
{
    QSqlQuery q;
    if (!conn.Prepare(q, u"SELECT type, name, sql FROM sqlite_master WHERE type IN ('table', 'index')"_s)
        || !conn.Run(q))
        return false;
    while (q.next()) {
        const QString name = q.value(1).toString();
        if (q.value(0).toString() == u"index"_s) {
            out.indexes.insert(name);
        } else if (!name.startsWith(u"sqlite_"_s, Qt::CaseInsensitive)) {
            out.tables.append(name);
            out.tableSql.insert(name.toLower(), q.value(2).toString());
        }
    }
    return true;
}

bool HasIndex(DbConnection& conn, const QString& name)
{
    const QString sql = conn.Engine() == DbEngine::Postgres
        ? u"SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND indexname = ?"_s
        : u"SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"_s;
    QSqlQuery q;
    if (!conn.Prepare(q, sql))
        return false;
    q.bindValue(0, name);
    return conn.Run(q) && q.next();
}

// Files made before the data tables were stored in key order hold them in arrival
// order, with idm as the row id (dHzdzfz without one). Such a table of the known
// shape is copied once into the new form, in one transaction; any other shape, and
// a table with rows that name no station or time, stays as it is and works as before.
bool MigrateToClustered(DbConnection& conn, Table t)
{
    const QString name = TableName(t);
    QSqlQuery cols;
    if (!conn.Prepare(cols, u"SELECT * FROM "_s + name + u" LIMIT 0"_s) || !conn.Run(cols))
        return false;
    const QSqlRecord record = cols.record();
    cols.finish();
    const QString values = ValueNames(ValueCount(t));
    for (const QString& c : QString(u"idfac, time"_s + values).split(u", "_s)) {
        if (record.indexOf(c) < 0)
            return false;
    }
    const bool hasIdm = record.indexOf(u"idm"_s) >= 0;
    QSqlQuery nulls;
    if (!conn.Prepare(nulls, u"SELECT 1 FROM "_s + name + u" WHERE idfac IS NULL OR \"time\" IS NULL LIMIT 1"_s)
        || !conn.Run(nulls))
        return false;
    if (nulls.next()) {
        qCWarning(lcStorage) << name << "keeps its old form: it holds rows without station or time";
        return false;
    }
    nulls.finish();

    const QString old = name + u"_unordered"_s;
    const QString idm = hasIdm ? u"idm"_s : u"rowid"_s;
    const bool ok = conn.ExecInTransaction({
        {u"ALTER TABLE "_s + name + u" RENAME TO "_s + old, {}},
        {u"DROP INDEX IF EXISTS "_s + IndexName(t), {}},
        {CreateClusteredTable(t, name), {}},
        {u"INSERT INTO "_s + name + u" (idm, idfac, \"time\""_s + values + u") SELECT "_s + idm
             + u", idfac, \"time\""_s + values + u" FROM "_s + old + u" ORDER BY idfac, \"time\", "_s + idm,
         {}},
        {u"DROP TABLE "_s + old, {}},
        {CreateIdmIndex(t), {}},
    });
    if (ok)
        qCInfo(lcStorage) << name << "now stored in station and time order";
    else
        qCWarning(lcStorage) << name << "keeps its old form:" << conn.LastError();
    return ok;
}

std::atomic<bool> g_migrateInPlace{true};

void EnsureClustered(DbConnection& conn, Table t, const SqliteCatalogue& catalogue, bool migrateInPlace)
{
    if (catalogue.tableSql.value(TableName(t).toLower()).contains(u"WITHOUT ROWID"_s, Qt::CaseInsensitive)) {
        if (!catalogue.indexes.contains(IdmIndexName(t)))
            conn.Exec(CreateIdmIndex(t));
        return;
    }
    if (migrateInPlace && MigrateToClustered(conn, t))
        return;
    if (!catalogue.indexes.contains(IndexName(t)))
        conn.Exec(u"CREATE INDEX "_s + IndexName(t) + u" ON "_s + TableName(t) + u" (idfac, \"time\")"_s);
}

void EnsureServerIndex(DbConnection& conn, Table t)
{
    if (HasIndex(conn, ServerIndexName(t)))
        return;
    // The plain index of earlier databases becomes redundant once the covering one
    // exists; a table of another shape keeps the plain one.
    if (conn.Exec(CreateServerIndex(t))) {
        if (HasIndex(conn, IndexName(t)))
            conn.Exec(u"DROP INDEX "_s + IndexName(t));
        return;
    }
    if (!HasIndex(conn, IndexName(t)))
        conn.Exec(u"CREATE INDEX "_s + IndexName(t) + u" ON "_s + TableName(t) + u" (idfac, \"time\")"_s);
}

} // namespace

namespace DbSchema {

void SetMigrateInPlace(bool on)
{
    g_migrateInPlace = on;
}

namespace {

std::optional<Table> DataTableNamed(const QString& name)
{
    for (Table t : {Table::Current, Table::History, Table::Status}) {
        if (TableName(t).compare(name, Qt::CaseInsensitive) == 0)
            return t;
    }
    return std::nullopt;
}

} // namespace

QStringList ClusteredTableSql(const QString& table)
{
    const std::optional<Table> t = DataTableNamed(table);
    if (!t)
        return {};
    return {CreateClusteredTable(*t, TableName(*t)), CreateIdmIndex(*t)};
}

int ValueCountOf(const QString& table)
{
    const std::optional<Table> t = DataTableNamed(table);
    return t ? ValueCount(*t) : 0;
}

QStringList Tables(DbKind kind)
{
    QStringList out;
    for (Table t : TablesOf(kind))
        out << TableName(t);
    return out;
}

bool Ensure(DbConnection& conn, DbKind kind)
{
    const QList<Table> wanted = TablesOf(kind);
    if (wanted.isEmpty())
        return true;
    const bool sqlite = conn.Engine() != DbEngine::Postgres;
    SqliteCatalogue catalogue;
    if (sqlite && !ReadSqliteCatalogue(conn, catalogue))
        return false;
    const QStringList existing = sqlite ? catalogue.tables : conn.Db().tables(QSql::Tables);
    bool created = false;
    for (Table t : wanted) {
        if (HasTable(existing, TableName(t)))
            continue;
        if (!conn.Exec(CreateStatement(t, conn.Engine()))) {
            // Another session may have made it at the same time: the server
            // refuses the second of two such statements (a duplicate type
            // name) once the first is committed.
            if (sqlite || !HasTable(conn.Db().tables(QSql::Tables), TableName(t)))
                return false;
            continue;
        }
        created = true;
    }
    // A table made just now is read back with the rest of the file.
    if (sqlite && created) {
        catalogue = SqliteCatalogue();
        if (!ReadSqliteCatalogue(conn, catalogue))
            return false;
    }
    for (Table t : wanted) {
        if (!IsDataTable(t))
            continue;
        // A database that cannot be written (a read-only file) still reads without
        // the index or the new order, so a failure here does not fail the opening.
        const QString error = conn.LastError();
        if (conn.Engine() == DbEngine::Postgres)
            EnsureServerIndex(conn, t);
        else
            EnsureClustered(conn, t, catalogue, g_migrateInPlace || kind != DbKind::Data);
        conn.SetLastError(error);
    }
    return true;
}

} // namespace DbSchema
