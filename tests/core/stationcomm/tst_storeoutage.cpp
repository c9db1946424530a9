#include "CommFixture.h"
#include "OpenIntake.h"
#include "PgCluster.h"
#include "TempDatabases.h"
#include "TestRegistry.h"

#include "sim/SimStation.h"

#include "core/acquisition/CommDlg.h"
#include "core/monitor/RealtimeIntake.h"
#include "core/registry/FrameStatus.h"
#include "core/shell/MainFrameState.h"
#include "core/storage/DbConnection.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPort = 4;

// Batch b of the simulated logger: records 4b … 4b + 3, a minute apart from 08:00.
QList<SimRecord> LoggerBatch(int b)
{
    QList<SimRecord> batch;
    for (int k = 4 * b; k < 4 * b + 4; ++k) {
        SimRecord r;
        r.year = 2024;
        r.month = 5;
        r.day = 17;
        r.hour = 8 + k / 60;
        r.minute = k % 60;
        r.words = {quint16(100 + k), quint16(500)};
        batch.append(r);
    }
    return batch;
}

// "time|e1" of every record of the first `batches` batches, in time order.
QStringList LoggerRows(int batches)
{
    QStringList rows;
    for (int b = 0; b < batches; ++b) {
        for (const SimRecord& r : LoggerBatch(b)) {
            rows.append(u"2024-05-17 %1:%2:00|%3"_s.arg(r.hour, 2, 10, QChar(u'0'))
                            .arg(r.minute, 2, 10, QChar(u'0'))
                            .arg(r.words[0] / 10.0));
        }
    }
    return rows;
}

// A station of type 1 at address 5 on the port, whose logger holds `batches`
// batches; null when it cannot be set up.
SimStation* AddLoggerStation(CommFixture& f, int batches)
{
    SimStation* station = f.sim->AddStation(1, 5);
    for (int b = 0; b < batches; ++b)
        station->AddHistoryBatch(LoggerBatch(b));
    station->SetWords({231, 500});
    if (!f.PutOnPort(kPort, {station}) || !f.AddSerial(u"Hill"_s, 1, 5, kPort))
        return nullptr;
    f.MakeCurrent(1);
    return station;
}

QStringList Column(const DbConnectionSettings& settings, const QString& sql)
{
    DbConnection conn;
    if (!conn.Open(settings, u"test-e2e-rows", DbKind::None))
        return {u"cannot open: "_s + conn.LastError()};
    QSqlQuery q(conn.Db());
    if (!q.exec(sql))
        return {u"cannot read"_s};
    QStringList out;
    while (q.next())
        out.append(DbTimeText(q.value(0)) + u'|' + q.value(1).toString());
    return out;
}

// The intake of these tests: the data database `data`, a web copy and the
// spool in `dbs`, and what waits tried again every 100 ms. `named` (when
// given) says whether both databases could be opened.
std::unique_ptr<RealtimeIntake> ServerIntake(CommFixture& f, TempDatabases& dbs, const DbConnectionSettings& data,
                                             bool* named = nullptr)
{
    auto intake =
        std::make_unique<RealtimeIntake>(f.frame->Registry(), f.frame->Status(), f.app.folder(), f.app.log());
    IntakeWriter::Bounds bounds;
    bounds.retryMs = 100;
    bounds.spoolDir = dbs.folder();
    intake->SetBounds(bounds);
    const bool opened = OpenIntake(*intake, data, dbs.SqliteFile(u"web.db"_s));
    if (named)
        *named = opened;
    return intake;
}

} // namespace

// A station's history download and its real-time polling through a real
// channel, while the database that stores them fails: nothing the station
// sent is lost or stored twice, and the logger is not asked for more while a
// batch waits.
class TestStoreOutage : public QObject
{
    Q_OBJECT

private slots:
    void downloadWaitsForEachBatchToBeStored();
    void requestsWhileABatchWaitsSendNothing();
    void noRequestWhileNoBatchCouldBeKept();
    void threeServerStopsLoseNothing();
    void outageAndOrderlyEndLoseNothing();
};

