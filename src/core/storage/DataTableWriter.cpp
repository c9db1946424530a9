#include "core/storage/DataTableWriter.h"

#include "core/common/CommonHelpers.h"
#include "core/storage/CommitMark.h"
#include "core/storage/DbConnection.h"
#include "core/storage/DbSchema.h"
#include "core/storage/StorageLog.h"
#include "core/storage/YearReader.h"

#include <QDate>
#include <QTime>

#include <sqlite3.h>

#include <array>
#include <charconv>
#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Rows per statement on the server: one statement carries whole columns as arrays.
constexpr qsizetype kServerChunk = 1000;

double StoredValue(double v)
{
    // A value that is no number cannot be a reading: store it as "no value".
    return std::isfinite(v) ? v : kMissingValue;
}

QString ColumnList(int count)
{
    QString out;
    for (int i = 1; i <= count; ++i)
        out += u", e"_s + QString::number(i);
    return out;
}

void AppendDouble(QByteArray& out, double v)
{
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);   // shortest exact form
    out.append(buf, res.ptr - buf);
}

// The server statement: the rows arrive as one array per column, which unnest turns
// back into rows; times arrive as seconds and become timestamps there.
QString ServerInsert(const QString& table, int columns, QStringView columnType)
{
    QString sql = u"INSERT INTO "_s + table + u" (idfac, \"time\""_s + ColumnList(columns)
        + u") SELECT u.f, TIMESTAMP '1970-01-01 00:00:00' + u.s * INTERVAL '1 second'"_s;
    for (int i = 1; i <= columns; ++i)
        sql += u", u.e"_s + QString::number(i);
    sql += u" FROM unnest(CAST(? AS integer[]), CAST(? AS bigint[])"_s;
    for (int i = 1; i <= columns; ++i)
        sql += u", CAST(? AS "_s + columnType + u"[])"_s;
    sql += u") AS u(f, s"_s + ColumnList(columns) + u')';
    return sql;
}

// Rows per file statement: one step stores this many rows, which spares most of
// the statement's own cost per row (a batch's last rows go one by one).
constexpr int kFileRowsPerStatement = 16;

// The file statement names idm when the table has one: a table in key order has
// no automatic row id, so the writer hands out the next ones itself.
// OR ROLLBACK: a refused row ends the whole batch anyway, and a statement that
// may undo only itself has to copy every page it touches first, which costs more
// than storing its rows.
QByteArray FileInsert(const QString& table, int columns, bool withIdm, int rows)
{
    QString row = withIdm ? u"(?, ?, ?"_s : u"(?, ?"_s;
    for (int i = 0; i < columns; ++i)
        row += u", ?"_s;
    row += u')';
    QString sql = u"INSERT OR ROLLBACK INTO "_s + table + (withIdm ? u" (idm, idfac, \"time\""_s : u" (idfac, \"time\""_s)
        + ColumnList(columns) + u") VALUES "_s + row;
    for (int r = 1; r < rows; ++r)
        sql += u", "_s + row;
    return sql.toUtf8();
}

// Column arrays of one chunk in the server's array text form: {v1,v2,...}.
class ColumnArrays : public ColumnSink
{
public:
    ColumnArrays(int columns, qsizetype rows)
        : m_arrays(columns + 2)
    {
        for (QByteArray& a : m_arrays) {
            a.reserve(rows * 12 + 2);
            a.append('{');
        }
    }

    void StartRow(int idfac, const QDateTime& time) override
    {
        if (m_rows++ > 0) {
            for (QByteArray& a : m_arrays)
                a.append(',');
        }
        m_arrays[0].append(QByteArray::number(idfac));
        m_arrays[1].append(QByteArray::number(YearReader::WallSeconds(time)));
    }
    void Value(int column, double v) override { AppendDouble(m_arrays[column + 2], v); }
    void Value(int column, int v) override { m_arrays[column + 2].append(QByteArray::number(v)); }

    void Bind(QSqlQuery& query)
    {
        for (qsizetype i = 0; i < m_arrays.size(); ++i) {
            m_arrays[i].append('}');
            query.bindValue(int(i), QString::fromLatin1(m_arrays[i]));
        }
    }

private:
    QList<QByteArray> m_arrays;
    int m_rows = 0;
};

