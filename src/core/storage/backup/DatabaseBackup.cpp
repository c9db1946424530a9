#include "core/storage/backup/DatabaseBackup.h"

#include "core/common/ResStrings.h"
#include "core/storage/DbConnection.h"
#include "core/storage/DbSchema.h"
#include "core/storage/backup/BackupFiles.h"
#include "core/storage/backup/BackupSeal.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

#include <charconv>
#include <cstring>
#include <unistd.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace DatabaseBackup {

namespace {

constexpr unsigned kStrBadName = 9211;
constexpr unsigned kStrExists = 9212;
constexpr unsigned kStrUnusable = 9216;

// Rows per round trip to the server, both ways.
constexpr int kServerBatch = 10000;

// The measured-data tables: readings, and the evaporation stations' status
// flags (whole numbers). Each is keyed by station and time.
struct DataTable
{
    const char* name;
    int values;
    bool whole;
    // Backups made before the status flags were backed up lack the table.
    bool optional;
};
constexpr DataTable kDataTables[] = {
    {"dCurrent", DbSchema::kValueColumns, false, false},
    {"dHistory", DbSchema::kValueColumns, false, false},
    {"dHzdzfz", DbSchema::kStatusColumns, true, true},
};

// The columns a backup carries, as the program writes them (idm is never
// copied: each side numbers its rows itself).
QString DataColumns(const DataTable& table)
{
    QString out = u"idfac, \"time\""_s;
    for (int i = 1; i <= table.values; ++i)
        out += u", e"_s + QString::number(i);
    return out;
}

const QStringList& EquColumns()
{
    static const QStringList cols = {
        u"FacIndex"_s, u"FacName"_s, u"FacAddress"_s, u"FacType"_s, u"FacComm"_s, u"CommPort"_s,
        u"CommSet"_s, u"NetRIP"_s, u"NetRPort"_s, u"NetLPort"_s, u"TimeOut"_s, u"ReLoad"_s,
        u"IntValC"_s, u"IntValH"_s, u"Expand"_s, u"Wele"_s, u"WeleT"_s, u"Remark"_s,
        u"ResCmd"_s, u"ord"_s, u"ResWarn"_s};
    return cols;
}

const QStringList& EleproColumns()
{
    static const QStringList cols = {u"FacIndex"_s, u"UserEle"_s, u"ParentEle"_s, u"UserDefName"_s,
                                     u"AdjustValue"_s, u"ord"_s, u"tmp"_s};
    return cols;
}

// The adjustment is a whole number in a backup, as the table was first laid out.
QString EleproSelect(QStringView schema)
{
    return u"SELECT FacIndex, UserEle, ParentEle, UserDefName, CAST(round(AdjustValue) AS INTEGER), ord, tmp FROM "_s
        + schema + u".elepro ORDER BY FacIndex"_s;
}

bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

QString SqliteError(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

struct StmtDeleter
{
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

Stmt Prepare(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr);
    return Stmt(s);
}

bool Exec(sqlite3* db, const QString& sql, QString* error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    const QString text = message ? QString::fromUtf8(message) : SqliteError(db);
    sqlite3_free(message);
    return Fail(error, text);
}

// Attaches a file under the schema name, read-only (a URI, so that the file is
// opened as such); refused when SQLite did not open it read-only.
bool AttachReadOnly(sqlite3* db, const QString& path, const QString& schema, QString* error)
{
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") + "?mode=ro";
    Stmt attach = Prepare(db, u"ATTACH ? AS "_s + schema);
    if (!attach)
        return Fail(error, SqliteError(db));
    sqlite3_bind_text(attach.get(), 1, uri.constData(), int(uri.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(attach.get()) != SQLITE_DONE)
        return Fail(error, SqliteError(db));
    if (sqlite3_db_readonly(db, schema.toUtf8().constData()) != 1) {
        Exec(db, u"DETACH "_s + schema, nullptr);
        return Fail(error, u"cannot open "_s + path + u" read-only"_s);
    }
    return true;
}

// Detaches when it goes (after the transaction that used the schema ended).
class Attachment
{
public:
    Attachment(sqlite3* db, QString schema) : m_db(db), m_schema(std::move(schema)) {}
    ~Attachment()
    {
        if (m_attached)
            Exec(m_db, u"DETACH "_s + m_schema, nullptr);
    }
    bool Attach(const QString& path, QString* error)
    {
        m_attached = AttachReadOnly(m_db, path, m_schema, error);
        return m_attached;
    }

private:
    sqlite3* m_db;
    QString m_schema;
    bool m_attached = false;
};

// A transaction on a raw handle that rolls back unless committed.
class SqliteTransaction
{
public:
    explicit SqliteTransaction(sqlite3* db) : m_db(db) {}
    ~SqliteTransaction() { Rollback(); }
    bool Begin(QString* error)
    {
        m_open = Exec(m_db, u"BEGIN IMMEDIATE"_s, error);
        return m_open;
    }
    bool Commit(QString* error)
    {
        if (!Exec(m_db, u"COMMIT"_s, error))
            return false;
        m_open = false;
        return true;
    }
    void Rollback()
    {
        if (m_open)
            Exec(m_db, u"ROLLBACK"_s, nullptr);
        m_open = false;
    }

private:
    sqlite3* m_db;
    bool m_open = false;
};

sqlite3* HandleOf(DbConnection& conn, QString* error)
{
    sqlite3* db = conn.Engine() == DbEngine::Sqlite ? conn.SqliteHandle() : nullptr;
    if (!db)
        Fail(error, conn.LastError().isEmpty() ? u"not a SQLite database"_s : conn.LastError());
    return db;
}

// The column names of a table of a schema, in their order.
QStringList ColumnOrder(sqlite3* db, const QString& schema, const char* table)
{
    QStringList names;
    Stmt info = Prepare(db, u"SELECT name FROM pragma_table_info(?, ?)"_s);
    if (!info)
        return names;
    const QByteArray s = schema.toUtf8();
    sqlite3_bind_text(info.get(), 1, table, -1, SQLITE_STATIC);
    sqlite3_bind_text(info.get(), 2, s.constData(), int(s.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(info.get()) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0))).toLower();
    return names;
}

bool HasTable(sqlite3* db, const QString& schema, const char* table)
{
    Stmt find = Prepare(db, u"SELECT 1 FROM "_s + schema + u".sqlite_master WHERE type = 'table' AND name = ?"_s);
    if (!find)
        return false;
    sqlite3_bind_text(find.get(), 1, table, -1, SQLITE_STATIC);
    return sqlite3_step(find.get()) == SQLITE_ROW;
}

// INSERT … SELECT between two schemas of one handle. The rows keep their order
// and take new numbers above base: the source's own numbers (unique there)
// shifted by base, which costs no sorting pass. Into a table that holds rows
// (base above 0) a source row whose station and time are stored already is
// skipped: adding a backup twice, or one that overlaps the data, doubles nothing.
bool CopyDataRows(sqlite3* db, const QString& from, const QString& to, const DataTable& table, qint64 base,
                  QString* error)
{
    const QString source = from + u'.' + QLatin1StringView(table.name);
    const QString target = to + u'.' + QLatin1StringView(table.name);
    // Rows that keep their numbers, between tables of one layout: the plain form
    // lets SQLite copy the stored records and index entries as they are, in their
    // order, rather than decode and insert them one by one (it does so into an
    // empty table, and falls back to the row-wise copy by itself otherwise).
    if (base == 0) {
        const QStringList columns = ColumnOrder(db, from, table.name);
        if (!columns.isEmpty() && columns == ColumnOrder(db, to, table.name))
            return Exec(db, u"INSERT INTO "_s + target + u" SELECT * FROM "_s + source, error);
    }
    const QString cols = DataColumns(table);
    QString sql = u"INSERT INTO "_s + target + u" (idm, "_s + cols + u") SELECT ? + s.idm, s."_s
        + QString(cols).replace(u", "_s, u", s."_s) + u" FROM "_s + source + u" AS s"_s;
    if (base > 0) {
        sql += u" WHERE NOT EXISTS (SELECT 1 FROM "_s + target
            + u" AS d WHERE d.idfac = s.idfac AND d.\"time\" = s.\"time\")"_s;
    }
    Stmt copy = Prepare(db, sql);
    if (!copy)
        return Fail(error, SqliteError(db));
    sqlite3_bind_int64(copy.get(), 1, base);
    if (sqlite3_step(copy.get()) != SQLITE_DONE)
        return Fail(error, SqliteError(db));
    return true;
}

bool NextIdm(sqlite3* db, const char* table, qint64* base, QString* error)
{
    Stmt max = Prepare(db, u"SELECT coalesce(max(idm), 0) FROM main."_s + QLatin1StringView(table));
    if (!max || sqlite3_step(max.get()) != SQLITE_ROW)
        return Fail(error, SqliteError(db));
    *base = sqlite3_column_int64(max.get(), 0);
    return true;
}

QString InsertRowSql(const DataTable& table)
{
    QString sql = u"INSERT INTO "_s + QLatin1StringView(table.name) + u" (idm, "_s + DataColumns(table)
        + u") VALUES (?"_s;
    for (int i = 0; i < 2 + table.values; ++i)
        sql += u", ?"_s;
    return sql + u')';
}

// Server rows into the backup file, in station and time order, through a cursor
// so that memory stays flat however large the table. Each row comes as one text
// ("idfac|time|e1|…|e16", an empty field for no value): the driver then makes one
// QVariant a row rather than one a value.
bool CopyServerTable(DbConnection& src, sqlite3* bk, const DataTable& table, QString* error)
{
    const QString name = QLatin1StringView(table.name);
    QString select = u"DECLARE backup_rows NO SCROLL CURSOR FOR SELECT idfac || '|' || to_char(\"time\", 'YYYY-MM-DD HH24:MI:SS')"_s;
    for (int i = 1; i <= table.values; ++i)
        select += u" || '|' || coalesce(CAST(e"_s + QString::number(i) + u" AS text), '')"_s;
    select += u" FROM "_s + name + u" ORDER BY idfac, \"time\""_s;
    if (!src.Exec(select))
        return Fail(error, src.LastError());
    Stmt insert = Prepare(bk, InsertRowSql(table));
    if (!insert)
        return Fail(error, SqliteError(bk));
    QSqlQuery fetch(src.Db());
    fetch.setForwardOnly(true);
    const QString fetchSql = u"FETCH "_s + QString::number(kServerBatch) + u" FROM backup_rows"_s;
    qint64 idm = 0;
    QByteArray text;
    for (;;) {
        if (!fetch.exec(fetchSql))
            return Fail(error, DbConnection::ErrorText(fetch.lastError()));
        int rows = 0;
        while (fetch.next()) {
            ++rows;
            text = fetch.value(0).toString().toUtf8();
            const char* p = text.constData();
            const char* const end = p + text.size();
            sqlite3_stmt* s = insert.get();
            sqlite3_reset(s);
            sqlite3_bind_int64(s, 1, ++idm);
            for (int c = 0; c < 2 + table.values; ++c) {
                const char* stop = static_cast<const char*>(memchr(p, '|', size_t(end - p)));
                if (!stop)
                    stop = end;
                if (stop == p) {
                    sqlite3_bind_null(s, c + 2);
                } else if (c == 1) {
                    sqlite3_bind_text(s, c + 2, p, int(stop - p), SQLITE_TRANSIENT);
                } else {
                    double v = 0;
                    if (std::from_chars(p, stop, v).ec != std::errc())
                        return Fail(error, u"unreadable value in "_s + name + u": "_s + QString::fromUtf8(text));
                    if (c == 0)
                        sqlite3_bind_int64(s, c + 2, qint64(v));
                    else
                        sqlite3_bind_double(s, c + 2, v);
                }
                p = stop < end ? stop + 1 : end;
            }
            if (sqlite3_step(s) != SQLITE_DONE)
                return Fail(error, SqliteError(bk));
        }
        if (rows < kServerBatch)
            break;
    }
    return src.Exec(u"CLOSE backup_rows"_s) || Fail(error, src.LastError());
}

void AppendArrayNumber(QByteArray& out, double v)
{
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr - buf);
}

// One column of a chunk in the server's array text form.
void AppendArrayValue(QByteArray& out, sqlite3_stmt* s, int column, bool quoted)
{
    if (out.size() > 1)
        out.append(',');
    if (sqlite3_column_type(s, column) == SQLITE_NULL) {
        out.append("NULL");
        return;
    }
    if (!quoted) {
        AppendArrayNumber(out, sqlite3_column_double(s, column));
        return;
    }
    out.append('"');
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    for (const char* p = text; p && *p; ++p) {
        if (*p == '"' || *p == '\\')
            out.append('\\');
        out.append(*p);
    }
    out.append('"');
}

// With skipStored, a row whose station and time the table holds already is
// left out (the rows of one statement are checked against the table as it was
// before the statement).
QString ServerInsertSql(const DataTable& table, bool skipStored)
{
    const QString cols = DataColumns(table);
    QString sql = u"INSERT INTO "_s + QLatin1StringView(table.name) + u" ("_s + cols + u") SELECT "_s
        + QString(u"s."_s + cols).replace(u", "_s, u", s."_s)
        + u" FROM unnest(CAST(? AS integer[]), CAST(? AS timestamp[])"_s;
    for (int i = 1; i <= table.values; ++i)
        sql += table.whole ? u", CAST(? AS integer[])"_s : u", CAST(? AS double precision[])"_s;
    sql += u") AS s("_s + cols + u')';
    if (skipStored) {
        sql += u" WHERE NOT EXISTS (SELECT 1 FROM "_s + QLatin1StringView(table.name)
            + u" AS d WHERE d.idfac = s.idfac AND d.\"time\" = s.\"time\")"_s;
    }
    return sql;
}

// Backup rows onto the server, whole columns per statement.
bool CopyTableToServer(sqlite3* bk, DbConnection& dst, const DataTable& table, bool skipStored, QString* error)
{
    Stmt read = Prepare(bk, u"SELECT "_s + DataColumns(table) + u" FROM "_s + QLatin1StringView(table.name));
    if (!read)
        return Fail(error, SqliteError(bk));
    QSqlQuery insert(dst.Db());
    if (!dst.Prepare(insert, ServerInsertSql(table, skipStored)))
        return Fail(error, dst.LastError());
    const int columns = 2 + table.values;
    bool more = true;
    while (more) {
        QList<QByteArray> arrays(columns, QByteArray("{"));
        int rows = 0;
        while (rows < kServerBatch) {
            const int rc = sqlite3_step(read.get());
            if (rc == SQLITE_DONE) {
                more = false;
                break;
            }
            if (rc != SQLITE_ROW)
                return Fail(error, SqliteError(bk));
            for (int c = 0; c < columns; ++c)
                AppendArrayValue(arrays[c], read.get(), c, c == 1);
            ++rows;
        }
        if (rows == 0)
            break;
        for (int c = 0; c < columns; ++c)
            insert.bindValue(c, QString::fromUtf8(arrays[c].append('}')));
        if (!dst.Run(insert))
            return Fail(error, dst.LastError());
    }
    return true;
}

struct SqliteFile
{
    sqlite3* db = nullptr;
    ~SqliteFile() { sqlite3_close(db); }
};

bool FlushToDisk(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && ::fsync(file.handle()) == 0;
}

void RemoveFileSet(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1StringView(suffix));
}

