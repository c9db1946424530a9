#include "PgCluster.h"
#include "ServerProxy.h"
#include "TestRegistry.h"

#include "core/storage/DbConnection.h"
#include "core/storage/WorkGuard.h"
#include "core/storage/YearReader.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kBoundMs = 1000;

// Runs `call` while the path stays silent, and ends the silence after
// `limitMs` should the call still wait by then: a call that waits without a
// bound fails the test instead of holding it for ever. How long the call
// took; `waitedForTheEnd` says whether the silence had to be ended for it.
qint64 TimedWhileSilent(ServerProxy& proxy, qint64 limitMs, const std::function<void()>& call, bool& waitedForTheEnd)
{
    std::mutex lock;
    std::condition_variable wake;
    bool returned = false;
    waitedForTheEnd = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> held(lock);
        if (!wake.wait_for(held, std::chrono::milliseconds(limitMs), [&] { return returned; })) {
            waitedForTheEnd = true;
            proxy.Stall(false);
        }
    });
    QElapsedTimer t;
    t.start();
    call();
    const qint64 took = t.elapsed();
    {
        const std::lock_guard<std::mutex> held(lock);
        returned = true;
    }
    wake.notify_one();
    watchdog.join();
    return took;
}

} // namespace

// Work off the GUI thread on a server that falls silent: every wait of its
// connections, the opening of a session included, ends within the bound, and
// within a short grace once the work is cancelled, so that whoever started it
// need not wait for it.
class TestWorkGuard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void openingSessionIsWatched();
    void cancelEndsEveryWaitWithinTheGrace();
    void piecesOfALongReadAreGuardedToo();

private:
    bool MakeServer();

    std::unique_ptr<PgCluster> m_cluster;
    DbConnectionSettings m_settings;
};

void TestWorkGuard::init()
{
    if (!PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    // The driver's connect time-out is no longer than the bound here: what
    // ends a wait is the guard's watch, not the driver.
    DbConnection::SetTimeouts(1, 10000);
}

void TestWorkGuard::cleanup()
{
    DbConnection::SetTimeouts(10, 10000);
    m_cluster.reset();
}

bool TestWorkGuard::MakeServer()
{
    m_cluster = std::make_unique<PgCluster>();
    const bool made = m_cluster->CreateWithDatabase(u"work"_s);
    m_settings = m_cluster->Settings(u"work"_s);
    return made;
}

// The path falls silent right after the handshake, as the driver asks the
// server's version: the session's opening waits for that answer within the
// bound too, and says that the server gave none.
void TestWorkGuard::openingSessionIsWatched()
{
    QVERIFY2(MakeServer(), qPrintable(m_cluster->Error()));
    ServerProxy proxy(quint16(m_settings.port));
    WorkGuard work(1, kBoundMs);
    DbConnection conn;
    work.Guard(conn);
    proxy.StallOnceSent("SELECT version()");
    const auto goOn = qScopeGuard([&] { proxy.Stall(false); });
    bool opened = true;
    bool waitedForTheEnd = false;
    const qint64 took = TimedWhileSilent(proxy, kBoundMs + 4000, [&] {
        opened = conn.Open(proxy.Through(m_settings), u"test-open", DbKind::None);
    }, waitedForTheEnd);
    QVERIFY2(!waitedForTheEnd, "the opening waited until the silence ended");
    QVERIFY(!opened);
    QVERIFY2(took >= kBoundMs && took < kBoundMs + 1000, qPrintable(QString::number(took)));
    QCOMPARE(conn.LastError(), u"The server gave no answer within 1 s"_s);

    // Once the path answers again, the connection opens.
    proxy.Stall(false);
    bool again = false;
    QTRY_VERIFY_WITH_TIMEOUT(again || (again = conn.Open(proxy.Through(m_settings), u"test-open", DbKind::None)),
                             10000);
    QVERIFY(conn.Exec(u"SELECT 1"_s));
}

// The work is cancelled while its connection waits for a silent server, in a
// statement or in opening its session: the wait ends within the grace, long
// before the bound.
void TestWorkGuard::cancelEndsEveryWaitWithinTheGrace()
{
    QVERIFY2(MakeServer(), qPrintable(m_cluster->Error()));
    ServerProxy proxy(quint16(m_settings.port));
    const qint64 grace = AnswerWatch::kEndGraceMs + 500;
    for (const bool inOpening : {false, true}) {
        WorkGuard work(1, 30000);
        DbConnection conn;
        work.Guard(conn);
        if (inOpening) {
            proxy.StallOnceSent("SELECT version()");
        } else {
            QVERIFY2(conn.Open(proxy.Through(m_settings), u"test-cancel", DbKind::None), qPrintable(conn.LastError()));
            proxy.Stall(true);
        }
        std::thread cancel([&work] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            work.Cancel();
        });
        bool ok = true;
        bool waitedForTheEnd = false;
        const qint64 took = TimedWhileSilent(proxy, 5000, [&] {
            ok = inOpening ? conn.Open(proxy.Through(m_settings), u"test-cancel", DbKind::None)
                           : conn.Exec(u"SELECT 1"_s);
        }, waitedForTheEnd);
        cancel.join();
        proxy.Stall(false);
        QVERIFY2(!waitedForTheEnd, inOpening ? "the opening waited for the silence" : "the statement waited for the silence");
        QVERIFY(!ok);
        QVERIFY2(took < 300 + grace, qPrintable(QString::number(took)));
    }
}

// A long span is read in pieces on sessions of their own, which the silence
// meets as they open: they are guarded as the caller's connection is, and the
// read gives up within the bound.
void TestWorkGuard::piecesOfALongReadAreGuardedToo()
{
    QVERIFY2(MakeServer(), qPrintable(m_cluster->Error()));
    ServerProxy proxy(quint16(m_settings.port));
    WorkGuard work(1, kBoundMs);
    DbConnection conn;
    work.Guard(conn);
    QVERIFY2(conn.Open(proxy.Through(m_settings), u"test-year", DbKind::Data), qPrintable(conn.LastError()));
    // Only a session opened from here on meets the silence.
    proxy.StallOnceSent("SELECT version()");
    const auto goOn = qScopeGuard([&] { proxy.Stall(false); });
    YearReader reader(conn, 2);
    const QDateTime from(QDate(2023, 1, 1), QTime(0, 0), Qt::UTC);
    bool ok = true;
    bool waitedForTheEnd = false;
    const qint64 took = TimedWhileSilent(proxy, 3 * kBoundMs + 4000, [&] {
        ok = reader.Read(1, YearReader::Table::History, {1}, from, from.addDays(60), [](qint64, const double*) {});
    }, waitedForTheEnd);
    QVERIFY2(!waitedForTheEnd, "a piece waited until the silence ended");
    QVERIFY(!ok);
    // The pieces' sessions give up, then the caller's own read of them.
    QVERIFY2(took < 2 * kBoundMs + 1000, qPrintable(QString::number(took)));
    QCOMPARE(reader.LastError(), u"The server gave no answer within 1 s"_s);
}

CORVANE_TEST(TestWorkGuard)
#include "tst_workguard.moc"
