#include "HostFolder.h"
#include "OutageScenario.h"
#include "PgCluster.h"
#include "TestRegistry.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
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
    QVERIFY2(QFile::exists(HostProgram::Program()), "the corvane program is not built");
    PgCluster server;
    QVERIFY2(server.CreateWithDatabase(u"e2e"_s), qPrintable(server.Error()));
    const DbConnectionSettings data = server.Settings(u"e2e"_s);
    QTemporaryDir scratch;
    const QString home = scratch.filePath(u"home"_s);

    OutageScenario run(scratch.path());
    QVERIFY2(run.StartDownload(home, data), qPrintable(run.Error()));

    if (outage)
        QVERIFY2(server.Stop(), qPrintable(server.Error()));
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
        QVERIFY2(server.Start(), qPrintable(server.Error()));
    QVERIFY2(run.RestartAndDrain(), qPrintable(run.Error()));
    qInfo().noquote() << u"in all: %1"_s.arg(run.Report().Summary());

    QVERIFY2(run.StoredOnce(), qPrintable(run.Error()));
    QVERIFY2(run.StallsWithinBound(), qPrintable(run.Error()));
}

CORVANE_TEST(TestOutage)
#include "tst_outage.moc"
