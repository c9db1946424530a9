#include "HostFolder.h"
#include "OutageScenario.h"
#include "PgCluster.h"
#include "ServerProxy.h"
#include "ServerRun.h"
#include "TestRegistry.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSilenceMs = 60000;
// A server a network away: each message of the program reaches it this much later.
constexpr int kNetworkDelayMs = 2;
// Loggers that hold more than the download takes through the silence and after.
constexpr int kBatches = 400;
constexpr qint64 kBacklogBoundMs = 45000;
constexpr qint64 kWaitMs = 120000;
constexpr int kPollMs = 500;

// Those of `due` not among `stored`.
qint64 Missing(const QHash<QString, bool>& due, const QStringList& stored)
{
    const QSet<QString> have(stored.cbegin(), stored.cend());
    qint64 missing = 0;
    for (auto it = due.cbegin(); it != due.cend(); ++it)
        missing += have.contains(it.key()) ? 0 : 1;
    return missing;
}

} // namespace

// The real program, three simulated stations with full loggers and its data
// server a network away (a proxy delays what the program sends). The path to
// the server falls silent for a minute during the download, which goes on
// into the spool; once the server answers again, every history record the
// stations handed out before is in it within 45 s, while the download goes
// on, and in the end everything is stored once.
class TestSilentBacklog : public QObject
{
    Q_OBJECT

private slots:
    void silenceBacklogReachesTheServer();
};

void TestSilentBacklog::silenceBacklogReachesTheServer()
{
    if (!PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    ServerRun e2e;
    QVERIFY2(e2e.Make(), qPrintable(e2e.error));
    ServerProxy proxy(quint16(e2e.data.port));
    proxy.Delay(kNetworkDelayMs);
    OutageScenario run(e2e.scratch.path(), kBatches);
    QVERIFY2(run.StartDownload(e2e.home, proxy.Through(e2e.data)), qPrintable(run.Error()));

    proxy.Stall(true);
    const auto speakAtLast = qScopeGuard([&] { proxy.Stall(false); });
    QTest::qWait(kSilenceMs);
    const qint64 back = QDateTime::currentMSecsSinceEpoch();
    // What the stations handed out by now waits for the server.
    const QHash<QString, bool> due = HistoryReadings(run.Report());
    proxy.Stall(false);
    QElapsedTimer since;
    since.start();
    QString error;
    qint64 missing = Missing(due, HistoryKeys(e2e.data, &error));
    const qint64 atReturn = missing;
    while (missing > 0 && since.elapsed() < kWaitMs) {
        QTest::qWait(kPollMs);
        missing = Missing(due, HistoryKeys(e2e.data, &error));
    }
    const qint64 drained = since.elapsed();
    qInfo() << "history records handed out by the server's return:" << due.size() << "- not in the server then:"
            << atReturn << "-" << drained << "ms after its return:" << missing << "not in it";
    QVERIFY2(missing == 0, qPrintable(u"%1 records still missing: %2"_s.arg(missing).arg(error)));
    QVERIFY2(drained < kBacklogBoundMs, qPrintable(QString::number(drained)));

    QVERIFY2(run.DrainAndEnd(back), qPrintable(run.Error()));
    qInfo().noquote() << u"in all: %1"_s.arg(run.Report().Summary());
    QVERIFY2(run.StoredOnce(), qPrintable(run.Error()));
    QVERIFY2(run.StallsWithinBound(), qPrintable(run.Error()));
}

CORVANE_TEST(TestSilentBacklog)
#include "tst_silentbacklog.moc"
