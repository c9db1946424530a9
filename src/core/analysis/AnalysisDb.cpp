/*
 * Gives the analysis dialogs checked access to the data tables. AnalysisDb accepts a table or
 * column name only if it is one of the program's own before putting it into SQL, then counts or
 * deletes a station's rows in a span with bound values. DataRowCursor reads samples in two stages:
 * its first Next runs keyset pages ordered by (time, idm) until the portion is full, and its
 * second Next finishes the last time read, hands the rest of the span to YearReader, and then
 * closes. Take leaves out repeated rows of one time in both stages through m_groupTime and
 * m_group. Open must come before Next.
 */
#include "core/analysis/AnalysisDb.h"

#include "core/analysis/AnalysisIds.h"
#include "core/analysis/AnalysisLog.h"
#include "core/common/CommonHelpers.h"
#include "core/common/ResStrings.h"
#include "core/storage/DbSchema.h"
#include "core/storage/YearReader.h"

#include <QSqlError>

#include <algorithm>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

// Display names come from the resource strings of the interface language; dHzdzfz is not offered
// here although IsDataTable accepts it.
QList<SqlTable> QueryTables()
{
    return {{LoadResString(AnalysisIds::kStrRealtimeData), u"dCurrent"_s},
            {LoadResString(AnalysisIds::kStrHistoryData), u"dHistory"_s}};
}

bool AnalysisDb::Open(const DbConnectionSettings& settings, QStringView role)
{
    return m_conn.Open(settings, role, DbKind::Data);
}

bool AnalysisDb::IsDataTable(const QString& table)
{
    // The only table names that may be spliced into statement text; CheckNames tests against this
    // list before any statement is built.
    return table == u"dCurrent"_s || table == u"dHistory"_s || table == u"dHzdzfz"_s;
}

bool AnalysisDb::IsValueColumn(const QString& table, const QString& column)
{
    // dHzdzfz allows e1 up to DbSchema::kStatusColumns, the others e1 up to kValueColumns; the
    // match is exact, so "E1" or "e01" are refused.
    const int last = table == u"dHzdzfz"_s ? DbSchema::kStatusColumns : DbSchema::kValueColumns;
    for (int i = 1; i <= last; ++i) {
        if (column == u"e"_s + QString::number(i))
            return true;
    }
    return false;
}

bool AnalysisDb::CheckNames(const QString& table, const QStringList& columns)
{
    // The first bad name is stored as LastError and stops the check; an empty column list checks
    // only the table.
    if (!IsDataTable(table)) {
        m_conn.SetLastError(u"not a data table: "_s + table);
        return false;
    }
    for (const QString& column : columns) {
        if (!IsValueColumn(table, column)) {
            m_conn.SetLastError(u"not a value column: "_s + column);
            return false;
        }
    }
    return true;
}

qint64 AnalysisDb::CountRows(const QString& table, int idfac, const QDateTime& from, const QDateTime& to)
{
    // Checked with no columns because only the table name is spliced; the station and the span are
    // bound.
    if (!CheckNames(table, {}))
        return -1;
    // Reading the count and releasing the statement wait for the server too.
    const DbConnection::Awaiting awaiting(m_conn);
    QSqlQuery query(m_conn.Db());
    query.setForwardOnly(true);
    if (!m_conn.Prepare(query, u"SELECT COUNT(*) FROM "_s + table + u" WHERE idfac = ? AND \"time\" BETWEEN ? AND ?"_s))
        return -1;
    query.addBindValue(idfac);
    query.addBindValue(m_conn.TimeValue(from));
    query.addBindValue(m_conn.TimeValue(to));
    if (!m_conn.Run(query))
        return -1;
    // COUNT(*) yields one row; if none comes the count reads as 0.
    return query.next() ? query.value(0).toLongLong() : 0;
}