QSet<QString> ColumnNames(sqlite3* db, const QString& table, QString* error)
{
    QSet<QString> names;
    Stmt info = Prepare(db, u"SELECT name FROM pragma_table_info(?)"_s);
    if (!info) {
        Fail(error, SqliteError(db));
        return names;
    }
    const QByteArray t = table.toUtf8();
    sqlite3_bind_text(info.get(), 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(info.get()) == SQLITE_ROW)
        names.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0))).toLower());
    return names;
}

bool CheckBackupShape(const QString& path, QString* error)
{
    const QString unusable = LoadResString(kStrUnusable);
    SqliteFile file;
    if (!QFileInfo(path).isFile()
        || sqlite3_open_v2(path.toUtf8().constData(), &file.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return Fail(error, QString(unusable).replace(u"%s"_s, path));
    QList<QPair<QString, QStringList>> required = {{u"equ"_s, EquColumns()}, {u"elepro"_s, EleproColumns()}};
    for (const DataTable& table : kDataTables) {
        if (table.optional && !HasTable(file.db, u"main"_s, table.name))
            continue;
        QStringList data = DataColumns(table).remove(u'"').split(u", "_s);
        data.prepend(u"idm"_s);
        required.append({QLatin1StringView(table.name), data});
    }
    for (const auto& [table, columns] : required) {
        const QSet<QString> present = ColumnNames(file.db, table, error);
        for (const QString& column : columns) {
            if (!present.contains(column.toLower()))
                return Fail(error, QString(unusable).replace(u"%s"_s, path + u": "_s + table + u'.' + column));
        }
    }
    return true;
}

// Every page of the file is sound; what the row-wise restore relies on (a
// restore by file checks the backup's digest instead).
bool CheckBackupPages(const QString& path, QString* error)
{
    SqliteFile file;
    const bool opened = sqlite3_open_v2(path.toUtf8().constData(), &file.db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    Stmt check = opened ? Prepare(file.db, u"PRAGMA quick_check"_s) : Stmt();
    if (!check || sqlite3_step(check.get()) != SQLITE_ROW
        || qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0)), "ok") != 0)
        return Fail(error, LoadResString(kStrUnusable).replace(u"%s"_s, path + u": "_s + SqliteError(file.db)));
    return true;
}

} // namespace

