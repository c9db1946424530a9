#include "core/storage/YearReader.h"

#include "core/storage/DbConnection.h"
#include "core/storage/DbSchema.h"
#include "core/storage/StorageLog.h"

#include <QSqlQuery>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <charconv>

using namespace Qt::StringLiterals;

namespace {

constexpr double kMissing = 32767.0;

QString TableName(YearReader::Table t)
{
    switch (t) {
    case YearReader::Table::Current: return u"dCurrent"_s;
    case YearReader::Table::History: return u"dHistory"_s;
    case YearReader::Table::Status: return u"dHzdzfz"_s;
    }
    return {};
}

// Days from 1970-01-01 to a proleptic Gregorian date.
qint64 DaysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

int Digits(const unsigned char* p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

// "yyyy-MM-dd HH:mm:ss" as the file stores it.
qint64 TextSeconds(const unsigned char* t, int size)
{
    if (size < 19)
        return 0;
    const qint64 days = DaysFromCivil(Digits(t, 4), unsigned(Digits(t + 5, 2)), unsigned(Digits(t + 8, 2)));
    return days * 86400 + Digits(t + 11, 2) * 3600 + Digits(t + 14, 2) * 60 + Digits(t + 17, 2);
}

} // namespace

YearReader::YearReader(DbConnection& conn)
    : m_conn(conn)
{
}

qint64 YearReader::WallSeconds(const QDateTime& wallClock)
{
    const QDate d = wallClock.date();
    const QTime t = wallClock.time();
    return DaysFromCivil(d.year(), unsigned(d.month()), unsigned(d.day())) * 86400 + t.hour() * 3600
        + t.minute() * 60 + t.second();
}

QDateTime YearReader::FromWallSeconds(qint64 seconds)
{
    const qint64 days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const qint64 rest = seconds - days * 86400;
    return QDateTime(QDate(1970, 1, 1).addDays(days), QTime(0, 0).addSecs(int(rest)));
}

bool YearReader::Read(int idfac, Table table, const QList<int>& channels, const QDateTime& from,
                      const QDateTime& to, const Row& row)
{
    m_lastError.clear();
    const int limit = table == Table::Status ? DbSchema::kStatusColumns : DbSchema::kValueColumns;
    if (channels.isEmpty()) {
        m_lastError = u"no channel asked"_s;
        return false;
    }
    for (int c : channels) {
        if (c < 1 || c > limit) {
            m_lastError = u"channel "_s + QString::number(c) + u" does not exist in "_s + TableName(table);
            return false;
        }
    }
    const bool server = m_conn.Engine() == DbEngine::Postgres;
    QString sql;
    if (server) {
        // One text per row carries the time and the values: the driver then makes
        // one QVariant a row, not one a value. date_part gives the seconds as a double,
        // far cheaper than EXTRACT's numeric.
        sql = u"SELECT CAST(date_part('epoch', \"time\") AS bigint) || ' ' || concat_ws(' '"_s;
        for (int c : channels)
            sql += u", coalesce(e"_s + QString::number(c) + u", 32767)"_s;
        sql += u')';
    } else {
        // The "no value" default replaces a NULL in the statement, so that each value
        // is one column call.
        sql = u"SELECT \"time\""_s;
        for (int c : channels)
            sql += u", coalesce(e"_s + QString::number(c) + u", 32767)"_s;
    }
    sql += u" FROM "_s + TableName(table) + u" WHERE idfac = ? AND \"time\" >= ? AND \"time\" < ? ORDER BY \"time\""_s;
    const bool ok = server ? ReadServer(sql, idfac, from, to, channels.size(), row)
                           : ReadFile(sql, idfac, from, to, channels.size(), row);
    if (!ok)
        qCWarning(lcStorage) << "reading" << TableName(table) << "of station" << idfac << "failed:" << m_lastError;
    return ok;
}

bool YearReader::ReadFile(const QString& sql, int idfac, const QDateTime& from, const QDateTime& to,
                          qsizetype channels, const Row& row)
{
    sqlite3_stmt* stmt = m_conn.SqliteStatement(sql.toUtf8());
    sqlite3* db = m_conn.SqliteHandle();
    if (!stmt || !db) {
        m_lastError = m_conn.LastError();
        return false;
    }
    char first[19];
    char last[19];
    DbConnection::WallClockText(from, first);
    DbConnection::WallClockText(to, last);
    sqlite3_reset(stmt);
    sqlite3_bind_int(stmt, 1, idfac);
    // The texts outlive the statement's run: they need no copy.
    sqlite3_bind_text(stmt, 2, first, sizeof first, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 3, last, sizeof last, SQLITE_STATIC);
    QVarLengthArray<double, 16> values(channels);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const qint64 seconds = TextSeconds(sqlite3_column_text(stmt, 0), sqlite3_column_bytes(stmt, 0));
        for (int i = 0; i < int(channels); ++i)
            values[i] = sqlite3_column_double(stmt, i + 1);
        row(seconds, values.constData());
    }
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        m_lastError = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return ok;
}

bool YearReader::ReadServer(const QString& sql, int idfac, const QDateTime& from, const QDateTime& to,
                            qsizetype channels, const Row& row)
{
    QSqlQuery q;
    if (!m_conn.Prepare(q, sql)) {
        m_lastError = m_conn.LastError();
        return false;
    }
    q.bindValue(0, idfac);
    q.bindValue(1, m_conn.TimeValue(from));
    q.bindValue(2, m_conn.TimeValue(to));
    if (!m_conn.Run(q)) {
        m_lastError = m_conn.LastError();
        return false;
    }
    QVarLengthArray<double, 16> values(channels);
    QByteArray text;
    while (q.next()) {
        text = q.value(0).toString().toLatin1();
        const char* p = text.constData();
        const char* end = p + text.size();
        qint64 seconds = 0;
        auto res = std::from_chars(p, end, seconds);
        for (int i = 0; i < int(channels); ++i) {
            double v = kMissing;
            if (res.ptr < end)
                res = std::from_chars(res.ptr + 1, end, v);
            values[i] = v;
        }
        row(seconds, values.constData());
    }
    return true;
}