bool AnalysisDb::DeleteRows(const QString& table, int idfac, const QDateTime& from, const QDateTime& to,
                            qint64* removed)
{
    if (!CheckNames(table, {}))
        return false;
    int count = 0;
    // count receives the rows the delete affected; removed is written only on success and may be
    // null.
    const bool ok = m_conn.Exec(u"DELETE FROM "_s + table + u" WHERE idfac = ? AND \"time\" BETWEEN ? AND ?"_s,
                                {idfac, m_conn.TimeValue(from), m_conn.TimeValue(to)}, &count);
    if (ok && removed)
        *removed = count;
    return ok;
}

// Placeholders in order: idfac, start time, end time, start time again, last idm, limit. With
// ORDER BY time, idm the OR term resumes right after the last row read: with start T and last idm
// 57, a page takes rows at T with idm above 57 and every row after T.
QString DataRowCursor::Statement(const QString& table, const QStringList& columns, DbEngine engine)
{
    // The server's timestamp as text: the driver would make it a local time,
    // which does not exist in the hour a daylight-saving change skips.
    QString sql = engine == DbEngine::Postgres ? u"SELECT to_char(\"time\", 'YYYY-MM-DD HH24:MI:SS'), idm"_s
                                               : u"SELECT \"time\", idm"_s;
    for (const QString& column : columns)
        sql += u", "_s + column;
    return sql + u" FROM "_s + table
        + u" WHERE idfac = ? AND \"time\" BETWEEN ? AND ? AND (\"time\" > ? OR idm > ?) ORDER BY \"time\", idm LIMIT ?"_s;
}

bool DataRowCursor::Open(AnalysisDb& db, const QString& table, int idfac, const QStringList& columns,
                         const QDateTime& from, const QDateTime& to)
{
    Close();
    m_error.clear();
    // Names are checked first, so a refused table or column leaves the cursor closed with m_error
    // set and AtEnd true from Close.
    if (!db.CheckNames(table, columns)) {
        m_error = db.LastError();
        return false;
    }
    if (table == u"dHzdzfz"_s) {
        // Its rows carry no idm to go on from.
        m_error = u"not a sample table: "_s + table;
        return false;
    }
    m_query = QSqlQuery(db.m_conn.Db());
    m_query.setForwardOnly(true);
    m_columns = int(columns.size());
    if (!db.m_conn.Prepare(m_query, Statement(table, columns, db.m_conn.Engine()))) {
        m_error = db.LastError();
        qCWarning(lcAnalysis).noquote() << "reading" << table << "of station" << idfac << "cannot start:" << m_error;
        return false;
    }
    m_db = &db;
    m_table = table;
    m_idfac = idfac;
    m_channels.clear();
    // The channel number is the digits after the leading "e": "e12" gives 12. ReadRest passes
    // these numbers to YearReader.
    for (const QString& column : columns)
        m_channels.append(QStringView(column).mid(1).toInt());
    // m_to is the bound form of the end for the statements; m_toTime keeps the QDateTime for
    // ReadRest's wall-clock span.
    m_to = db.m_conn.TimeValue(to);
    m_toTime = to;
    m_firstDone = false;
    // Starting at the span's start with the lowest possible idm makes "idm > ?" true for every
    // row, so the first page includes the rows at the start time itself.
    m_lastTime = db.m_conn.TimeValue(from);
    m_lastIdm = std::numeric_limits<qint64>::min();
    m_atEnd = false;
    return true;
}

