#include "CurrentRows.h"
#include "IntakeFolder.h"
#include "OpenIntake.h"
#include "PgCluster.h"
#include "ServerProxy.h"
#include "TestRegistry.h"

#include "core/common/LogFile.h"
#include "core/monitor/RealtimeIntake.h"
#include "core/registry/FrameStatus.h"
#include "core/storage/DbConnection.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kAnswerMs = 1000;

// Station 1's reading number `i`: i seconds after 08:00, channel 1 = i.
COneData Reading(int i)
{
    COneData r;
    r.valid = 1;
    r.year = 2024;
    r.month = 5;
    r.day = 17;
    r.hour = 8;
    r.minute = i / 60;
    r.second = i % 60;
    r.value[0] = i;
    r.value[1] = 50.0;
    r.dots.fill(1);
    return r;
}

// dCurrent's rows "idfac|time|e1" for readings first … last.
QStringList Readings(int first, int last)
{
    QStringList out;
    for (int i = first; i <= last; ++i) {
        out.append(u"1|2024-05-17 08:%1:%2|%3"_s.arg(i / 60, 2, 10, QChar(u'0'))
                       .arg(i % 60, 2, 10, QChar(u'0'))
                       .arg(i));
    }
    return out;
}

QStringList StoredReadings(const DbConnectionSettings& db)
{
    QStringList out;
    for (const QString& row : CurrentRows(db))
        out.append(row.section(u'|', 0, 2));
    return out;
}

QStringList HistoryRows(const DbConnectionSettings& db)
{
    DbConnection conn;
    if (!conn.Open(db, u"test-history", DbKind::None))
        return {conn.LastError()};
    QSqlQuery q(conn.Db());
    if (!q.exec(u"SELECT idfac, \"time\", e1 FROM dHistory ORDER BY \"time\""_s))
        return {u"cannot read dHistory"_s};
    QStringList out;
    while (q.next())
        out.append(q.value(0).toString() + u'|' + DbTimeText(q.value(1)) + u'|' + q.value(2).toString());
    return out;
}

void Signal(const QList<int>& pids, int signal)
{
    for (int pid : pids)
        ::kill(pid, signal);
}

} // namespace

// The intake's waits have an end: a data server that stops answering without
// closing the connection is given up within the bound and its readings are
// kept as in an outage, while the web copy stores on, not waiting for the
// server pass after pass; and an end that comes while a store waits, for a
// silent server or a locked file, is served at once, what was not stored
// staying in the spool for the next run.
class TestIntakeBounds : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void silentServerIsGivenUpWhileTheWebCopyStoresOn_data();
    void silentServerIsGivenUpWhileTheWebCopyStoresOn();
    void endWhileTheServerIsSilentIsServedAtOnce();
    void endWhileTheWebCopyIsLockedIsServedAtOnce();

private:
    std::unique_ptr<RealtimeIntake> MakeIntake(const DbConnectionSettings& data, qint64 answerMs = kAnswerMs);
    DbConnectionSettings Web() const { return m_dbs->SqliteFile(u"web.db"_s); }
    // A server of the test's own (m_server) behind a proxy (m_proxy): the
    // data database through it is Data(), past it m_direct.
    bool MakeServer();
    DbConnectionSettings Data() const { return m_proxy->Through(m_direct); }
    // Ends the intake as the program's end does; how long that took.
    static qint64 End(std::unique_ptr<RealtimeIntake>& intake);

    std::unique_ptr<PgCluster> m_server;
    std::unique_ptr<ServerProxy> m_proxy;
    DbConnectionSettings m_direct;
    std::unique_ptr<TempAppDir> m_app;
    std::unique_ptr<TempDatabases> m_dbs;
    std::unique_ptr<MainFrameState> m_frame;
};

void TestIntakeBounds::init()
{
    // A connection made through a stalled path is given up this soon.
    DbConnection::SetTimeouts(2, 10000);
    QVERIFY(MakeIntakeFolder(m_app, m_dbs, m_frame));
    QVERIFY(AddIntakeStation(*m_frame, u"North"_s));
}

void TestIntakeBounds::cleanup()
{
    DbConnection::SetTimeouts(10, 10000);
    m_proxy.reset();
    m_server.reset();
    m_frame.reset();
    m_dbs.reset();
    m_app.reset();
}

std::unique_ptr<RealtimeIntake> TestIntakeBounds::MakeIntake(const DbConnectionSettings& data, qint64 answerMs)
{
    auto intake =
        std::make_unique<RealtimeIntake>(m_frame->Registry(), m_frame->Status(), m_app->folder(), m_app->log());
    IntakeWriter::Bounds bounds;
    bounds.retryMs = 50;
    bounds.answerMs = answerMs;
    bounds.spoolDir = m_dbs->folder();
    intake->SetBounds(bounds);
    if (!OpenIntake(*intake, data, Web()))
        return nullptr;
    return intake;
}

bool TestIntakeBounds::MakeServer()
{
    m_server = std::make_unique<PgCluster>();
    if (!m_server->CreateWithDatabase(u"bounds"_s))
        return false;
    m_direct = m_server->Settings(u"bounds"_s);
    m_proxy = std::make_unique<ServerProxy>(quint16(m_direct.port));
    return true;
}

qint64 TestIntakeBounds::End(std::unique_ptr<RealtimeIntake>& intake)
{
    QElapsedTimer end;
    end.start();
    intake.reset();
    qInfo() << "the end took" << end.elapsed() << "ms";
    return end.elapsed();
}

void TestIntakeBounds::silentServerIsGivenUpWhileTheWebCopyStoresOn_data()
{
    QTest::addColumn<bool>("stopBackend");
    QTest::newRow("the path stops forwarding") << false;
    QTest::newRow("the server's backend stopped") << true;
}

