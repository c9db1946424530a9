#include "core/storage/backup/ServerRows.h"

#include "core/storage/DbConnection.h"
#include "core/storage/backup/BackupSql.h"

#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <charconv>
#include <cstring>

using namespace Qt::StringLiterals;

namespace BackupSql {

namespace {

// Rows per round trip to the server, both ways.
constexpr int kServerBatch = 10000;

QString InsertRowSql(const DataTable& table)
{
    QString sql = u"INSERT INTO "_s + QLatin1StringView(table.name) + u" (idm, "_s + DataColumns(table)
        + u") VALUES (?"_s;
    for (int i = 0; i < 2 + table.values; ++i)
        sql += u", ?"_s;
    return sql + u')';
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

// One row of the server's text ("idfac|time|e1|…", an empty field for no
// value) into the backup file as row `idm`. False on a value that is not a
// number (`unreadable`) or a failed insert.
bool InsertRowText(sqlite3_stmt* s, qint64 idm, const QByteArray& text, int values, bool& unreadable)
{
    const char* p = text.constData();
    const char* const end = p + text.size();
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, idm);
    for (int c = 0; c < 2 + values; ++c) {
        const char* stop = static_cast<const char*>(memchr(p, '|', size_t(end - p)));
        if (!stop)
            stop = end;
        if (stop == p) {
            sqlite3_bind_null(s, c + 2);
        } else if (c == 1) {
            sqlite3_bind_text(s, c + 2, p, int(stop - p), SQLITE_TRANSIENT);
        } else {
            double v = 0;
            if (std::from_chars(p, stop, v).ec != std::errc()) {
                unreadable = true;
                return false;
            }
            if (c == 0)
                sqlite3_bind_int64(s, c + 2, qint64(v));
            else
                sqlite3_bind_double(s, c + 2, v);
        }
        p = stop < end ? stop + 1 : end;
    }
    return sqlite3_step(s) == SQLITE_DONE;
}

} // namespace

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
    // Each batch's rows come as the server sends them: within the bound.
    const DbConnection::Awaiting awaiting(src);
    QSqlQuery fetch(src.Db());
    fetch.setForwardOnly(true);
    const QString fetchSql = u"FETCH "_s + QString::number(kServerBatch) + u" FROM backup_rows"_s;
    qint64 idm = 0;
    QByteArray text;
    for (;;) {
        awaiting.Answered();
        if (!fetch.exec(fetchSql)) {
            src.ReadToEnd(fetch);   // records the failure: the server's words, or no answer
            return Fail(error, src.LastError());
        }
        int rows = 0;
        while (fetch.next()) {
            ++rows;
            text = fetch.value(0).toString().toUtf8();
            bool unreadable = false;
            if (!InsertRowText(insert.get(), ++idm, text, table.values, unreadable)) {
                return Fail(error, unreadable ? u"unreadable value in "_s + name + u": "_s + QString::fromUtf8(text)
                                              : SqliteError(bk));
            }
        }
        if (!src.ReadToEnd(fetch))
            return Fail(error, src.LastError());
        if (rows < kServerBatch)
            break;
    }
    return src.Exec(u"CLOSE backup_rows"_s) || Fail(error, src.LastError());
}

// Backup rows onto the server, whole columns per statement.
bool CopyTableToServer(sqlite3* bk, DbConnection& dst, const DataTable& table, bool skipStored, QString* error)
{
    Stmt read = Prepare(bk, u"SELECT "_s + DataColumns(table) + u" FROM "_s + QLatin1StringView(table.name));
    if (!read)
        return Fail(error, SqliteError(bk));
    // Releasing the statement at the end asks the server too.
    const DbConnection::Awaiting awaiting(dst);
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

} // namespace BackupSql