// Rows bound straight to the file's statement, one after the other: no QVariant
// per value.
class RowBinder : public ColumnSink
{
public:
    RowBinder(int columns, bool withIdm, sqlite3_int64 nextIdm)
        : m_width(columns + (withIdm ? 3 : 2)), m_withIdm(withIdm), m_nextIdm(nextIdm)
    {
    }

    // The statement the next rows go to, from its first row on.
    void Use(sqlite3_stmt* stmt)
    {
        m_stmt = stmt;
        m_first = 1 - m_width;
        m_row = 0;
        sqlite3_reset(stmt);
    }

    void StartRow(int idfac, const QDateTime& time) override
    {
        char(&text)[19] = m_times[m_row++];
        m_first += m_width;
        int p = m_first;
        if (m_withIdm)
            sqlite3_bind_int64(m_stmt, p++, m_nextIdm++);
        sqlite3_bind_int(m_stmt, p++, idfac);
        DbConnection::WallClockText(time, text);
        // The text stays here until the statement has run: no copy per row.
        sqlite3_bind_text(m_stmt, p, text, sizeof text, SQLITE_STATIC);
        m_values = p + 1;
    }
    void Value(int column, double v) override { sqlite3_bind_double(m_stmt, m_values + column, v); }
    void Value(int column, int v) override { sqlite3_bind_int(m_stmt, m_values + column, v); }
    void Values(const double* v, int count) override
    {
        for (int i = 0; i < count; ++i)
            sqlite3_bind_double(m_stmt, m_values + i, v[i]);
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    std::array<char[19], kFileRowsPerStatement> m_times;
    size_t m_row = 0;
    int m_width;
    int m_first = 0;
    int m_values = 0;
    bool m_withIdm;
    sqlite3_int64 m_nextIdm;
};

// The row id after the table's highest.
bool ReadNextIdm(sqlite3_stmt* lastIdm, sqlite3_int64& next)
{
    sqlite3_reset(lastIdm);
    const bool ok = sqlite3_step(lastIdm) == SQLITE_ROW;
    if (ok)
        next = sqlite3_column_int64(lastIdm, 0) + 1;
    sqlite3_reset(lastIdm);
    return ok;
}

// Makes the connection read the file's schema again when another connection
// changed it: a statement that reads a table finds out, and is made anew.
bool ReadSchema(DbConnection& conn)
{
    sqlite3_stmt* probe = conn.SqliteStatement("SELECT 1 FROM sqlite_master LIMIT 0");
    if (!probe)
        return false;
    sqlite3_reset(probe);
    const bool ok = sqlite3_step(probe) == SQLITE_DONE;
    sqlite3_reset(probe);
    return ok;
}

// The rows, as many at a time as the long statement takes, the rest one by one.
bool InsertAll(RowBinder& binder, sqlite3_stmt* insert, sqlite3_stmt* insertMany, qsizetype count,
               const std::function<void(qsizetype, ColumnSink&)>& fill)
{
    qsizetype r = 0;
    for (; count - r >= kFileRowsPerStatement; r += kFileRowsPerStatement) {
        binder.Use(insertMany);
        for (qsizetype k = r; k < r + kFileRowsPerStatement; ++k)
            fill(k, binder);
        if (sqlite3_step(insertMany) != SQLITE_DONE)
            return false;
    }
    for (; r < count; ++r) {
        binder.Use(insert);
        fill(r, binder);
        if (sqlite3_step(insert) != SQLITE_DONE)
            return false;
    }
    return true;
}

} // namespace

DataTableWriter::DataTableWriter(DbConnection& conn)
    : m_conn(conn)
{
}

DataTableWriter::~DataTableWriter()
{
    ForgetStatements();
}

// The server releases them with an answer of its own: awaited within the bound.
void DataTableWriter::ForgetStatements()
{
    const DbConnection::Awaiting awaiting(m_conn);
    for (QSqlQuery& q : m_insert)
        q = QSqlQuery();
    m_status = QSqlQuery();
}

QString DataTableWriter::TableName(Table table)
{
    return table == Table::Current ? u"dCurrent"_s : u"dHistory"_s;
}

QString DataTableWriter::LastError() const
{
    return m_conn.LastError();
}

