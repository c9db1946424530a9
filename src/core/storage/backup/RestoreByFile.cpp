#include "core/storage/backup/RestoreByFile.h"

#include "core/common/CommonHelpers.h"
#include "core/common/ResStrings.h"
#include "core/storage/DataFileRewrite.h"
#include "core/storage/StorageIds.h"
#include "core/storage/backup/BackupSeal.h"
#include "core/storage/backup/BackupSql.h"

#include <QFile>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <filesystem>
#include <optional>

using namespace Qt::StringLiterals;

namespace RestoreByFile {

namespace {

// The station tables, which a backup holds and the data file does not.
const QStringList& StationTables()
{
    static const QStringList names{u"equ"_s, u"elepro"_s};
    return names;
}

class Handle
{
public:
    ~Handle() { sqlite3_close(m_db); }
    bool Open(const QString& path, int flags)
    {
        return sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) == SQLITE_OK;
    }
    bool Exec(const char* sql) const { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    QString Error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }
    // The first column of the statement's rows, as texts.
    QStringList Column(const char* sql) const
    {
        QStringList out;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) == SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        }
        sqlite3_finalize(s);
        return out;
    }
    sqlite3* get() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// The data file held for the swap: in rollback mode and locked against every
// other connection until it is closed, with no journal beside it that the
// copy could inherit. Taking it fails while any other connection has the file
// open (the change out of WAL needs the file alone).
bool HoldAlone(Handle& data, const QString& path)
{
    if (!data.Open(path, SQLITE_OPEN_READWRITE))
        return false;
    sqlite3_busy_timeout(data.get(), 200);
    return data.Column("PRAGMA journal_mode") == QStringList{u"wal"_s}
        && data.Column("PRAGMA journal_mode=DELETE") == QStringList{u"delete"_s} && data.Exec("BEGIN EXCLUSIVE")
        && !QFile::exists(path + u"-wal"_s) && !QFile::exists(path + u"-journal"_s);
}

// Tables, indexes, views and triggers with their statements, one line each.
QStringList Schema(const Handle& db, bool withoutStationTables)
{
    QStringList out;
    for (const QString& line : db.Column("SELECT type || '|' || name || '|' || tbl_name || '|' || sql FROM sqlite_master "
                                         "WHERE name NOT LIKE 'sqlite|_%' ESCAPE '|' ORDER BY type, name")) {
        if (withoutStationTables && StationTables().contains(line.section(u'|', 2, 2), Qt::CaseInsensitive))
            continue;
        out << line;
    }
    return out;
}

bool SameLayout(const Handle& data, const QString& backupPath)
{
    Handle backup;
    if (!backup.Open(backupPath, SQLITE_OPEN_READONLY))
        return false;
    const QStringList layout = Schema(data, false);
    return !layout.isEmpty() && layout == Schema(backup, true);
}

// Copies the backup to work, flushing the copy while its digest is taken.
Outcome CopyChecked(const QString& backupPath, const QString& work, quint64 sealed, QString* error)
{
    BackupSql::RemoveFileSet(work);
    if (!QFile::copy(backupPath, work)) {
        *error = u"cannot write "_s + work;
        return Outcome::Failed;
    }
    // result() runs the flush here when the pool has no thread free.
    QFuture<bool> flush = QtConcurrent::run([work] { return BackupSql::FlushToDisk(work); });
    const std::optional<quint64> digest = BackupSeal::Compute(work);
    if (!flush.result() || !digest) {
        *error = u"cannot write "_s + work;
        return Outcome::Failed;
    }
    if (*digest != sealed) {
        *error = LoadResString(StorageIds::kStrBkpUnusable).replace(u"%s"_s, backupPath + u": "_s + LoadResString(StorageIds::kStrChangedSinceBackup));
        return Outcome::Failed;
    }
    return Outcome::Done;
}

// The copy becomes a data file: the station tables go, the header fields the
// data file had come back, and it is in WAL mode as the program keeps it.
bool MakeDataFile(const QString& work, qint64 userVersion, qint64 applicationId, QString* error)
{
    Handle db;
    bool ok = db.Open(work, SQLITE_OPEN_READWRITE);
    QByteArray sql = "BEGIN; PRAGMA user_version=" + QByteArray::number(userVersion)
        + "; PRAGMA application_id=" + QByteArray::number(applicationId) + ";";
    for (const QString& table : StationTables())
        sql += " DROP TABLE " + table.toLatin1() + ";";
    if (ok && !db.Column("SELECT name FROM sqlite_master WHERE name = 'sqlite_sequence'").isEmpty())
        sql += " DELETE FROM sqlite_sequence WHERE name IN ('equ', 'elepro');";
    sql += " COMMIT;";
    ok = ok && db.Exec(sql.constData()) && db.Column("PRAGMA journal_mode=WAL") == QStringList{u"wal"_s};
    if (!ok)
        *error = db.Error();
    return ok;
}

qint64 Pragma(const Handle& db, const char* sql)
{
    const QStringList value = db.Column(sql);
    return value.isEmpty() ? 0 : value.first().toLongLong();
}

} // namespace

Outcome Run(const QString& backupPath, const QString& dataPath, const BeforeSwap& beforeSwap, QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    const std::optional<quint64> sealed = BackupSeal::Stored(backupPath);
    if (!sealed)
        return Outcome::NotApplicable;
    Handle data;
    if (!HoldAlone(data, dataPath) || !SameLayout(data, backupPath))
        return Outcome::NotApplicable;
    const qint64 userVersion = Pragma(data, "PRAGMA user_version");
    const qint64 applicationId = Pragma(data, "PRAGMA application_id");

    const QString work = DataFileRewrite::WorkPath(dataPath);
    Outcome outcome = CopyChecked(backupPath, work, *sealed, error);
    if (outcome == Outcome::Done && !MakeDataFile(work, userVersion, applicationId, error))
        outcome = Outcome::Failed;
    if (outcome == Outcome::Done && beforeSwap && !beforeSwap())
        outcome = Outcome::Stopped;
    if (outcome == Outcome::Done) {
        std::error_code ec;
        std::filesystem::rename(QFile::encodeName(work).constData(), QFile::encodeName(dataPath).constData(), ec);
        if (ec) {
            *error = u"cannot rename "_s + work + u": "_s + QString::fromStdString(ec.message());
            outcome = Outcome::Failed;
        } else {
            SyncFolderOf(dataPath);   // the rename itself on the disk
        }
    }
    BackupSql::RemoveFileSet(work);
    return outcome;
}

} // namespace RestoreByFile
