#include "PgCluster.h"
#include "ServerProxy.h"
#include "TestRegistry.h"

#include "core/storage/AnswerWatch.h"
#include "core/storage/DbConnection.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kBoundMs = 1000;

} // namespace

// A server connection guarded against a server that stops answering: a
// statement is given up within its bound and says so, each use meanwhile
// fails at once while a probe asks the server off the connection's thread,
// and the connection opens again only once the server answers and no
// session it gave up can still store what it was sent.
class TestAnswerGuard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void silentPathIsGivenUpAndTriedOffThread();
    void silenceAsAStatementIsReleased();
    void innerAnswerStartsTheBoundAfresh();
    void givenUpSessionInATransactionIsWaitedFor();
    void serverThatHoldsEverySessionIsTriedLessOften();

private:
    // The cluster's database with the table t (n integer), made on a
    // connection of its own without a guard: the set-up is not what a test
    // holds to the bound.
    bool MakeServer();
    // `conn` guarded (its texts in English) and open on `settings` (the
    // database's, unless given).
    bool OpenGuarded(DbConnection& conn, std::optional<DbConnectionSettings> settings = std::nullopt,
                     qint64 boundMs = kBoundMs);

    std::unique_ptr<PgCluster> m_cluster;
    DbConnectionSettings m_settings;
    AnswerWatch m_watch;
    std::atomic<bool> m_ending{false};
};

void TestAnswerGuard::init()
{
    if (!PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    DbConnection::SetTimeouts(2, 10000);
}

void TestAnswerGuard::cleanup()
{
    DbConnection::SetTimeouts(10, 10000);
    m_cluster.reset();
}

bool TestAnswerGuard::MakeServer()
{
    m_cluster = std::make_unique<PgCluster>();
    if (!m_cluster->CreateWithDatabase(u"guard"_s))
        return false;
    m_settings = m_cluster->Settings(u"guard"_s);
    DbConnection setUp;
    return setUp.Open(m_settings, u"test-set-up", DbKind::None) && setUp.Exec(u"CREATE TABLE t (n integer)"_s);
}

bool TestAnswerGuard::OpenGuarded(DbConnection& conn, std::optional<DbConnectionSettings> settings, qint64 boundMs)
{
    conn.SetTextLanguage(1);
    conn.GuardAnswers(m_watch, boundMs, &m_ending);
    return conn.Open(settings.value_or(m_settings), u"test-guard", DbKind::None);
}

void TestAnswerGuard::silentPathIsGivenUpAndTriedOffThread()
{
    QVERIFY2(MakeServer(), qPrintable(m_cluster->Error()));
    ServerProxy proxy(quint16(m_settings.port));
    DbConnection conn;
    QVERIFY2(OpenGuarded(conn, proxy.Through(m_settings)), qPrintable(conn.LastError()));

    proxy.Stall(true);
    const auto goOn = qScopeGuard([&] { proxy.Stall(false); });
    QElapsedTimer t;
    t.start();
    QVERIFY(!conn.Exec(u"INSERT INTO t VALUES (1)"_s));
    QVERIFY2(t.elapsed() >= kBoundMs && t.elapsed() < kBoundMs + 1000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(conn.LastError(), u"The server gave no answer within 1 s"_s);
    // Longer than a connection attempt may take (2 s): each use fails at once.
    t.restart();
    while (t.elapsed() < 3000) {
        QElapsedTimer use;
        use.start();
        QVERIFY(!conn.Exec(u"INSERT INTO t VALUES (2)"_s));
        QVERIFY2(use.elapsed() < 100, qPrintable(QString::number(use.elapsed())));
        QCOMPARE(conn.LastError(), u"The server gave no answer within 1 s"_s);
        QTest::qWait(100);
    }

    proxy.Stall(false);
    QTRY_VERIFY_WITH_TIMEOUT(conn.Exec(u"INSERT INTO t VALUES (3)"_s), 10000);
    QVERIFY(conn.Exec(u"SELECT 1"_s));
}

// The path falls silent just as the connection releases a statement it had
// prepared - the query's end speaks to the server too. The statement's row is
// stored and the call returns within the bound; the session is given up as
// after any statement without an answer. (Unbounded, this held a writer for
// as long as the silence lasted: the watchdog ends the silence after a while,
// so that such a fault fails here instead of waiting for ever.)
void TestAnswerGuard::silenceAsAStatementIsReleased()
{
    QVERIFY2(MakeServer(), qPrintable(m_cluster->Error()));
    ServerProxy proxy(quint16(m_settings.port));
    DbConnection conn;
    QVERIFY2(OpenGuarded(conn, proxy.Through(m_settings)), qPrintable(conn.LastError()));

    std::mutex lock;
    std::condition_variable wake;
    bool returned = false;
    bool silenceEnded = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> held(lock);
        if (!wake.wait_for(held, std::chrono::milliseconds(kBoundMs + 3000), [&] { return returned; })) {
            silenceEnded = true;
            proxy.Stall(false);
        }
    });
    const auto join = qScopeGuard([&] {
        {
            const std::lock_guard<std::mutex> held(lock);
            returned = true;
        }
        wake.notify_one();
        watchdog.join();
        proxy.Stall(false);
    });
    proxy.StallOnceSent("DEALLOCATE");
    QElapsedTimer t;
    t.start();
    const bool stored = conn.Exec(u"INSERT INTO t VALUES (?)"_s, {1});
    const qint64 took = t.elapsed();
    {
        const std::lock_guard<std::mutex> held(lock);
        returned = true;
        QVERIFY2(!silenceEnded, "the call waited until the silence ended");
    }
    wake.notify_one();
    QVERIFY2(stored, qPrintable(conn.LastError()));
    QVERIFY2(took >= kBoundMs && took < kBoundMs + 1000, qPrintable(QString::number(took)));
    QVERIFY(!conn.Exec(u"INSERT INTO t VALUES (2)"_s));
    QCOMPARE(conn.LastError(), u"The server gave no answer within 1 s"_s);

    proxy.Stall(false);
    // Once: the macro evaluates its condition once more when it holds.
    bool again = false;
    QTRY_VERIFY_WITH_TIMEOUT(again || (again = conn.Exec(u"INSERT INTO t VALUES (?)"_s, {3})), 10000);
    DbConnection other;
    QVERIFY(other.Open(m_settings, u"test-other", DbKind::None));
    QSqlQuery q(other.Db());
    QVERIFY(q.exec(u"SELECT n FROM t ORDER BY n"_s));
    QList<int> rows;
    while (q.next())
        rows.append(q.value(0).toInt());
    QCOMPARE(rows, (QList<int>{1, 3}));
}