void TestStoreOutage::downloadWaitsForEachBatchToBeStored()
{
    CommFixture f;
    SimStation* station = f.sim->AddStation(1, 5);
    station->AddHistoryBatch(LoggerBatch(0));
    station->AddHistoryBatch(LoggerBatch(1));
    QVERIFY(f.PutOnPort(kPort, {station}));
    QVERIFY(f.AddSerial(u"Hill"_s, 1, 5, kPort));
    f.intake.holdStored = true;

    QVERIFY(f.RequestHistory(1));
    QTRY_VERIFY_WITH_TIMEOUT(f.intake.held.size() == 1, CommFixture::kWaitMs);
    // The batch is not stored yet: the logger keeps the next one.
    QTest::qWait(5 * CommFixture::kTimeoutMs);
    QCOMPARE(station->historyRequests, 1);
    QCOMPARE(station->PendingBatches(), 1);

    f.intake.ReleaseHeld();
    QTRY_VERIFY_WITH_TIMEOUT(station->historyRequests == 2 && f.intake.held.size() == 1, CommFixture::kWaitMs);
    f.intake.holdStored = false;
    f.intake.ReleaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(station->historyRequests, 3, CommFixture::kWaitMs);
    QCOMPARE(f.intake.StoredOf(1).size(), 8);
}

// A timer tick or the button while a request is on its way or while its batch
// waits to be kept asks the logger for nothing (it moves on with every
// request): the download goes on by itself, one request per batch.
void TestStoreOutage::requestsWhileABatchWaitsSendNothing()
{
    CommFixture f;
    SimStation* station = f.sim->AddStation(1, 5);
    for (int b = 0; b < 3; ++b)
        station->AddHistoryBatch(LoggerBatch(b));
    QVERIFY(f.PutOnPort(kPort, {station}));
    QVERIFY(f.AddSerial(u"Hill"_s, 1, 5, kPort));
    f.intake.holdStored = true;

    QVERIFY(f.RequestHistory(1));
    f.RequestHistory(1);   // while the first request is on its way
    QTRY_VERIFY_WITH_TIMEOUT(f.intake.held.size() == 1, CommFixture::kWaitMs);
    QVERIFY(!f.RequestHistory(1));   // while its batch waits
    QTest::qWait(5 * CommFixture::kTimeoutMs);
    QCOMPARE(station->historyRequests, 1);
    QCOMPARE(station->PendingBatches(), 2);

    f.intake.holdStored = false;
    f.intake.ReleaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(station->historyRequests, 4, CommFixture::kWaitMs);   // 3 batches, the empty end
    QTest::qWait(3 * CommFixture::kTimeoutMs);
    QCOMPARE(station->historyRequests, 4);
    QCOMPARE(f.intake.StoredOf(1).size(), 12);
}

// While the intake says that no batch could be kept, the station is asked
// for no history at all, whoever asks: the logger would move past the batch.
// Once it may, the download runs as ever.
void TestStoreOutage::noRequestWhileNoBatchCouldBeKept()
{
    CommFixture f;
    SimStation* station = f.sim->AddStation(1, 5);
    station->AddHistoryBatch(LoggerBatch(0));
    QVERIFY(f.PutOnPort(kPort, {station}));
    QVERIFY(f.AddSerial(u"Hill"_s, 1, 5, kPort));
    f.intake.historyClosed = true;
    QVERIFY(!f.RequestHistory(1));
    QTest::qWait(3 * CommFixture::kTimeoutMs);
    QCOMPARE(station->historyRequests, 0);
    QCOMPARE(station->PendingBatches(), 1);

    f.intake.historyClosed = false;
    QVERIFY(f.RequestHistory(1));
    QTRY_COMPARE_WITH_TIMEOUT(station->historyRequests, 2, CommFixture::kWaitMs);   // the batch, the empty end
    QCOMPARE(f.intake.StoredOf(1).size(), 4);
}

