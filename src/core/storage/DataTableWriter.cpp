#include "core/storage/DataTableWriter.h"

#include "core/storage/DbConnection.h"
#include "core/storage/DbSchema.h"

#include <QDate>
#include <QTime>

#include <charconv>
#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Rows per statement on the server: one statement carries whole columns as arrays.
constexpr qsizetype kServerChunk = 1000;
constexpr double kMissing = 32767.0;

double StoredValue(double v)
{
    // A value that is no number cannot be a reading: store it as "no value".
    return std::isfinite(v) ? v : kMissing;
}

QString ColumnList(int count)
{
    QString out;
    for (int i = 1; i <= count; ++i)
        out += u", e"_s + QString::number(i);
    return out;
}

// Seconds from 1970-01-01 00:00:00 to the record's date and clock fields, no zone.
qint64 WallClockSeconds(const QDateTime& t)
{
    const qint64 days = t.date().toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    const QTime clock = t.time();
    return days * 86400 + clock.hour() * 3600 + clock.minute() * 60 + clock.second();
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

QString FileInsert(const QString& table, int columns)
{
    QString sql = u"INSERT INTO "_s + table + u" (idfac, \"time\""_s + ColumnList(columns)
        + u") VALUES (?, ?"_s;
    for (int i = 0; i < columns; ++i)
        sql += u", ?"_s;
    return sql + u')';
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
        m_arrays[1].append(QByteArray::number(WallClockSeconds(time)));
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

// One row bound to the file's single-row statement.
class RowBinder : public ColumnSink
{
public:
    RowBinder(const DbConnection& conn, QSqlQuery& query)
        : m_conn(conn), m_query(query)
    {
    }

    void StartRow(int idfac, const QDateTime& time) override
    {
        m_query.bindValue(0, idfac);
        m_query.bindValue(1, m_conn.TimeValue(time));
    }
    void Value(int column, double v) override { m_query.bindValue(column + 2, v); }
    void Value(int column, int v) override { m_query.bindValue(column + 2, v); }

private:
    const DbConnection& m_conn;
    QSqlQuery& m_query;
};

void FillRow(const DataRecord& row, ColumnSink& sink)
{
    sink.StartRow(row.idfac, row.time);
    for (int i = 0; i < DbSchema::kValueColumns; ++i)
        sink.Value(i, StoredValue(row.values[size_t(i)]));
}

} // namespace

DataTableWriter::DataTableWriter(DbConnection& conn)
    : m_conn(conn)
{
}

QString DataTableWriter::TableName(Table table)
{
    return table == Table::Current ? u"dCurrent"_s : u"dHistory"_s;
}

QString DataTableWriter::LastError() const
{
    return m_conn.LastError();
}

bool DataTableWriter::Insert(Table table, const QList<DataRecord>& rows)
{
    QSqlQuery& query = m_insert[table == Table::Current ? 0 : 1];
    return Store(query, TableName(table), DbSchema::kValueColumns, rows.size(),
                 [&](qsizetype r, ColumnSink& sink) { FillRow(rows[r], sink); });
}

bool DataTableWriter::Append(Table table, const DataRecord& row)
{
    QSqlQuery& query = m_insert[table == Table::Current ? 0 : 1];
    return Store(query, TableName(table), DbSchema::kValueColumns, 1,
                 [&](qsizetype, ColumnSink& sink) { FillRow(row, sink); }, false);
}

bool DataTableWriter::InsertStatus(const QList<StatusRecord>& rows)
{
    return Store(m_status, u"dHzdzfz"_s, DbSchema::kStatusColumns, rows.size(),
                 [&](qsizetype r, ColumnSink& sink) {
                     const StatusRecord& row = rows[r];
                     sink.StartRow(row.idfac, row.time);
                     for (int i = 0; i < DbSchema::kStatusColumns; ++i)
                         sink.Value(i, row.status[size_t(i)]);
                 });
}

bool DataTableWriter::Store(QSqlQuery& query, const QString& table, int columns, qsizetype count,
                            const std::function<void(qsizetype, ColumnSink&)>& fill, bool ownTransaction)
{
    if (count == 0)
        return true;
    const bool server = m_conn.Engine() == DbEngine::Postgres;
    if (query.lastQuery().isEmpty()) {
        const QString sql = server
            ? ServerInsert(table, columns, columns == DbSchema::kValueColumns ? u"double precision" : u"integer")
            : FileInsert(table, columns);
        if (!m_conn.Prepare(query, sql))
            return false;
    }
    if (ownTransaction && !m_conn.Begin())
        return false;
    bool ok = true;
    if (server) {
        for (qsizetype start = 0; ok && start < count; start += kServerChunk) {
            const qsizetype end = std::min(count, start + kServerChunk);
            ColumnArrays arrays(columns, end - start);
            for (qsizetype r = start; r < end; ++r)
                fill(r, arrays);
            arrays.Bind(query);
            ok = m_conn.Run(query);
        }
    } else {
        RowBinder binder(m_conn, query);
        for (qsizetype r = 0; ok && r < count; ++r) {
            fill(r, binder);
            ok = m_conn.Run(query);
        }
    }
    if (!ok) {
        if (ownTransaction) {
            const QString error = m_conn.LastError();
            m_conn.Rollback();
            m_conn.SetLastError(error);
        }
        return false;
    }
    return !ownTransaction || m_conn.Commit();
}