// A statement is answered after most of the bound, and releasing it then
// waits a while: the answer started the bound afresh for what the statement
// still waits for, so the call is not taken for one without an answer, and
// the session stays.
void TestAnswerGuard::innerAnswerStartsTheBoundAfresh()
{
    constexpr qint64 kLongBoundMs = 2000;
    QVERIFY2(MakeServer(), qPrintable(m_cluster->Error()));
    ServerProxy proxy(quint16(m_settings.port));
    DbConnection conn;
    QVERIFY2(OpenGuarded(conn, proxy.Through(m_settings), kLongBoundMs), qPrintable(conn.LastError()));
    // The answer comes after 1.3 s, the release's at 2.6 s: within the bound
    // of each, not of the call as a whole (2 s).
    proxy.StallOnceSent("DEALLOCATE");
    QElapsedTimer t;
    t.start();
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2600));
        proxy.Stall(false);
    });
    const bool answered = conn.Exec(u"SELECT pg_sleep(1.3) WHERE ? = 1"_s, {1});
    const qint64 took = t.elapsed();
    release.join();
    QVERIFY2(answered, qPrintable(conn.LastError()));
    QVERIFY2(took >= 2500, qPrintable(QString::number(took)));
    QVERIFY2(conn.Exec(u"INSERT INTO t VALUES (1)"_s), qPrintable(conn.LastError()));
}

// The server's backend stops after the connection sent its COMMIT: that
// COMMIT may still be carried out once the backend goes on, so the
// connection stores nothing more while the session it gave up holds its
// transaction, though the server answers every other session at once.
void TestAnswerGuard::givenUpSessionInATransactionIsWaitedFor()
{
    QVERIFY2(MakeServer(), qPrintable(m_cluster->Error()));
    DbConnection conn;
    QVERIFY2(OpenGuarded(conn), qPrintable(conn.LastError()));
    QVERIFY(conn.Begin() && conn.Exec(u"INSERT INTO t VALUES (1)"_s));
    // The set-up's session may take a moment to go.
    QTRY_COMPARE(m_cluster->Sessions(u"guard"_s).size(), 1);
    const QList<int> sessions = m_cluster->Sessions(u"guard"_s);
    const int given = sessions.first();
    ::kill(given, SIGSTOP);
    const auto goOn = qScopeGuard([given] { ::kill(given, SIGCONT); });

    QVERIFY(!conn.Commit());
    QCOMPARE(conn.LastError(), u"The server gave no answer within 1 s"_s);
    DbConnection other;
    QVERIFY(other.Open(m_settings, u"test-other", DbKind::None));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000) {
        QVERIFY(other.Exec(u"SELECT 1"_s));
        QVERIFY(!conn.Exec(u"INSERT INTO t VALUES (2)"_s));
        QTest::qWait(100);
    }

    ::kill(given, SIGCONT);
    QTRY_VERIFY_WITH_TIMEOUT(conn.Exec(u"INSERT INTO t VALUES (2)"_s), 10000);
    QVERIFY(!m_cluster->Sessions(u"guard"_s).contains(given));
}

// Another session holds the table locked: the server answers every probe,
// yet each new session waits out the bound again. After the second such
// session the connection waits longer and longer before it tries again, so
// that its thread is not held a bound at every turn.
void TestAnswerGuard::serverThatHoldsEverySessionIsTriedLessOften()
{
    QVERIFY2(MakeServer(), qPrintable(m_cluster->Error()));
    DbConnection other;
    QVERIFY(other.Open(m_settings, u"test-other", DbKind::None));
    DbConnection conn;
    QVERIFY2(OpenGuarded(conn), qPrintable(conn.LastError()));
    QVERIFY(other.Begin() && other.Exec(u"LOCK TABLE t IN ACCESS EXCLUSIVE MODE"_s));

    int heldUp = 0;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 8000) {
        QElapsedTimer use;
        use.start();
        QVERIFY(!conn.Exec(u"INSERT INTO t VALUES (1)"_s));
        heldUp += use.elapsed() >= kBoundMs - 100 ? 1 : 0;
        QTest::qWait(50);
    }
    // Given up after 1, about 2 and about 5 s; the next try comes after 9 s.
    qInfo() << "sessions that waited out the bound in 8 s:" << heldUp;
    QVERIFY2(heldUp >= 2 && heldUp <= 4, qPrintable(QString::number(heldUp)));

    other.Rollback();
    QTRY_VERIFY_WITH_TIMEOUT(conn.Exec(u"INSERT INTO t VALUES (2)"_s), 15000);
}

CORVANE_TEST(TestAnswerGuard)
#include "tst_answerguard.moc"
