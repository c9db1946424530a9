/*
 * Fills a program folder's spool the way an earlier run that could not reach its server would
 * have, and then counts what a later run stored. Make drives the program's own IntakeWriter
 * against the database it is given. It hands over alternating passes of real-time rows and history
 * batches, waits until the writer is idle, and measures the spool files again, until they reach
 * the wanted size. The counting helpers look only at rows timed before 2002 in dCurrent and
 * dHistory. They compare all rows with distinct (idfac, time) pairs, so a reading stored twice
 * shows up as a difference between the two numbers.
 */
#include "EarlierSpool.h"

#include "core/common/LogFile.h"
#include "core/common/ProgramFolder.h"
#include "core/common/Session.h"
#include "core/monitor/IntakeWriter.h"
#include "core/storage/DbConnection.h"

#include <QDir>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRowsPerPass = 1000;
constexpr int kRecordsPerBatch = 100;

QDateTime SpooledTime(qint64 i)
{
    // Reading i is i minutes after the start of 2001 UTC; for example, i = 1440 gives 2 January
    // 00:00. The counts below only see times before 2002, so n has to stay under 525,600.
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addSecs(60 * i);
}

qint64 SpoolBytes(const QString& dir)
{
    qint64 bytes = 0;
    // Only files matching the spool pattern count, and subfolders are not entered.
    for (const QFileInfo& file : QDir(dir).entryInfoList({u"intake-data-*.spool"_s}, QDir::Files))
        bytes += file.size();
    return bytes;
}

// The table's rows of 2001 and the readings among them; why they cannot be counted.
std::pair<qint64, qint64> CountRows(const DbConnectionSettings& db, const QString& table, QString* error)
{
    DbConnection conn;
    if (!conn.Open(db, u"e2e-count", DbKind::None)) {
        *error = conn.LastError();
        return {-1, -1};
    }
    QSqlQuery q(conn.Db());
    // The two counts are equal only when no (idfac, time) pair is stored twice.
    if (!q.exec(u"SELECT count(*), count(DISTINCT (idfac, \"time\")) FROM %1 WHERE \"time\" < '2002-01-01'"_s
                    .arg(table))
        || !q.next()) {
        *error = u"cannot count "_s + table;
        return {-1, -1};
    }
    return {q.value(0).toLongLong(), q.value(1).toLongLong()};
}

// "rows, distinct readings" of the table's rows of 2001, or why it cannot be read.
QString SpooledRows(const DbConnectionSettings& db, const QString& table)
{
    QString error;
    const auto [rows, readings] = CountRows(db, table, &error);
    // A negative row count means CountRows failed, so its error text is returned in place of the
    // numbers.
    return rows < 0 ? error : u"%1, %2"_s.arg(rows).arg(readings);
}

QString Once(qint64 rows)
{
    // Once(5) gives "5, 5", the text SpooledRows produces when 5 rows are 5 distinct readings.
    return u"%1, %1"_s.arg(rows);
}

} // namespace

EarlierSpool EarlierSpool::Make(const QString& home, const DbConnectionSettings& stopped, qint64 bytes, int stations,
                                int batchesPerPass)
{
    const ProgramFolder folder(home);
    CLogFile log(folder);
    const QString dir = folder.Path(u"Data/Spool");
    EarlierSpool made;
    IntakeWriter writer(folder, log, Session::Current().language);
    writer.Open(IntakeWriter::Local, stopped, DbKind::Data);
    qint64 n = 0;
    // The spool is measured again after each pass, so the final size can exceed the target by up
    // to one pass. If the target is already met, nothing is handed over and both counts stay 0.
    while ((made.bytes = SpoolBytes(dir)) < bytes) {
        QList<IntakeWriter::Reading> readings;
        // n is shared by real-time rows and history records, so every reading gets its own minute.
        // Stations are taken in turn: for example, n = 4 with 3 stations gives station 2.
        for (int i = 0; i < kRowsPerPass; ++i, ++n) {
            IntakeWriter::Reading r;
            r.row.idfac = int(n % stations) + 1;
            r.row.time = SpooledTime(n);
            r.row.values.fill(double(n % 1000));
            r.decimals.fill(1);
            readings.append(r);
        }
        writer.HandOver(readings, nullptr, QString());
        made.realtime += kRowsPerPass;
        for (int b = 0; b < batchesPerPass; ++b) {
            HistoryBatch batch;
            batch.FacIndex = int(n % stations) + 1;
            for (int i = 0; i < kRecordsPerBatch; ++i, ++n)
                batch.rows.append(HistoryBatch::Row{SpooledTime(n), {}, {}});
            writer.HandOverHistory(batch);
            made.history += kRecordsPerBatch;
        }
        // Without this wait, the spool size measured next could lag behind what was just handed
        // over.
        writer.WaitIdle();
    }
    return made;
}

bool EarlierSpool::StoredOnce(const DbConnectionSettings& db) const
{
    return SpooledRows(db, u"dCurrent"_s) == Once(realtime) && SpooledRows(db, u"dHistory"_s) == Once(history);
}

std::pair<qint64, qint64> EarlierSpool::StoredCounts(const DbConnectionSettings& db)
{
    QString error;
    const auto realtime = CountRows(db, u"dCurrent"_s, &error);
    const auto history = CountRows(db, u"dHistory"_s, &error);
    // Either failure yields -1 for both numbers; the error text is not passed on.
    if (realtime.first < 0 || history.first < 0)
        return {-1, -1};
    return {realtime.first + history.first, realtime.second + history.second};
}

QString EarlierSpool::Stored(const DbConnectionSettings& db)
{
    return u"real-time %1; history %2"_s.arg(SpooledRows(db, u"dCurrent"_s), SpooledRows(db, u"dHistory"_s));
}