namespace {

// The packed time of a time read (the stored text) or bound (text on SQLite, a
// timestamp on the server); -1 when there is none.
std::int64_t StoredTime(const QVariant& value)
{
    if (value.isNull())
        return -1;
    // A QDateTime, as a bound timestamp or a driver may give it, is packed from its own fields
    // without any zone conversion.
    if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime t = value.toDateTime();
        if (!t.isValid())
            return -1;
        const QDate d = t.date();
        const QTime c = t.time();
        return PackTime(d.year(), d.month(), d.day(), c.hour(), c.minute(), c.second());
    }
    const QString text = value.toString();
    // "yyyy-MM-dd HH:mm:ss" (a "T" or fractions after it are tolerated)
    if (text.size() < 19)
        return -1;
    std::int64_t packed = 0;
    // Digit positions of "yyyy-MM-dd HH:mm:ss", skipping the separators at 4, 7, 10, 13 and 16,
    // which are not checked. The fourteen digits are joined into one number, so packed values sort
    // like the times.
    static constexpr int kDigits[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    for (const int at : kDigits) {
        const char16_t ch = text[at].unicode();
        if (ch < u'0' || ch > u'9')
            return -1;
        packed = packed * 10 + (ch - u'0');
    }
    return packed;
}

} // namespace

bool DataRowCursor::SameAsEarlier(const double* values) const
{
    const std::size_t width = std::size_t(m_columns);
    // m_group holds the rows of the current time end to end, m_columns doubles each. The
    // comparison is bytewise, so a row matches only when every value has the same bit pattern.
    for (std::size_t at = 0; at + width <= m_group.size(); at += width) {
        if (std::memcmp(&m_group[at], values, width * sizeof(double)) == 0)
            return true;
    }
    return false;
}

bool DataRowCursor::Next(std::size_t maxRows, DataRows& out)
{
    // After Close, or after the second call, Next returns true and adds nothing.
    if (m_atEnd)
        return true;
    // Second call: the whole rest of the span is appended regardless of maxRows, then the cursor
    // closes.
    if (m_firstDone) {
        const bool ok = ReadRest(out);
        Close();
        if (!ok)
            qCWarning(lcAnalysis).noquote() << "reading" << m_table << "of station" << m_idfac << "failed:" << m_error;
        return ok;
    }
    m_firstDone = true;
    std::size_t added = 0;
    while (!m_atEnd && added < maxRows) {
        // Repeats that are left out may need a further statement.
        const std::size_t limit = std::clamp<std::size_t>(maxRows - added, 500, 50000);
        bool more = false;
        if (!ReadPage(m_to, limit, maxRows, out, added, more)) {
            Close();
            qCWarning(lcAnalysis).noquote() << "reading" << m_table << "of station" << m_idfac << "failed:" << m_error;
            return false;
        }
        // A page that reached the span's end closes the cursor, and m_atEnd then ends the loop.
        if (!more)
            Close();
    }
    return true;
}

bool DataRowCursor::ReadRest(DataRows& out)
{
    // The rest of the last time read, then everything after it.
    std::size_t added = 0;
    // With upTo set to m_lastTime, the BETWEEN covers that one time only, so these pages take just
    // its remaining rows with idm above m_lastIdm, 50000 at a time, until a page comes back short.
    for (bool more = true; more;) {
        if (!ReadPage(m_lastTime, 50000, std::numeric_limits<std::size_t>::max(), out, added, more))
            return false;
    }
    // Wall-clock seconds: the span's ends are the stations' clock times, zone or not.
    const std::int64_t lastPacked = StoredTime(m_lastTime);
    if (lastPacked < 0) {
        m_error = u"no time to go on from"_s;
        return false;
    }
    // The packed digits are split back into fields (packed / 10^10 is the year, packed % 100 the
    // second). UTC means no skipped local hour can make the value invalid.
    const QDateTime last(QDate(int(lastPacked / 10000000000), int(lastPacked / 100000000 % 100), int(lastPacked / 1000000 % 100)),
                         QTime(int(lastPacked / 10000 % 100), int(lastPacked / 100 % 100), int(lastPacked % 100)), Qt::UTC);
    // YearReader's span starts one wall-clock second after the last time read, whose rows were
    // finished above, and ends at one second past m_toTime.
    const QDateTime from = YearReader::FromWallSeconds(YearReader::WallSeconds(last) + 1);
    const QDateTime end = YearReader::FromWallSeconds(YearReader::WallSeconds(m_toTime) + 1);
    YearReader reader(m_db->m_conn);
    // Any table other than dCurrent reads as History; Open already refused dHzdzfz.
    const YearReader::Table table = m_table == u"dCurrent"_s ? YearReader::Table::Current : YearReader::Table::History;
    std::vector<double> row(static_cast<std::size_t>(m_columns));
    const bool ok = reader.Read(m_idfac, table, m_channels, from, end,
                                [&](qint64 wallSeconds, const double* values) {
        std::copy(values, values + m_columns, row.begin());
        Take(PackWallSeconds(wallSeconds), row, out);
    });
    if (!ok)
        m_error = reader.LastError();
    return ok;
}

