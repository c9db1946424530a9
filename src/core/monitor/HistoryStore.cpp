#include "core/monitor/HistoryStore.h"

#include "core/common/LogFile.h"
#include "core/common/ResStrings.h"
#include "core/monitor/IntakeText.h"
#include "core/monitor/MonitorIds.h"
#include "core/storage/CommitMark.h"
#include "core/storage/DbConnection.h"
#include "core/storage/DbSchema.h"
#include "core/monitor/MonitorLog.h"

#include <QDataStream>
#include <QDate>
#include <QIODevice>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kIdmUnknown = -2;
constexpr qint64 kNoIdm = -1;
constexpr quint8 kFormat = 1;
// The stream's own version, pinned: a batch in the spool outlives the program that wrote it.
constexpr QDataStream::Version kStream = QDataStream::Qt_6_0;

QString TableName(int table)
{
    return table == 0 ? u"dHistory"_s : u"dHzdzfz"_s;
}

QString InsertSql(int table, int values, bool withIdm)
{
    QString sql = u"INSERT INTO "_s + TableName(table) + (withIdm ? u" (idm, idfac, \"time\""_s : u" (idfac, \"time\""_s);
    for (int i = 1; i <= values; ++i)
        sql += u", e"_s + QString::number(i);
    sql += u") VALUES (?, ?"_s;
    for (int i = withIdm ? -1 : 0; i < values; ++i)
        sql += u", ?"_s;
    return sql + u')';
}

// The next row id of a SQLite table that hands them out itself, kNoIdm when the
// table has none, kIdmUnknown when it cannot be read.
qint64 NextIdm(DbConnection& conn, int table)
{
    QSqlQuery q;
    if (!conn.Prepare(q, u"SELECT count(*) FROM pragma_table_info(?) WHERE name = 'idm' COLLATE NOCASE"_s))
        return kIdmUnknown;
    q.bindValue(0, TableName(table));
    if (!conn.Run(q) || !q.next())
        return kIdmUnknown;
    if (q.value(0).toInt() == 0)
        return kNoIdm;
    q.finish();
    if (!conn.Prepare(q, u"SELECT coalesce(max(idm), 0) FROM "_s + TableName(table)) || !conn.Run(q) || !q.next())
        return kIdmUnknown;
    return q.value(0).toLongLong() + 1;
}

QString TimeText(const QDateTime& time)
{
    char text[19];
    DbConnection::WallClockText(time, text);
    return QString::fromLatin1(text, 19);
}

} // namespace

HistoryBatch HistoryBatch::From(int FacIndex, bool evaporation, const QList<COneData>& records,
                                QStringList* impossible)
{
    HistoryBatch batch;
    batch.FacIndex = FacIndex;
    batch.evaporation = evaporation;
    batch.rows.reserve(records.size());
    for (const COneData& r : records) {
        if (!r.IsValidTime())
            continue;
        // The record's own check passes dates the calendar lacks (the 31st of a
        // short month); such a record cannot be stored anywhere.
        const QDate date(r.year, r.month, r.day);
        if (!date.isValid()) {
            if (impossible)
                impossible->append(IntakeText::RecordTimeText(r));
            continue;
        }
        Row row;
        // The station's clock as it reads: a local time would not exist in the
        // hour a daylight-saving change skips.
        row.time = QDateTime(date, QTime(r.hour, r.minute, r.second), Qt::UTC);
        for (int i = 0; i < DbSchema::kValueColumns; ++i)
            row.values[size_t(i)] = IntakeText::StoredValue(r.value[size_t(i)], r.dots[size_t(i)]);
        for (int i = 0; i < DbSchema::kStatusColumns; ++i)
            row.status[size_t(i)] = r.status[size_t(i)];
        batch.rows.append(row);
    }
    return batch;
}

QByteArray HistoryBatch::Serialize() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStream);
    out << kFormat << ticket << qint32(FacIndex) << evaporation << qint32(rows.size());
    for (const Row& row : rows) {
        out << qint64(row.time.date().toJulianDay()) << qint32(row.time.time().msecsSinceStartOfDay());
        for (double v : row.values)
            out << v;
        for (int s : row.status)
            out << qint32(s);
    }
    return bytes;
}

bool HistoryBatch::Deserialize(const QByteArray& bytes, HistoryBatch& batch)
{
    QDataStream in(bytes);
    in.setVersion(kStream);
    quint8 format = 0;
    qint32 facIndex = 0;
    qint32 count = 0;
    in >> format >> batch.ticket >> facIndex >> batch.evaporation >> count;
    if (format != kFormat || count < 0)
        return false;
    batch.FacIndex = facIndex;
    batch.rows.clear();
    batch.rows.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        Row row;
        qint64 day = 0;
        qint32 msecs = 0;
        in >> day >> msecs;
        row.time = QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(msecs), Qt::UTC);
        for (double& v : row.values)
            in >> v;
        for (int& s : row.status) {
            qint32 v = 0;
            in >> v;
            s = v;
        }
        batch.rows.append(row);
    }
    return in.status() == QDataStream::Ok;
}

HistoryStore::HistoryStore(DbConnection& conn, const QString& description, CLogFile& log, int language)
    : m_conn(conn), m_writer(conn), m_description(description.isEmpty() ? u"-"_s : description), m_log(log),
      m_language(language)
{
}

HistoryStore::~HistoryStore() = default;