bool CopyDataTablesToBackup(DbConnection& backup, const DbConnectionSettings& data, QString* error)
{
    sqlite3* bk = HandleOf(backup, error);
    if (!bk)
        return false;
    if (data.engine == DbEngine::Sqlite) {
        Attachment source(bk, u"src"_s);
        if (!source.Attach(data.path, error))
            return false;
        // One transaction: both tables come from one state of the data file.
        SqliteTransaction txn(bk);
        if (!txn.Begin(error))
            return false;
        for (const DataTable& table : kDataTables) {
            if (!CopyDataRows(bk, u"src"_s, u"main"_s, table, 0, error))
                return false;
        }
        return txn.Commit(error);
    }
    DbConnection src;
    if (!src.Open(data, u"backup-source", DbKind::Data))
        return Fail(error, src.LastError());
    // A read-only snapshot: the rows stored meanwhile belong to the next backup.
    if (!src.Begin() || !src.Exec(u"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY"_s))
        return Fail(error, src.LastError());
    SqliteTransaction txn(bk);
    bool ok = txn.Begin(error);
    for (const DataTable& table : kDataTables)
        ok = ok && CopyServerTable(src, bk, table, error);
    ok = ok && txn.Commit(error);
    src.Rollback();
    return ok;
}

bool CopyStationTablesToBackup(DbConnection& backup, const DbConnectionSettings& station, QString* error)
{
    sqlite3* bk = HandleOf(backup, error);
    if (!bk)
        return false;
    if (station.engine != DbEngine::Sqlite)
        return Fail(error, u"the station database is not a file"_s);
    Attachment source(bk, u"st"_s);
    if (!source.Attach(station.path, error))
        return false;
    SqliteTransaction txn(bk);
    const QString equ = EquColumns().join(u", "_s);
    return txn.Begin(error)
        && Exec(bk, u"INSERT INTO main.equ ("_s + equ + u") SELECT "_s + equ + u" FROM st.equ ORDER BY FacIndex"_s,
                error)
        && Exec(bk, u"INSERT INTO main.elepro ("_s + EleproColumns().join(u", "_s) + u") "_s + EleproSelect(u"st"),
                error)
        && txn.Commit(error);
}