bool DataRowCursor::Take(std::int64_t time, const std::vector<double>& row, DataRows& out)
{
    // A new time starts a new group. Rows are compared only with the group of their own time, so
    // the same values at two different times both appear.
    if (time != m_groupTime) {
        m_groupTime = time;
        m_group.clear();
    } else if (SameAsEarlier(row.data())) {
        return false;
    }
    m_group.insert(m_group.end(), row.begin(), row.end());
    out.times.push_back(time);
    out.values.insert(out.values.end(), row.begin(), row.end());
    return true;
}

bool DataRowCursor::ReadPage(const QVariant& upTo, std::size_t limit, std::size_t maxRows, DataRows& out,
                             std::size_t& added, bool& more)
{
    // The first statement starts at the span's start with every idm above the lowest.
    m_query.bindValue(0, m_idfac);
    m_query.bindValue(1, m_lastTime);
    m_query.bindValue(2, upTo);
    m_query.bindValue(3, m_lastTime);
    m_query.bindValue(4, m_lastIdm);
    m_query.bindValue(5, qint64(limit));
    // The rows come one by one as the server sends them: each within the bound.
    const DbConnection::Awaiting awaiting(m_db->m_conn);
    if (!m_db->m_conn.Run(m_query)) {
        m_error = m_db->LastError();
        return false;
    }
    std::vector<double> row(static_cast<std::size_t>(m_columns));
    std::size_t fetched = 0;
    more = false;
    while (m_query.next()) {
        // The test is true at 1024, 2048 and so on, so the wait is reported answered once every
        // 1024 rows rather than for each row.
        if ((++fetched & 1023u) == 0)
            awaiting.Answered();
        const QVariant stored = m_query.value(0);
        // The position advances even for rows skipped below, so the next page does not read them
        // again.
        m_lastIdm = m_query.value(1).toLongLong();
        m_lastTime = stored;
        const std::int64_t time = StoredTime(stored);
        if (time < 0)
            continue;
        for (int c = 0; c < m_columns; ++c) {
            const QVariant v = m_query.value(c + 2);
            // A NULL column reads as kMissingValue.
            row[std::size_t(c)] = v.isNull() ? kMissingValue : v.toDouble();
        }
        // Only rows that were actually added count toward maxRows.
        if (Take(time, row, out) && ++added == maxRows) {
            // The portion is full: the next one goes on after this row.
            more = true;
            break;
        }
    }
    // This also runs after an early break, before finish() releases the result.
    if (!m_db->m_conn.ReadToEnd(m_query)) {
        m_error = m_db->LastError();
        return false;
    }
    // A page that filled its limit may have rows behind it: a limit of 500 with 500 fetched means
    // another page is needed. A short page means the span, or the time in ReadRest, is done.
    more = more || fetched == limit;
    m_query.finish();
    return true;
}

void DataRowCursor::Close()
{
    // With m_db null (never opened or already closed) no wait is set up, so Close can run again.
    if (m_db) {
        // Releasing the statement asks the server too.
        const DbConnection::Awaiting awaiting(m_db->m_conn);
        m_query = QSqlQuery();
    }
    m_query = QSqlQuery();
    m_db = nullptr;
    m_atEnd = true;
    // Clearing the group means the next Take starts a new group whatever its time.
    m_groupTime = -1;
    m_group.clear();
}