DataTableWriter::Part DataTableWriter::ValuePart(QSqlQuery& query, const QString& table,
                                                 const QList<DataRecord>& rows)
{
    return {&query, table, DbSchema::kValueColumns, rows.size(), [&rows](qsizetype r, ColumnSink& sink) {
                const DataRecord& row = rows[r];
                sink.StartRow(row.idfac, row.time);
                double values[DbSchema::kValueColumns];
                for (int i = 0; i < DbSchema::kValueColumns; ++i)
                    values[i] = StoredValue(row.values[size_t(i)]);
                sink.Values(values, DbSchema::kValueColumns);
            }};
}

DataTableWriter::Part DataTableWriter::StatusPart(const QList<StatusRecord>& rows)
{
    return {&m_status, u"dHzdzfz"_s, DbSchema::kStatusColumns, rows.size(), [&rows](qsizetype r, ColumnSink& sink) {
                const StatusRecord& row = rows[r];
                sink.StartRow(row.idfac, row.time);
                for (int i = 0; i < DbSchema::kStatusColumns; ++i)
                    sink.Value(i, row.status[size_t(i)]);
            }};
}

bool DataTableWriter::Insert(Table table, const QList<DataRecord>& rows)
{
    return Store({ValuePart(m_insert[table == Table::Current ? 0 : 1], TableName(table), rows)});
}

bool DataTableWriter::InsertStatus(const QList<StatusRecord>& rows)
{
    return Store({StatusPart(rows)});
}

bool DataTableWriter::InsertHistory(const QList<DataRecord>& rows, const QList<StatusRecord>& status)
{
    QList<Part> parts{ValuePart(m_insert[1], TableName(Table::History), rows)};
    if (!status.isEmpty())
        parts.append(StatusPart(status));
    return Store(parts);
}

bool DataTableWriter::Store(const QList<Part>& parts)
{
    m_commitUnknown = false;
    m_failedOnRows = false;
    qsizetype count = 0;
    for (const Part& part : parts)
        count += part.count;
    if (count == 0)
        return true;
    const QString& table = parts.constFirst().table;
    if (m_conn.Engine() == DbEngine::Sqlite) {
        if (StoreInFile(parts))
            return true;
        qCWarning(lcStorage) << "batch of" << count << "rows for" << table << "not stored:" << m_conn.LastError();
        return false;
    }
    bool commitSent = false;
    if (StoreOnServer(parts, &commitSent))
        return true;
    // A batch whose commit never went out is not stored: after a lost connection it
    // goes once more over the new one. When the commit went out and its answer was
    // lost, the rows may be stored or not, so they are not sent twice.
    if (!commitSent && m_conn.Reconnect()) {
        qCInfo(lcStorage) << "batch of" << count << "rows for" << table << "sent again after a reconnect";
        if (StoreOnServer(parts, &commitSent))
            return true;
    }
    m_commitUnknown = commitSent;
    qCWarning(lcStorage) << "batch of" << count << "rows for" << table << "not stored:" << m_conn.LastError();
    return false;
}

bool DataTableWriter::StoreOnServer(const QList<Part>& parts, bool* commitSent)
{
    *commitSent = false;
    m_failedOnRows = false;
    // Opens a lost connection again first, so that the statements below are
    // prepared in the session that runs them.
    if (!m_conn.EnsureOpen())
        return false;
    if (m_generation != m_conn.Generation()) {
        // Statements prepared in an earlier session of the connection are gone.
        ForgetStatements();
        m_generation = m_conn.Generation();
    }
    for (const Part& part : parts) {
        if (part.count == 0 || !part.query->lastQuery().isEmpty())
            continue;
        const QString sql = ServerInsert(part.table, part.columns,
                                         part.columns == DbSchema::kValueColumns ? u"double precision" : u"integer");
        if (!m_conn.Prepare(*part.query, sql))
            return false;
    }
    if (!m_conn.Begin())
        return false;
    bool ok = true;
    for (const Part& part : parts) {
        for (qsizetype start = 0; ok && start < part.count; start += kServerChunk) {
            const qsizetype end = std::min(part.count, start + kServerChunk);
            ColumnArrays arrays(part.columns, end - start);
            for (qsizetype r = start; r < end; ++r)
                part.fill(r, arrays);
            arrays.Bind(*part.query);
            ok = m_conn.Run(*part.query);
            m_failedOnRows = !ok;
        }
    }
    if (ok && m_mark)
        ok = m_mark->Set(m_conn);
    if (!ok) {
        const QString error = m_conn.LastError();
        m_conn.Rollback();
        m_conn.SetLastError(error);
        return false;
    }
    *commitSent = true;
    return m_conn.Commit();
}