bool BackupThread(const QString& name, const Sources& sources, QString* error)
{
    const QString path = BackupFiles::FilePath(name);
    if (path.isEmpty())
        return Fail(error, LoadResString(kStrBadName).replace(u"%s"_s, name));
    if (QFileInfo::exists(path))
        return Fail(error, LoadResString(kStrExists).replace(u"%s"_s, name));
    // Made under a name no list shows, renamed only when complete.
    const QString temp = BackupFiles::Folder() + u"/."_s + name + u".db.part"_s;
    RemoveFileSet(temp);
    bool ok = false;
    {
        DbConnection bk;
        if (!bk.Open(DbConnectionSettings::SqliteFile(temp), u"backup-file", DbKind::Backup))
            Fail(error, bk.LastError());
        else {
            // No journal for a file that is thrown away unless complete; it is
            // flushed to disk once, before it takes its name.
            bk.SqliteExec("PRAGMA journal_mode=OFF");
            bk.SqliteExec("PRAGMA synchronous=OFF");
            ok = CopyDataTablesToBackup(bk, sources.data, error) && CopyStationTablesToBackup(bk, sources.station, error);
        }
    }
    if (ok && !BackupSeal::Seal(temp, error))
        ok = false;
    if (ok && !FlushToDisk(temp)) {
        ok = false;
        Fail(error, u"cannot write "_s + temp);
    }
    if (ok && !QFile::rename(temp, path)) {
        ok = false;
        Fail(error, QFileInfo::exists(path) ? LoadResString(kStrExists).replace(u"%s"_s, name)
                                            : u"cannot rename "_s + temp);
    }
    if (!ok)
        RemoveFileSet(temp);
    return ok;
}

