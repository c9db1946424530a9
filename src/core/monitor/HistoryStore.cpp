#include "core/monitor/HistoryStore.h"

#include "core/common/LogFile.h"
#include "core/common/MessageBox.h"
#include "core/common/ResStrings.h"
#include "core/monitor/IntakeText.h"
#include "core/monitor/MonitorIds.h"
#include "core/registry/StationLookup.h"
#include "core/storage/DbSchema.h"
#include "core/storage/StorageLog.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

enum TableIndex { kHistory = 0, kStatus = 1 };
constexpr qint64 kIdmUnknown = -2;
constexpr qint64 kNoIdm = -1;

QString TableName(int table)
{
    return table == kHistory ? u"dHistory"_s : u"dHzdzfz"_s;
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

// The sixteen values as stored: "no value" as 32767, the others with their decimals.
QVariantList ValueRow(const double values[16], const int decimals[16])
{
    QVariantList row;
    for (int i = 0; i < DbSchema::kValueColumns; ++i)
        row.append(IntakeText::StoredValue(values[i], decimals[i]));
    return row;
}

} // namespace

HistoryStore::HistoryStore(const StationLookup& stations)
    : m_stations(stations)
{
}

HistoryStore::~HistoryStore() = default;

bool HistoryStore::SetDBConn(const DbConnectionSettings& data)
{
    return Open(m_local, data, false, u"CHisDataFormView::SetDBConn"_s);
}

bool HistoryStore::SetWebDBConn(const DbConnectionSettings& web)
{
    return Open(m_web, web, true, u"CHisDataFormView::SetWebDBConn"_s);
}

bool HistoryStore::Open(Target& target, const DbConnectionSettings& settings, bool web, const QString& caption)
{
    target.description = settings.Describe();
    target.failing = false;
    if (!target.conn.Open(settings, web ? u"history-web" : u"history", web ? DbKind::WebData : DbKind::Data)) {
        ShowMessage(target.conn.LastError(), caption, MB_OK);
        return false;
    }
    return true;
}

void HistoryStore::StoreHistoryRecords(int FacIndex, const QList<COneData>& batch)
{
    QList<const COneData*> records;
    for (const COneData& r : batch) {
        if (!r.IsValidTime())
            continue;
        // The record's own check passes dates the calendar lacks (the 31st of a
        // short month); such a record cannot be stored anywhere.
        if (!QDate(r.year, r.month, r.day).isValid()) {
            m_local.conn.SetLastError(IntakeText::RecordTimeText(r));
            LogFailure(m_local, u"dHistory"_s, FacIndex, IntakeText::RecordTimeText(r));
            continue;
        }
        records.append(&r);
    }
    if (records.isEmpty())
        return;
    CStationRecord station;
    const bool evaporation = m_stations.GetDeviceByIndex(FacIndex, station) && station.FacType == kEvaporationStation;

    // Both batches stay open while the rows go in, so that each database gets
    // the whole batch in one transaction.
    const bool local = BeginBatch(m_local);
    const bool web = BeginBatch(m_web);
    for (const COneData* r : records) {
        const QString timeText = IntakeText::RecordTimeText(*r);
        if (local)
            InsertHistoryRecord(r->value.data(), r->dots.data(), FacIndex, timeText);
        if (web)
            InsertWebHistoryRecord(r->value.data(), r->dots.data(), FacIndex, timeText);
        if (local && evaporation)
            InsertStatusRecord(*r, FacIndex, timeText);
    }
    if (local)
        EndBatch(m_local);
    if (web)
        EndBatch(m_web);
}

bool HistoryStore::BeginBatch(Target& target)
{
    bool ok = target.conn.EnsureOpen();
    if (ok) {
        ok = target.conn.Engine() == DbEngine::Sqlite
            // IMMEDIATE: the row ids read for the batch stay ours until the commit.
            ? target.conn.SqliteExec("BEGIN IMMEDIATE")
            : target.conn.Begin();
    }
    if (!ok) {
        if (target.conn.LastError().isEmpty())
            target.conn.SetLastError(LoadResString(MonitorIds::kStrNotConnected));
        // A database that stays away is logged once, not with every batch.
        if (!target.failing) {
            target.failing = true;
            CLogFile::WriteLog(LoadResString(MonitorIds::kStrHistoryNotStored)
                                   .arg(target.description.isEmpty() ? u"-"_s : target.description,
                                        target.conn.LastError()));
        }
        return false;
    }
    target.failing = false;
    target.inBatch = true;
    target.nextIdm[kHistory] = target.nextIdm[kStatus] = kIdmUnknown;
    return true;
}