HistoryStore::Outcome HistoryStore::Store(const HistoryBatch& batch, bool withStatus)
{
    m_commitUnknown = false;
    if (batch.rows.isEmpty())
        return Outcome::Stored;
    QList<DataRecord> rows;
    QList<StatusRecord> status;
    rows.reserve(batch.rows.size());
    const bool withFlags = withStatus && batch.evaporation;
    if (withFlags)
        status.reserve(batch.rows.size());
    for (const HistoryBatch::Row& row : batch.rows) {
        rows.append({batch.FacIndex, row.time, row.values});
        if (withFlags)
            status.append({batch.FacIndex, row.time, row.status});
    }
    if (m_writer.InsertHistory(rows, status))
        return Outcome::Stored;
    m_commitUnknown = m_writer.CommitUnknown();
    // On a server the failed statement says whether a row was refused; a
    // file's batch statement does not, which its rows on their own then tell.
    const bool rowRefused = m_writer.FailedOnRows()
        && (m_conn.Engine() == DbEngine::Sqlite || m_conn.LastErrorRefusesRow());
    if (!rowRefused)
        return StoreFailing();
    return StoreRowByRow(batch, withStatus);
}

HistoryStore::Outcome HistoryStore::StoreRowByRow(const HistoryBatch& batch, bool withStatus)
{
    bool ok = m_conn.EnsureOpen();
    if (ok) {
        ok = m_conn.Engine() == DbEngine::Sqlite
            // IMMEDIATE: the row ids read for the batch stay ours until the commit.
            ? m_conn.SqliteExec("BEGIN IMMEDIATE")
            : m_conn.Begin();
    }
    if (!ok)
        return StoreFailing();
    m_nextIdm[kHistory] = m_nextIdm[kStatus] = kIdmUnknown;
    bool failing = false;
    const bool status = withStatus && batch.evaporation;
    for (const HistoryBatch::Row& row : batch.rows) {
        QVariantList values;
        for (double v : row.values)
            values.append(v);
        InsertRow(kHistory, batch.FacIndex, row.time, values, &failing);
        if (!failing && status) {
            QVariantList flags;
            for (int s : row.status)
                flags.append(s);
            InsertRow(kStatus, batch.FacIndex, row.time, flags, &failing);
        }
        if (failing)
            break;
    }
    const bool server = m_conn.Engine() != DbEngine::Sqlite;
    if (!failing && m_mark && !m_mark->Set(m_conn)) {
        failing = true;
        m_error = m_conn.LastError();
    }
    if (!failing) {
        failing = !(server ? m_conn.Commit() : m_conn.SqliteExec("COMMIT"));
        if (failing) {
            m_error = m_conn.LastError();
            m_commitUnknown = server;
        }
    }
    if (failing) {
        if (m_conn.Engine() == DbEngine::Sqlite)
            m_conn.SqliteExec("ROLLBACK");
        else
            m_conn.Rollback();
        // Told by the caller, which knows whether the failure goes on.
        return Outcome::Failing;
    }
    return Outcome::Stored;
}

HistoryStore::Outcome HistoryStore::StoreFailing()
{
    m_error = m_conn.LastError().isEmpty() ? LoadResString(MonitorIds::kStrNotConnected, m_language) : m_conn.LastError();
    return Outcome::Failing;
}

bool HistoryStore::InsertRow(Table table, int FacIndex, const QDateTime& time, const QVariantList& values,
                             bool* storeFailing)
{
    qint64& idm = m_nextIdm[table];
    if (m_conn.Engine() != DbEngine::Sqlite)
        idm = kNoIdm;
    else if (idm == kIdmUnknown)
        idm = NextIdm(m_conn, table);
    if (idm == kIdmUnknown) {
        m_error = m_conn.LastError();
        *storeFailing = true;
        return false;
    }
    QVariantList bound;
    if (idm >= 0)
        bound.append(idm);
    bound << FacIndex << m_conn.TimeValue(time);
    bound.append(values);

    // Each row under a savepoint of its own: a refused row leaves the batch's
    // transaction usable for the rows after it (the server would abort it).
    if (!m_conn.Exec(u"SAVEPOINT history_row"_s)) {
        m_error = m_conn.LastError();
        *storeFailing = true;
        return false;
    }
    const bool ok = m_conn.Exec(InsertSql(table, int(values.size()), idm >= 0), bound);
    if (!ok) {
        m_error = m_conn.LastError();
        // Only a row the database turned away for what it holds is left out;
        // anything else is the store failing, and the batch waits whole.
        if (!m_conn.LastErrorRefusesRow()) {
            *storeFailing = true;
            return false;
        }
        if (!m_conn.Exec(u"ROLLBACK TO SAVEPOINT history_row"_s)) {
            *storeFailing = true;
            return false;
        }
    }
    if (!m_conn.Exec(u"RELEASE SAVEPOINT history_row"_s)) {
        m_error = m_conn.LastError();
        *storeFailing = true;
        return false;
    }
    if (!ok) {
        LogRefused(table, FacIndex, time);
        return false;
    }
    if (idm >= 0)
        ++idm;
    return true;
}

void HistoryStore::LogRefused(Table table, int FacIndex, const QDateTime& time)
{
    ++m_refusedRows;
    const QString where = m_description + u' ' + TableName(table);
    const QString timeText = TimeText(time);
    qCWarning(lcIntake) << "history row of station" << FacIndex << "at" << timeText << "refused by" << where
                         << ":" << m_error;
    m_log.WriteLog(LoadResString(MonitorIds::kStrHistoryRowFailed, m_language)
                           .arg(timeText, QString::number(FacIndex), where, m_error));
}
