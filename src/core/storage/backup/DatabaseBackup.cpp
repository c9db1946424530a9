#include "core/storage/backup/DatabaseBackup.h"

#include "core/common/ResStrings.h"
#include "core/storage/AnswerWatch.h"
#include "core/storage/CommitMark.h"
#include "core/storage/DbConnection.h"
#include "core/storage/DbSchema.h"
#include "core/storage/StorageIds.h"
#include "core/storage/WorkGuard.h"
#include "core/storage/backup/BackupFiles.h"
#include "core/storage/backup/BackupSeal.h"
#include "core/storage/backup/BackupSql.h"
#include "core/storage/backup/BackupTables.h"
#include "core/storage/backup/ServerRows.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace DatabaseBackup {

namespace {

using namespace BackupSql;

// A server that falls silent holds a backup or a restore no longer than it
// holds the intake's writer, and the program's end for a moment only.
void GuardServer(DbConnection& conn, AnswerWatch& watch)
{
    conn.GuardAnswers(watch, WorkGuard::kAnswerMs, DbConnection::EndFlag());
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

bool CheckBackupShape(const QString& path, QString* error)
{
    const QString unusable = LoadResString(StorageIds::kStrBkpUnusable);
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
        return Fail(error, LoadResString(StorageIds::kStrBkpUnusable).replace(u"%s"_s, path + u": "_s + SqliteError(file.db)));
    return true;
}

// The station tables of the attached backup "bk" in place of those of main.
bool ReplaceStationRows(sqlite3* st, QString* error)
{
    const QString equ = EquColumns().join(u", "_s);
    const QString elepro = EleproColumns().join(u", "_s);
    return Exec(st, u"DELETE FROM main.equ"_s, error) && Exec(st, u"DELETE FROM main.elepro"_s, error)
        && Exec(st, u"INSERT INTO main.equ ("_s + equ + u") SELECT "_s + equ + u" FROM bk.equ ORDER BY FacIndex"_s,
                error)
        && Exec(st, u"INSERT INTO main.elepro ("_s + elepro + u") SELECT "_s + elepro + u" FROM bk.elepro ORDER BY FacIndex"_s,
                error);
}

// The backup's measured rows into a SQLite data file, in one transaction.
bool RestoreFileRows(DbConnection& data, const QString& path, int mode, QString* error)
{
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
            || !NextIdm(db, table.name, &base, error) || !CopyDataRows(db, u"bk"_s, u"main"_s, table, base, error))
            return false;
    }
    return dataTxn.Commit(error);
}

// The restore's transaction on the server, committed with a mark of its own:
// a commit whose answer was lost is settled from the mark once the server
// answers again (asked every 2 s, until the program ends), so that the
// station files follow only rows that are there, and always rows that are.
bool CommitSettled(DbConnection& data, QString* error)
{
    const QString name = u"restore/"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    CommitMark mark;
    mark.Arm(name, 0);
    if (!mark.Set(data)) {
        Fail(error, data.LastError());
        data.Rollback();
        return false;
    }
    if (data.Commit()) {
        CommitMark::Forget(data, name);
        return true;
    }
    const QString why = data.LastError();
    const std::atomic<bool> never{false};
    const std::atomic<bool>* ending = DbConnection::EndFlag();
    for (;;) {
        if (const std::optional<bool> committed = CommitMark::Has(data, name)) {
            if (!*committed)
                return Fail(error, why);
            CommitMark::Forget(data, name);
            return true;
        }
        if (!WorkGuard::Pause(2000, ending ? *ending : never))
            return Fail(error, why);
    }
}

// The backup's measured rows onto the server, in one transaction.
bool RestoreServerRows(DbConnection& data, const QString& path, int mode, QString* error)
{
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
    return CommitSettled(data, error);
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
    AnswerWatch watch;
    DbConnection src;
    GuardServer(src, watch);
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

bool BackupThread(const ProgramFolder& folder, const QString& name, const Sources& sources, QString* error)
{
    const QString path = BackupFiles::FilePath(folder, name);
    if (path.isEmpty())
        return Fail(error, LoadResString(StorageIds::kStrBkpBadName).replace(u"%s"_s, name));
    if (QFileInfo::exists(path))
        return Fail(error, LoadResString(StorageIds::kStrBkpExists).replace(u"%s"_s, name));
    // Made under a name no list shows, renamed only when complete.
    const QString temp = BackupFiles::Folder(folder) + u"/."_s + name + u".db.part"_s;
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
    if (ok) {
        // The rows go to the disk while the digest is taken; the sealed first
        // page follows with a second, short flush.
        // result() runs the flush here when the pool has no thread free.
        QFuture<bool> flush = QtConcurrent::run([temp] { return FlushToDisk(temp); });
        ok = BackupSeal::Seal(temp, error);
        const bool flushed = flush.result();
        if (ok && !(flushed && FlushToDisk(temp))) {
            ok = false;
            Fail(error, u"cannot write "_s + temp);
        }
    }
    if (ok && !QFile::rename(temp, path)) {
        ok = false;
        Fail(error, QFileInfo::exists(path) ? LoadResString(StorageIds::kStrBkpExists).replace(u"%s"_s, name)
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

bool RestoreThread(const ProgramFolder& folder, const QString& name, int mode, const Sources& sources,
                   QString* error, const RestoreByFile::BeforeSwap& beforeSwap)
{
    const QString path = BackupFiles::FilePath(folder, name);
    if (path.isEmpty())
        return Fail(error, LoadResString(StorageIds::kStrBkpBadName).replace(u"%s"_s, name));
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
    if (!stationSource.Attach(path, error) || !stationTxn.Begin(error) || !ReplaceStationRows(st, error))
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
    AnswerWatch watch;
    DbConnection data;
    GuardServer(data, watch);
    if (!data.Open(sources.data, u"restore-data", DbKind::Data))
        return Fail(error, data.LastError());
    const bool rows = data.Engine() == DbEngine::Sqlite ? RestoreFileRows(data, path, mode, error)
                                                        : RestoreServerRows(data, path, mode, error);
    return rows && stationTxn.Commit(error);
}

} // namespace DatabaseBackup
