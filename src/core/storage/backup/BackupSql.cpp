#include "core/storage/backup/BackupSql.h"

#include "core/storage/DbConnection.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace BackupSql {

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

void StmtDeleter::operator()(sqlite3_stmt* s) const
{
    sqlite3_finalize(s);
}
Stmt Prepare(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* s = nullptr;
    // The result code is not checked here: on failure s stays null, so callers test the Stmt and
    // take the text from SqliteError.
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr);
    return Stmt(s);
}

bool Exec(sqlite3* db, const QString& sql, QString* error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    // The message from sqlite3_exec is preferred; the handle's last error is the fallback when
    // none was given.
    const QString text = message ? QString::fromUtf8(message) : SqliteError(db);
    sqlite3_free(message);
    return Fail(error, text);
}

bool AttachReadOnly(sqlite3* db, const QString& path, const QString& schema, QString* error)
{
    // The absolute path is percent-encoded but keeps its slashes, so the URI keeps its separators
    // (a space becomes %20).
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") + "?mode=ro";
    Stmt attach = Prepare(db, u"ATTACH ? AS "_s + schema);
    if (!attach)
        return Fail(error, SqliteError(db));
    sqlite3_bind_text(attach.get(), 1, uri.constData(), int(uri.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(attach.get()) != SQLITE_DONE)
        return Fail(error, SqliteError(db));
    // sqlite3_db_readonly gives 1 only for a read-only schema, so a writable attachment (0) is
    // detached and refused.
    if (sqlite3_db_readonly(db, schema.toUtf8().constData()) != 1) {
        Exec(db, u"DETACH "_s + schema, nullptr);
        return Fail(error, u"cannot open "_s + path + u" read-only"_s);
    }
    return true;
}

sqlite3* HandleOf(DbConnection& conn, QString* error)
{
    sqlite3* db = conn.Engine() == DbEngine::Sqlite ? conn.SqliteHandle() : nullptr;
    // The error is only recorded; the null handle is what the caller tests.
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
    // The caller's table name must outlive the statement (STATIC), while the local UTF-8 copy of
    // the schema is copied by SQLite (TRANSIENT).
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

bool FlushToDisk(const QString& path)
{
    QFile file(path);
    // True only when both the open and the fsync succeed.
    return file.open(QIODevice::ReadWrite) && ::fsync(file.handle()) == 0;
}

void RemoveFileSet(const QString& path)
{
    // The empty suffix removes the file itself; suffixes with no file are simply not removed.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1StringView(suffix));
}

QSet<QString> ColumnNames(sqlite3* db, const QString& table, QString* error)
{
    QSet<QString> names;
    Stmt info = Prepare(db, u"SELECT name FROM pragma_table_info(?)"_s);
    // Unlike ColumnOrder, a failed prepare is reported through error; a missing table gives an
    // empty set.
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

SqliteFile::~SqliteFile()
{
    // This also runs when the open failed, which still leaves a handle to release; closing a null
    // handle does nothing.
    sqlite3_close(db);
}

} // namespace BackupSql