void TestIntakeBounds::silentServerIsGivenUpWhileTheWebCopyStoresOn()
{
    QFETCH(bool, stopBackend);
    if (!PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    QVERIFY2(MakeServer(), qPrintable(m_server->Error()));
    auto intake = MakeIntake(Data());
    QVERIFY(intake);
    for (int i = 1; i <= 3; ++i)
        intake->OnRealtimeRecord(1, Reading(i));
    intake->WaitForWriter();
    QCOMPARE(StoredReadings(m_direct), Readings(1, 3));

    // The server falls silent; it speaks again however the test ends.
    QList<int> stopped;
    const auto speak = [&] {
        Signal(std::exchange(stopped, {}), SIGCONT);
        m_proxy->Stall(false);
    };
    const auto speakAtLast = qScopeGuard(speak);
    if (stopBackend) {
        stopped = m_server->Sessions(u"bounds"_s);
        QVERIFY(!stopped.isEmpty());
        Signal(stopped, SIGSTOP);
    } else {
        m_proxy->Stall(true);
    }
    QElapsedTimer silence;
    silence.start();
    int batchesKept = 0;
    intake->StoreHistoryBatch(1, {Reading(4), Reading(5)}, [&] { ++batchesKept; });
    // A reading every 100 ms: once the server was given up, each is in the
    // web copy long before the bound, pass after pass.
    qint64 longest = 0;
    for (int i = 4; i <= 30; ++i) {
        intake->OnRealtimeRecord(1, Reading(i));
        QElapsedTimer taken;
        taken.start();
        QTRY_COMPARE_WITH_TIMEOUT(StoredReadings(Web()).size(), qsizetype(i), 30000);
        if (silence.elapsed() > 2 * kAnswerMs)
            longest = std::max(longest, taken.elapsed());
        QTest::qWait(100);
    }
    qInfo() << "longest wait of a reading for the web copy after the first two bounds:" << longest << "ms";
    QVERIFY2(longest < kAnswerMs / 2, qPrintable(QString::number(longest)));
    QCOMPARE(batchesKept, 1);   // kept in the spool: the download goes on
    if (!stopBackend) {
        const QString pane = m_frame->Status().StoreStatus();
        const QString why = u"readings are waiting (%1: The server gave no answer within 1 s)"_s.arg(Data().Describe());
        QVERIFY2(pane.contains(why), qPrintable(pane));
    }

    speak();
    QTRY_COMPARE_WITH_TIMEOUT(intake->WaitingRows(), 0, 30000);
    intake->WaitForWriter();
    QCOMPARE(StoredReadings(m_direct), Readings(1, 30));
    QCOMPARE(StoredReadings(Web()), Readings(1, 30));
    const QStringList batch{u"1|2024-05-17 08:00:04|4"_s, u"1|2024-05-17 08:00:05|5"_s};
    QCOMPARE(HistoryRows(m_direct), batch);
    QCOMPARE(HistoryRows(Web()), batch);
    const QString log = ReadFile(m_app->log().Path());
    QCOMPARE(log.count(u"cannot store (The server gave no answer within 1 s)"_s), 1);
}

// The writer waits for the server's answer (its bound is far off) when the
// program ends: the end cuts the wait, and the next run stores the reading.
void TestIntakeBounds::endWhileTheServerIsSilentIsServedAtOnce()
{
    if (!PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    QVERIFY2(MakeServer(), qPrintable(m_server->Error()));
    auto intake = MakeIntake(Data(), 20000);
    QVERIFY(intake);
    intake->OnRealtimeRecord(1, Reading(1));
    intake->WaitForWriter();

    m_proxy->StallFor(15000);
    intake->OnRealtimeRecord(1, Reading(2));
    QTest::qWait(300);   // the writer waits for the server's answer
    const qint64 endMs = End(intake);
    QVERIFY2(endMs < 1500, qPrintable(QString::number(endMs)));

    m_proxy->Stall(false);
    intake = MakeIntake(Data());
    QVERIFY(intake);
    QTRY_COMPARE_WITH_TIMEOUT(intake->WaitingRows(), 0, 15000);
    QCOMPARE(StoredReadings(m_direct), Readings(1, 2));
    QCOMPARE(StoredReadings(Web()), Readings(1, 2));
}

// A reader holds the web copy locked while the writer stores in it, and the
// program ends: the end does not wait out the busy time-out, and the next
// run stores what was kept.
void TestIntakeBounds::endWhileTheWebCopyIsLockedIsServedAtOnce()
{
    const DbConnectionSettings data = m_dbs->SqliteFile();
    auto intake = MakeIntake(data);
    QVERIFY(intake);
    intake->OnRealtimeRecord(1, Reading(1));
    intake->WaitForWriter();
    DbConnection reader;
    QVERIFY(reader.Open(Web(), u"test-lock", DbKind::Data));
    QVERIFY(reader.Begin() && reader.Exec(u"DELETE FROM dCurrent WHERE idfac = 99"_s));
    intake->OnRealtimeRecord(1, Reading(2));
    QTRY_COMPARE(StoredReadings(data), Readings(1, 2));
    QTest::qWait(300);   // the writer waits for the web copy's lock
    const qint64 endMs = End(intake);
    QVERIFY2(endMs < 2000, qPrintable(QString::number(endMs)));

    reader.Rollback();
    reader.Close();
    intake = MakeIntake(data);
    QVERIFY(intake);
    QTRY_COMPARE(intake->WaitingRows(), 0);
    QCOMPARE(StoredReadings(Web()), Readings(1, 2));
    QCOMPARE(StoredReadings(data), Readings(1, 2));
}

CORVANE_TEST(TestIntakeBounds)
#include "tst_intakebounds.moc"
