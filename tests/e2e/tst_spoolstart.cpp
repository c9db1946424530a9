#include "HostFolder.h"
#include "HostProgram.h"
#include "PgCluster.h"
#include "SimProcess.h"
#include "TestRegistry.h"

#include "core/common/LogFile.h"
#include "core/common/ProgramFolder.h"
#include "core/common/Session.h"
#include "core/monitor/IntakeWriter.h"
#include "core/storage/DbConnection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStations = 3;
constexpr int kBatches = 60;
constexpr qint64 kSpoolBytes = qint64(50) << 20;
constexpr int kRowsPerPass = 1000;        // real-time rows of one pass while the server was down
constexpr int kRecordsPerBatch = 100;
constexpr int kBatchesPerPass = 20;
constexpr int kFirstRequestMs = 60000;    // the longest any start may take to ask a station
constexpr qint64 kSlowerStartMs = 2000;   // what the spool may add to that
constexpr int kTermAfterMs = 4000;
constexpr qint64 kEndMs = 3000;           // SIGTERM during the replay
constexpr int kDrainMs = 300000;

qint64 Now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The first reply any station handed out after the moment; -1 when none did.
qint64 FirstReplyAfter(const SimReport& report, qint64 ms)
{
    qint64 first = std::numeric_limits<qint64>::max();
    for (const SimReport::Station& s : report.stations) {
        for (const SimReport::Reply& r : s.replies) {
            if (r.ms > ms)
                first = std::min(first, r.ms);
        }
        for (const SimReport::Batch& b : s.batches) {
            if (b.ms > ms)
                first = std::min(first, b.ms);
        }
    }
    return first == std::numeric_limits<qint64>::max() ? -1 : first;
}

// When the program's first request went to a station after its start at `started`.
qint64 FirstRequestMs(const SimProcess& sim, qint64 started)
{
    qint64 first = -1;
    if (!QTest::qWaitFor([&] { return (first = FirstReplyAfter(sim.Report(), started)) >= 0; }, kFirstRequestMs))
        return -1;
    return first - started;
}

QDateTime SpooledTime(qint64 i)
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addSecs(60 * i);
}

qint64 SpoolBytes(const QString& dir)
{
    qint64 bytes = 0;
    for (const QFileInfo& file : QDir(dir).entryInfoList({u"intake-data-*.spool"_s}, QDir::Files))
        bytes += file.size();
    return bytes;
}

// What an earlier run that could not reach the server left: the program's own
// writer on the program folder, its data database stopped, handed real-time
// passes and history batches until the spool holds `bytes`. The rows are of
// 2001, which no simulated station hands out.
struct Spooled
{
    qint64 realtime = 0;
    qint64 history = 0;
    qint64 bytes = 0;
};

Spooled MakeSpool(const QString& home, const DbConnectionSettings& stopped, qint64 bytes)
{
    const ProgramFolder folder(home);
    CLogFile log(folder);
    const QString dir = folder.Path(u"Data/Spool");
    Spooled made;
    IntakeWriter writer(folder, log, Session::Current().language);
    writer.Open(IntakeWriter::Local, stopped, DbKind::Data);
    qint64 n = 0;
    while ((made.bytes = SpoolBytes(dir)) < bytes) {
        QList<IntakeWriter::Reading> readings;
        for (int i = 0; i < kRowsPerPass; ++i, ++n) {
            IntakeWriter::Reading r;
            r.row.idfac = int(n % kStations) + 1;
            r.row.time = SpooledTime(n);
            r.row.values.fill(double(n % 1000));
            r.decimals.fill(1);
            readings.append(r);
        }
        writer.Store(readings, nullptr, QString());
        made.realtime += kRowsPerPass;
        for (int b = 0; b < kBatchesPerPass; ++b) {
            HistoryBatch batch;
            batch.FacIndex = int(n % kStations) + 1;
            for (int i = 0; i < kRecordsPerBatch; ++i, ++n)
                batch.rows.append(HistoryBatch::Row{SpooledTime(n), {}, {}});
            writer.StoreHistory(batch);
            made.history += kRecordsPerBatch;
        }
        writer.Drain();
    }
    return made;
}

// "rows, distinct readings" of the table's rows of 2001.
QString SpooledRows(const DbConnectionSettings& db, const QString& table)
{
    DbConnection conn;
    if (!conn.Open(db, u"e2e-count", DbKind::None))
        return conn.LastError();
    QSqlQuery q(conn.Db());
    if (!q.exec(u"SELECT count(*), count(DISTINCT (idfac, \"time\")) FROM %1 WHERE \"time\" < '2002-01-01'"_s
                    .arg(table))
        || !q.next())
        return u"cannot count "_s + table;
    return u"%1, %2"_s.arg(q.value(0).toLongLong()).arg(q.value(1).toLongLong());
}