bool CheckBackupFile(const QString& path, QString* error)
{
    return CheckBackupShape(path, error) && CheckBackupPages(path, error);
}

bool RestoreThread(const QString& name, int mode, const Sources& sources, QString* error,
                   const RestoreByFile::BeforeSwap& beforeSwap)
{
    const QString path = BackupFiles::FilePath(name);
    if (path.isEmpty())
        return Fail(error, LoadResString(kStrBadName).replace(u"%s"_s, name));
    if (!CheckBackupShape(path, error))
        return false;

    DbConnection station;
    if (!station.Open(sources.station, u"restore-station", DbKind::Station, DbConnection::MustExist))
        return Fail(error, station.LastError());
    sqlite3* st = HandleOf(station, error);
    if (!st)
        return false;
    // Stations and user elements: always those of the backup.
    Attachment stationSource(st, u"bk"_s);
    SqliteTransaction stationTxn(st);
    const QString equ = EquColumns().join(u", "_s);
    const QString elepro = EleproColumns().join(u", "_s);
    if (!stationSource.Attach(path, error) || !stationTxn.Begin(error)
        || !Exec(st, u"DELETE FROM main.equ"_s, error) || !Exec(st, u"DELETE FROM main.elepro"_s, error)
        || !Exec(st, u"INSERT INTO main.equ ("_s + equ + u") SELECT "_s + equ + u" FROM bk.equ ORDER BY FacIndex"_s,
                 error)
        || !Exec(st, u"INSERT INTO main.elepro ("_s + elepro + u") SELECT "_s + elepro + u" FROM bk.elepro ORDER BY FacIndex"_s,
                 error))
        return false;

    // Measured rows: in place of the present ones, by file where that gives the same.
    if (mode == Overwrite && sources.data.engine == DbEngine::Sqlite) {
        switch (RestoreByFile::Run(path, sources.data.path, beforeSwap, error)) {
        case RestoreByFile::Outcome::Done: return stationTxn.Commit(error);
        case RestoreByFile::Outcome::NotApplicable: break;
        case RestoreByFile::Outcome::Stopped:
        case RestoreByFile::Outcome::Failed: return false;
        }
    }
    // Otherwise row by row: added, or in place of the present ones.
    if (!CheckBackupPages(path, error))
        return false;
    DbConnection data;
    if (!data.Open(sources.data, u"restore-data", DbKind::Data))
        return Fail(error, data.LastError());
    if (data.Engine() == DbEngine::Sqlite) {
        sqlite3* db = HandleOf(data, error);
        if (!db)
            return false;
        // Rows added to a filled table go into its row-number index all over it: a
        // cache that holds the index spares rewriting its pages again and again.
        Exec(db, u"PRAGMA cache_size=-131072"_s, nullptr);
        Attachment dataSource(db, u"bk"_s);
        SqliteTransaction dataTxn(db);
        if (!dataSource.Attach(path, error) || !dataTxn.Begin(error))
            return false;
        for (const DataTable& table : kDataTables) {
            if (!HasTable(db, u"bk"_s, table.name))
                continue;   // an older backup: the table stays as it is
            qint64 base = 0;
            if ((mode == Overwrite && !Exec(db, u"DELETE FROM main."_s + QLatin1StringView(table.name), error))
                || !NextIdm(db, table.name, &base, error)
                || !CopyDataRows(db, u"bk"_s, u"main"_s, table, base, error))
                return false;
        }
        return dataTxn.Commit(error) && stationTxn.Commit(error);
    }

    SqliteFile file;
    if (sqlite3_open_v2(path.toUtf8().constData(), &file.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return Fail(error, SqliteError(file.db));
    if (!data.Begin())
        return Fail(error, data.LastError());
    for (const DataTable& table : kDataTables) {
        if (!HasTable(file.db, u"main"_s, table.name))
            continue;
        if ((mode == Overwrite && !data.Exec(u"DELETE FROM "_s + QLatin1StringView(table.name)))
            || !CopyTableToServer(file.db, data, table, mode != Overwrite, error)) {
            if (error && error->isEmpty())
                *error = data.LastError();
            data.Rollback();
            return false;
        }
    }
    if (!data.Commit())
        return Fail(error, data.LastError());
    return stationTxn.Commit(error);
}

} // namespace DatabaseBackup