void HistoryStore::EndBatch(Target& target)
{
    target.inBatch = false;
    const bool ok = target.conn.Engine() == DbEngine::Sqlite ? target.conn.SqliteExec("COMMIT")
                                                              : target.conn.Commit();
    if (ok)
        return;
    const QString error = target.conn.LastError();
    if (target.conn.Engine() == DbEngine::Sqlite)
        target.conn.SqliteExec("ROLLBACK");
    CLogFile::WriteLog(LoadResString(MonitorIds::kStrHistoryNotStored)
                           .arg(target.description.isEmpty() ? u"-"_s : target.description, error));
}

bool HistoryStore::InsertHistoryRecord(const double values[16], const int decimals[16], int FacIndex,
                                       const QString& timeText)
{
    return InsertRow(m_local, kHistory, FacIndex, timeText, ValueRow(values, decimals));
}

bool HistoryStore::InsertWebHistoryRecord(const double values[16], const int decimals[16], int FacIndex,
                                          const QString& timeText)
{
    return InsertRow(m_web, kHistory, FacIndex, timeText, ValueRow(values, decimals));
}

bool HistoryStore::InsertStatusRecord(const COneData& record, int FacIndex, const QString& timeText)
{
    QVariantList row;
    for (int i = 0; i < DbSchema::kStatusColumns; ++i)
        row.append(int(record.status[size_t(i)]));
    return InsertRow(m_local, kStatus, FacIndex, timeText, row);
}

bool HistoryStore::InsertRow(Target& target, int table, int FacIndex, const QString& timeText,
                             const QVariantList& values)
{
    if (!target.inBatch)
        return false;
    DbConnection& conn = target.conn;
    const QDateTime time = QDateTime::fromString(timeText, u"yyyy-MM-dd HH:mm:ss"_s);
    if (!time.isValid()) {
        // A date the calendar lacks (the 31st of a short month) cannot be stored.
        conn.SetLastError(timeText);
        LogFailure(target, TableName(table), FacIndex, timeText);
        return false;
    }
    qint64& idm = target.nextIdm[table];
    if (conn.Engine() != DbEngine::Sqlite)
        idm = kNoIdm;
    else if (idm == kIdmUnknown)
        idm = NextIdm(conn, table);
    QVariantList bound;
    if (idm >= 0)
        bound.append(idm);
    bound << FacIndex << conn.TimeValue(time);
    bound.append(values);

    // Each row under a savepoint of its own: a refused row leaves the batch's
    // transaction usable for the rows after it (the server would abort it).
    bool ok = idm != kIdmUnknown && conn.Exec(u"SAVEPOINT history_row"_s);
    if (ok) {
        ok = conn.Exec(InsertSql(table, int(values.size()), idm >= 0), bound);
        const QString error = conn.LastError();
        if (!ok)
            conn.Exec(u"ROLLBACK TO SAVEPOINT history_row"_s);
        conn.Exec(u"RELEASE SAVEPOINT history_row"_s);
        conn.SetLastError(error);
    }
    if (!ok) {
        LogFailure(target, TableName(table), FacIndex, timeText);
        return false;
    }
    if (idm >= 0)
        ++idm;
    return true;
}

void HistoryStore::LogFailure(Target& target, const QString& table, int FacIndex, const QString& timeText)
{
    ++m_failedRows;
    const QString where = (target.description.isEmpty() ? u"-"_s : target.description) + u' ' + table;
    qCWarning(lcStorage) << "history row of station" << FacIndex << "at" << timeText << "not stored in" << where
                         << ":" << target.conn.LastError();
    CLogFile::WriteLog(LoadResString(MonitorIds::kStrHistoryRowFailed)
                           .arg(timeText, QString::number(FacIndex), where, target.conn.LastError()));
}
