#include "HostFolder.h"
#include "OutageScenario.h"
#include "PgCluster.h"
#include "ServerRun.h"
#include "TestRegistry.h"

#include "core/common/LogFile.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ProgramFolder.h"
#include "core/monitor/MonitorIds.h"
#include "core/shell/DbSettings.h"
#include "core/storage/StartupDbTest.h"

#include <QDateTime>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int kOutageMs = 6000;
constexpr int kFallbackBatches = 3;   // each station's batches stored into the local file

qint64 Now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// What the stations handed out in [from, to], or outside it.
SimReport Within(SimReport report, qint64 from, qint64 to, bool inside)
{
    for (SimReport::Station& s : report.stations) {
        s.batches.removeIf([&](const SimReport::Batch& b) { return (b.ms >= from && b.ms <= to) != inside; });
        s.replies.removeIf([&](const SimReport::Reply& r) { return (r.ms >= from && r.ms <= to) != inside; });
    }
    return report;
}

Tally CountTable(const QString& name, const QHash<QString, bool>& handedOut, const QStringList& rows,
                 const QString& error)
{
    Tally t = Tally::Count(name, handedOut, rows);
    if (!error.isEmpty())
        t.examples.prepend(u"not readable: "_s + error);
    qInfo().noquote() << t.Text();
    return t;
}

} // namespace

// The real program, three simulated stations and a PostgreSQL server of the
// test's own: the ordinary power cut where the host starts before the
// database server. The server stops during a download, the program is ended
// (SIGTERM) and started again while the server is still down, so that the
// start falls back to the local file, which it then uses; the server comes back, the
// operator switches the data database back to it (the database settings,
// which take effect at the next start) and starts the program again. The
// readings kept for the server during its outage must then be in the server
// once, and none of them in the local file, which holds exactly the readings
// of the run that used it; the web copy holds every reading once.
class TestFallbackStart : public QObject
{
    Q_OBJECT

private slots:
    void serverReadingsWaitThroughAFallbackStart();
};

void TestFallbackStart::serverReadingsWaitThroughAFallbackStart()
{
    if (!PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    ServerRun e2e;
    QVERIFY2(e2e.Make(), qPrintable(e2e.error));

    OutageScenario run(e2e.scratch.path());
    QVERIFY2(run.StartStations(), qPrintable(run.Error()));
    QVERIFY2(run.UseHost(e2e.home, e2e.data), qPrintable(run.Error()));
    QVERIFY2(run.StartHost(), qPrintable(run.Error()));
    QVERIFY2(run.AwaitDownload(3), qPrintable(run.Error()));
    QVERIFY2(e2e.server.Stop(), qPrintable(e2e.server.Error()));
    QTest::qWait(kOutageMs);
    QVERIFY2(run.EndQuietly(), qPrintable(run.Error()));

    // A start while the server is down falls back to the local file. Its test
    // of the database tells the operator in a box that nobody answers in an
    // unattended run: it is run here first (its box on standard error), so
    // that the program starts on what it wrote back.
    {
        const ProgramFolder folder(e2e.home);
        CLogFile log(folder);
        QVERIFY(!TestDataDbConnection(folder, log));
        QVERIFY(ProgramConfig(folder).DbLocalFallback());
    }
    const qint64 fallbackStart = Now();
    QVERIFY2(run.StartHost(), qPrintable(run.Error()));
    QVERIFY2(QTest::qWaitFor([&] { return run.Report().FewestBatchesAfter(fallbackStart) >= kFallbackBatches; },
                             60000),
             qPrintable(run.HostErrors()));
    QVERIFY2(run.EndQuietly(), qPrintable(run.Error()));
    const qint64 fallbackEnd = Now();

    QVERIFY2(e2e.server.Start(), qPrintable(e2e.server.Error()));
    DbSettings::ChooseServerAccepted(ProgramFolder(e2e.home));
    QVERIFY2(run.RestartAndDrain(), qPrintable(run.Error()));
    qInfo().noquote() << u"in all: %1"_s.arg(run.Report().Summary());

    const SimReport report = run.Report();
    const SimReport onLocal = Within(report, fallbackStart, fallbackEnd, true);
    const SimReport onServer = Within(report, fallbackStart, fallbackEnd, false);
    const DbConnectionSettings local = LocalDataDb(e2e.home);
    const DbConnectionSettings web = WebCopyDb(e2e.home);
    QString e[6];
    const Tally tallies[] = {
        CountTable(u"server dHistory"_s, HistoryReadings(onServer), HistoryKeys(e2e.data, &e[0]), e[0]),
        CountTable(u"server dCurrent"_s, RealtimeReadings(onServer), RealtimeKeys(e2e.data, &e[1]), e[1]),
        CountTable(u"local file dHistory"_s, HistoryReadings(onLocal), HistoryKeys(local, &e[2]), e[2]),
        CountTable(u"local file dCurrent"_s, RealtimeReadings(onLocal), RealtimeKeys(local, &e[3]), e[3]),
        CountTable(u"web copy dHistory"_s, HistoryReadings(report), HistoryKeys(web, &e[4]), e[4]),
        CountTable(u"web copy dCurrent"_s, RealtimeReadings(report), RealtimeKeys(web, &e[5]), e[5]),
    };
    for (const Tally& t : tallies) {
        QVERIFY2(t.handedOut > 0, qPrintable(t.Text()));
        QVERIFY2(t.Clean(), qPrintable(t.Text()));
    }
    QVERIFY2(run.StallsWithinBound(), qPrintable(run.Error()));
    // The run on the local file told how many readings waited for the server.
    const QStringList kept = LogLines(e2e.home, MonitorIds::kStrSpoolForOther, e2e.data.Describe());
    QVERIFY2(kept.size() == 1, qPrintable(kept.join(u'\n')));
    qInfo().noquote() << kept.constFirst();
}

CORVANE_TEST(TestFallbackStart)
#include "tst_fallbackstart.moc"