QString Expected(qint64 rows)
{
    return u"%1, %1"_s.arg(rows);
}

} // namespace

// The real program, three simulated stations and a PostgreSQL server of the
// test's own. An earlier run that could not reach the server left some 50 MiB
// in the spool. The start stores it in passes of bounded length on the
// intake's writer, so the stations are asked as soon as without a spool, and a
// SIGTERM during that time ends the program at once, the rest kept in the
// spool; the next start stores what is left, every spooled reading once.
class TestSpoolStart : public QObject
{
    Q_OBJECT

private slots:
    void largeSpoolHoldsUpNeitherPollingNorTheEnd();
};

void TestSpoolStart::largeSpoolHoldsUpNeitherPollingNorTheEnd()
{
    if (!PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    QVERIFY2(QFile::exists(HostProgram::Program()), "the corvane program is not built");
    PgCluster server;
    QVERIFY2(server.CreateWithDatabase(u"e2e"_s), qPrintable(server.Error()));
    const DbConnectionSettings data = server.Settings(u"e2e"_s);
    QTemporaryDir scratch;
    const QString home = scratch.filePath(u"home"_s);
    SimProcess sim;
    QVERIFY2(sim.Start(kStations, kBatches, scratch.filePath(u"stations.txt"_s)), qPrintable(sim.Error()));
    QString error;
    QVERIFY2(SetUpHostFolder(home, sim.Ports(), data, &error), qPrintable(error));
    HostProgram host(home, scratch.path());

    // Without a spool: the measure.
    qint64 started = Now();
    QVERIFY(host.Start());
    const qint64 emptyStartMs = FirstRequestMs(sim, started);
    QVERIFY2(emptyStartMs >= 0, qPrintable(host.ErrorTail()));
    QVERIFY2(host.Terminate(kDrainMs), qPrintable(host.ErrorTail()));

    QVERIFY2(server.Stop(), qPrintable(server.Error()));
    const Spooled spooled = MakeSpool(home, data, kSpoolBytes);
    QVERIFY2(server.Start(), qPrintable(server.Error()));
    qInfo() << "spooled:" << spooled.bytes << "bytes," << spooled.realtime << "real-time readings and"
            << spooled.history << "history records";

    // With it: SIGTERM 4 s after the start, whether a station was asked by then or not.
    started = Now();
    QVERIFY(host.Start());
    QTest::qWait(kTermAfterMs);
    const qint64 terminated = Now();
    const bool endedByItself = host.Terminate(kDrainMs);
    const qint64 endMs = Now() - terminated;
    const qint64 firstReply = FirstReplyAfter(sim.Report(), started);
    const qint64 spoolStartMs = firstReply < 0 ? -1 : firstReply - started;
    qInfo() << "first station request after the start:" << emptyStartMs << "ms without a spool," << spoolStartMs
            << "ms with it (-1: none before the end)";
    qInfo() << "SIGTERM" << terminated - started << "ms after the start ended the program in" << endMs << "ms;"
            << "stored by then:" << SpooledRows(data, u"dCurrent"_s) << "real-time,"
            << SpooledRows(data, u"dHistory"_s) << "history";
    QVERIFY2(endedByItself, qPrintable(host.ErrorTail()));

    // The rest, at the next start.
    started = Now();
    QVERIFY(host.Start());
    const bool drained = QTest::qWaitFor(
        [&] {
            return SpooledRows(data, u"dCurrent"_s) == Expected(spooled.realtime)
                   && SpooledRows(data, u"dHistory"_s) == Expected(spooled.history);
        },
        kDrainMs);
    qInfo() << "the next start stored the rest in" << Now() - started << "ms";
    QVERIFY2(host.Terminate(kDrainMs), qPrintable(host.ErrorTail()));
    QVERIFY2(drained, qPrintable(SpooledRows(data, u"dCurrent"_s) + u" / "_s + SpooledRows(data, u"dHistory"_s)));
    // Nothing more came in with the end either.
    QCOMPARE(SpooledRows(data, u"dCurrent"_s), Expected(spooled.realtime));
    QCOMPARE(SpooledRows(data, u"dHistory"_s), Expected(spooled.history));

    const qint64 stall = host.LongestStallMs();
    qInfo() << "longest stall of the program's event loop:" << stall << "ms";
    QVERIFY2(spoolStartMs >= 0 && spoolStartMs <= emptyStartMs + kSlowerStartMs,
             "the spool held up the first station request");
    QVERIFY2(endMs <= kEndMs, "the replay held up the end");
    QVERIFY2(stall >= 0 && stall <= HostProgram::kMaxStallMs, "the program's event loop stalled");
}

CORVANE_TEST(TestSpoolStart)
#include "tst_spoolstart.moc"