void TestStoreOutage::threeServerStopsLoseNothing()
{
    if (!PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    PgCluster cluster;
    QVERIFY2(cluster.CreateWithDatabase(u"e2e"_s), qPrintable(cluster.Error()));
    DbConnection::SetTimeouts(2, 200);

    CommFixture f(CommFixture::Setup::Frame);
    constexpr int kBatches = 40;
    SimStation* station = AddLoggerStation(f, kBatches);
    QVERIFY(station);

    TempDatabases dbs;
    const DbConnectionSettings data = cluster.Settings(u"e2e"_s);
    {
        bool named = false;
        const auto intake = ServerIntake(f, dbs, data, &named);
        QVERIFY(named);
        f.comms->SetRecordIntake(intake.get());
        // Each stop shows in the frame's store pane while readings wait.
        int outagesShown = 0;
        bool showing = false;
        connect(&f.frame->Status(), &FrameStatus::storeStatusChanged, this, [&](const QString& text) {
            if (!text.isEmpty() && !showing)
                ++outagesShown;
            showing = !text.isEmpty();
        });

        // Polled every 150 ms throughout; the server goes away three times
        // for 1.5 s while the download runs.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&f] { f.RequestRealtime(1); });
        poll.start(150);
        QVERIFY(f.RequestHistory(1));
        std::atomic<int> stops{0};
        std::atomic<int> starts{0};
        std::atomic<bool> serverOk{true};
        std::thread outages([&] {
            using namespace std::chrono_literals;
            for (int i = 0; i < 3; ++i) {
                std::this_thread::sleep_for(600ms);
                serverOk = serverOk && cluster.Stop();
                ++stops;
                std::this_thread::sleep_for(1500ms);
                serverOk = serverOk && cluster.Start();
                ++starts;
            }
        });
        const QString done = u"[Hill] Download history data: Download finished!"_s;
        const auto finished = [&] { return f.statusTexts.contains(done); };
        const bool ended = QTest::qWaitFor([&] { return starts == 3 && finished(); }, 60000);
        outages.join();
        QVERIFY(ended);
        QVERIFY2(serverOk, qPrintable(cluster.Error()));
        QCOMPARE(int(stops), 3);
        QCOMPARE(outagesShown, 3);
        QVERIFY(finished());
        poll.stop();
        QTest::qWait(CommFixture::kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(intake->WaitingRows() == 0, 20000);
        intake->WaitForWriter();
        f.comms->SetRecordIntake(nullptr);

        // Every logger record once, in order, and the station was asked for
        // each batch once (and once more for the empty end).
        const QStringList expected = LoggerRows(kBatches);
        QCOMPARE(Column(data, u"SELECT \"time\", e1 FROM dHistory WHERE idfac = 1 ORDER BY \"time\""_s), expected);
        QCOMPARE(station->historyRequests, kBatches + 1);
        // Every real-time reading the channel delivered, once.
        const int delivered = int(f.shownRealtime.size());
        QVERIFY(delivered > 10);
        QCOMPARE(Column(data, u"SELECT \"time\", e1 FROM dCurrent WHERE idfac = 1"_s).size(), delivered);
        qInfo("%d history records and %d real-time readings stored across 3 server stops", int(expected.size()),
              delivered);
    }
    DbConnection::SetTimeouts(10, 10000);
}

// The server stopped for a whole download with real-time polling, then an
// orderly end: the download goes on into the spool, and the next run stores
// every record and every reading once.
void TestStoreOutage::outageAndOrderlyEndLoseNothing()
{
    if (!PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    PgCluster cluster;
    QVERIFY2(cluster.CreateWithDatabase(u"e2e"_s), qPrintable(cluster.Error()));
    DbConnection::SetTimeouts(2, 200);
    const auto restoreTimeouts = qScopeGuard([] { DbConnection::SetTimeouts(10, 10000); });

    CommFixture f(CommFixture::Setup::Frame);
    constexpr int kBatches = 10;
    SimStation* station = AddLoggerStation(f, kBatches);
    QVERIFY(station);

    TempDatabases dbs;
    const DbConnectionSettings data = cluster.Settings(u"e2e"_s);
    auto intake = ServerIntake(f, dbs, data);
    f.comms->SetRecordIntake(intake.get());
    QVERIFY2(cluster.Stop(), qPrintable(cluster.Error()));
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&f] { f.RequestRealtime(1); });
    poll.start(150);
    QVERIFY(f.RequestHistory(1));
    const QString done = u"[Hill] Download history data: Download finished!"_s;
    QTRY_VERIFY_WITH_TIMEOUT(f.statusTexts.contains(done), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(f.shownRealtime.size() > 5, CommFixture::kWaitMs);
    poll.stop();
    QTest::qWait(CommFixture::kTimeoutMs);
    intake->WaitForWriter();
    QCOMPARE(station->historyRequests, kBatches + 1);
    const int delivered = int(f.shownRealtime.size());
    f.comms->SetRecordIntake(nullptr);
    intake.reset();   // Quit or SIGTERM while the server is away

    QVERIFY2(cluster.Start(), qPrintable(cluster.Error()));
    intake = ServerIntake(f, dbs, data);
    f.comms->SetRecordIntake(intake.get());
    QTRY_VERIFY_WITH_TIMEOUT(intake->WaitingRows() == 0, 20000);
    intake->WaitForWriter();
    f.comms->SetRecordIntake(nullptr);
    intake.reset();

    QCOMPARE(Column(data, u"SELECT \"time\", e1 FROM dHistory WHERE idfac = 1 ORDER BY \"time\""_s),
             LoggerRows(kBatches));
    QCOMPARE(Column(data, u"SELECT \"time\", e1 FROM dCurrent WHERE idfac = 1"_s).size(), delivered);
}

CORVANE_TEST(TestStoreOutage)
#include "tst_storeoutage.moc"
