#include "HostFolder.h"
#include "OutageScenario.h"
#include "PgCluster.h"
#include "ServerRun.h"
#include "TestRegistry.h"

#include <QDateTime>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Long enough for a few history ticks, real-time polls and the writer's retries.
constexpr int kOutageMs = 6000;

} // namespace

// The real program, three simulated stations and a PostgreSQL server of the
// test's own. The server stops while the stations' loggers are being
// downloaded; during the outage the program is ended, by SIGTERM or by
// SIGKILL; the server comes back and the program starts again and finishes the
// download. Every history record and every real-time reading the stations
// handed out must then be in the data database and its web copy once: a kill
// may lose only what was in flight (each station's last batch and last reply),
// as a kill without an outage does. Throughout, the program's event loop, which
// polls the stations, is never held up longer than the bound.
class TestOutage : public QObject
{
    Q_OBJECT

private slots:
    void endDuringServerOutage_data();
    void endDuringServerOutage();
};

void TestOutage::endDuringServerOutage_data()
{
    QTest::addColumn<bool>("outage");
    QTest::addColumn<bool>("kill");
    QTest::newRow("SIGTERM during the outage") << true << false;
    QTest::newRow("SIGKILL during the outage") << true << true;
    // What a kill costs anyway: the measure for the one during the outage.
    QTest::newRow("SIGKILL without an outage") << false << true;
}

void TestOutage::endDuringServerOutage()
{
    QFETCH(bool, outage);
    QFETCH(bool, kill);
    if (!PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    ServerRun e2e;
    QVERIFY2(e2e.Make(), qPrintable(e2e.error));

    OutageScenario run(e2e.scratch.path());
    QVERIFY2(run.StartDownload(e2e.home, e2e.data), qPrintable(run.Error()));

    if (outage)
        QVERIFY2(e2e.server.Stop(), qPrintable(e2e.server.Error()));
    const qint64 stopped = QDateTime::currentMSecsSinceEpoch();
    QTest::qWait(kOutageMs);
    if (kill)
        run.Kill();
    else
        QVERIFY2(run.EndQuietly(), qPrintable(run.Error()));
    const SimReport atEnd = run.Report();
    qInfo().noquote() << u"at the end of the first run: %1"_s.arg(atEnd.Summary());
    if (outage)
        qInfo() << "batches handed out while the server was down: at least" << atEnd.FewestBatchesAfter(stopped)
                << "per station";

    if (outage)
        QVERIFY2(e2e.server.Start(), qPrintable(e2e.server.Error()));
    QVERIFY2(run.RestartAndDrain(), qPrintable(run.Error()));
    qInfo().noquote() << u"in all: %1"_s.arg(run.Report().Summary());

    QVERIFY2(run.StoredOnce(), qPrintable(run.Error()));
    QVERIFY2(run.StallsWithinBound(), qPrintable(run.Error()));
}

CORVANE_TEST(TestOutage)
#include "tst_outage.moc"