bool DataTableWriter::KnowsIdm(const QString& table, bool& withIdm)
{
    if (m_idmGeneration != m_conn.Generation()) {
        m_hasIdm.clear();
        m_idmGeneration = m_conn.Generation();
    }
    auto known = m_hasIdm.constFind(table);
    if (known == m_hasIdm.constEnd()) {
        sqlite3_stmt* hasIdm = m_conn.SqliteStatement(
            "SELECT count(*) FROM pragma_table_info(?) WHERE name = 'idm' COLLATE NOCASE");
        if (!hasIdm)
            return false;
        const QByteArray name = table.toUtf8();
        sqlite3_reset(hasIdm);
        sqlite3_bind_text(hasIdm, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        const bool found = sqlite3_step(hasIdm) == SQLITE_ROW && sqlite3_column_int(hasIdm, 0) > 0;
        sqlite3_reset(hasIdm);
        known = m_hasIdm.insert(table, found);
    }
    withIdm = *known;
    return true;
}

bool DataTableWriter::PrepareInFile(const Part& part, FileStatements& out)
{
    if (!KnowsIdm(part.table, out.withIdm))
        return false;
    out.insert = m_conn.SqliteStatement(FileInsert(part.table, part.columns, out.withIdm, 1));
    out.insertMany = part.count >= kFileRowsPerStatement
        ? m_conn.SqliteStatement(FileInsert(part.table, part.columns, out.withIdm, kFileRowsPerStatement))
        : nullptr;
    out.lastIdm = out.withIdm ? m_conn.SqliteStatement("SELECT max(idm) FROM " + part.table.toUtf8()) : nullptr;
    return out.insert && (part.count < kFileRowsPerStatement || out.insertMany) && (!out.withIdm || out.lastIdm);
}

bool DataTableWriter::StoreInFile(const QList<Part>& parts)
{
    sqlite3* db = m_conn.SqliteHandle();
    if (!db) {
        m_conn.EnsureOpen();
        return false;
    }
    // IMMEDIATE: the row ids read below stay ours until the commit, whoever else
    // writes to the file.
    if (!m_conn.SqliteExec("BEGIN IMMEDIATE"))
        return false;
    // With the file's schema as it is now: a statement made with an older one
    // (a trigger another connection has dropped since) would fail for good.
    QList<FileStatements> statements(parts.size());
    bool ok = ReadSchema(m_conn);
    if (!ok)
        m_conn.SetLastError(QString::fromUtf8(sqlite3_errmsg(db)));
    for (qsizetype p = 0; ok && p < parts.size(); ++p)
        ok = PrepareInFile(parts[p], statements[p]);
    for (qsizetype p = 0; ok && p < parts.size(); ++p) {
        const FileStatements& st = statements[p];
        sqlite3_int64 nextIdm = 1;
        ok = !st.withIdm || ReadNextIdm(st.lastIdm, nextIdm);
        // The binder's time texts stay bound until the statements are reset.
        RowBinder binder(parts[p].columns, st.withIdm, nextIdm);
        if (ok && !InsertAll(binder, st.insert, st.insertMany, parts[p].count, parts[p].fill)) {
            m_failedOnRows = true;
            ok = false;
        }
        if (!ok)
            m_conn.SetLastError(QString::fromUtf8(sqlite3_errmsg(db)));
        for (sqlite3_stmt* statement : {st.insert, st.insertMany}) {
            if (statement) {
                sqlite3_reset(statement);
                sqlite3_clear_bindings(statement);
            }
        }
    }
    if (ok)
        ok = (!m_mark || m_mark->Set(m_conn)) && m_conn.SqliteExec("COMMIT");
    if (!ok) {
        const QString error = m_conn.LastError();
        m_conn.SqliteExec("ROLLBACK");
        m_conn.SetLastError(error);
    }
    return ok;
}
