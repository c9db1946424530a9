#include "EarlierSpool.h"
#include "HostFolder.h"
#include "HostProgram.h"
#include "PgCluster.h"
#include "ServerRun.h"
#include "SimProcess.h"
#include "TestRegistry.h"

#include "core/monitor/MonitorIds.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStations = 3;
constexpr int kBatches = 60;
constexpr qint64 kSpoolBytes = qint64(200) << 20;
constexpr int kBatchesPerPass = 20;
constexpr int kCheckStartsMs = 60000;   // the longest a start may take to open its spool
constexpr qint64 kEndMs = 1000;         // an end is served within about a second of the step under way
constexpr int kEndWaitMs = 60000;      // an orderly end, at the most
constexpr int kReplayMs = 10000;       // the next start stores this long

qint64 Now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Whether the process holds a file of its data database's spool open: the
// start is checking the spool's segments one by one.
bool ChecksSpool(qint64 pid, const QString& home)
{
    const QString spool = QDir(home).filePath(u"Data/Spool/intake-data-"_s);
    const QDir fds(u"/proc/%1/fd"_s.arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget().startsWith(spool))
            return true;
    }
    return false;
}

} // namespace

// The real program, three simulated stations and a PostgreSQL server of the
// test's own. An earlier run that could not reach the server left some
// 200 MiB in the spool, whose items a start checks before it stores any. A
// SIGTERM while that check runs ends the program within the bound of an end
// (the step under way is the check of one segment): the segments not checked
// yet stay as they are, and the log says so. The next start finds every
// reading not stored yet and stores none twice.
class TestSpoolEnd : public QObject
{
    Q_OBJECT

private slots:
    void endDuringTheSpoolCheck();
};

void TestSpoolEnd::endDuringTheSpoolCheck()
{
    if (!PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    ServerRun e2e;
    QVERIFY2(e2e.Make(), qPrintable(e2e.error));
    SimProcess sim;
    QVERIFY2(sim.Start(kStations, kBatches, e2e.scratch.filePath(u"stations.txt"_s)), qPrintable(sim.Error()));
    QString error;
    QVERIFY2(SetUpHostFolder(e2e.home, sim.Ports(), e2e.data, &error), qPrintable(error));
    HostProgram host(e2e.home, e2e.scratch.path());

    qint64 started = Now();
    QVERIFY2(e2e.server.Stop(), qPrintable(e2e.server.Error()));
    const EarlierSpool spooled = EarlierSpool::Make(e2e.home, e2e.data, kSpoolBytes, kStations, kBatchesPerPass);
    QVERIFY2(e2e.server.Start(), qPrintable(e2e.server.Error()));
    qInfo() << "spooled in" << Now() - started << "ms:" << spooled.bytes << "bytes," << spooled.realtime
            << "real-time readings and" << spooled.history << "history records";

    started = Now();
    QVERIFY(host.Start());
    const bool checking = QTest::qWaitFor([&] { return ChecksSpool(host.Pid(), e2e.home); }, kCheckStartsMs);
    const qint64 terminated = Now();
    const bool endedByItself = host.Terminate(kEndWaitMs);
    const qint64 endMs = Now() - terminated;
    qInfo() << "SIGTERM" << terminated - started << "ms after the start, while the spool was checked, ended the"
            << "program in" << endMs << "ms; stored by then:" << EarlierSpool::Stored(e2e.data);
    QVERIFY2(checking, "the start did not open its spool");
    QVERIFY2(endedByItself, qPrintable(host.ErrorTail()));
    QVERIFY2(endMs <= kEndMs, "the check of the spool held up the end");
    const QStringList unread = LogLines(e2e.home, MonitorIds::kStrSpoolUnread);
    QVERIFY2(unread.size() == 1, qPrintable(unread.join(u'\n')));
    qInfo().noquote() << unread.constFirst();

    // The next start finds every reading the first did not store, and stores
    // none twice. (All of it takes the replay some minutes.)
    const auto [storedRows, storedReadings] = EarlierSpool::StoredCounts(e2e.data);
    QCOMPARE(storedRows, storedReadings);
    QVERIFY(host.Start());
    QStringList found;
    const auto foundLines = [&] { return LogLines(e2e.home, MonitorIds::kStrSpoolFound, e2e.data.Describe()); };
    QVERIFY2(QTest::qWaitFor([&] { return !(found = foundLines()).isEmpty(); }, kCheckStartsMs),
             qPrintable(host.ErrorTail()));
    qInfo().noquote() << found.constFirst();
    QCOMPARE(found.size(), 1);
    const qint64 waiting = spooled.realtime + spooled.history - storedRows;
    QVERIFY2(found.constFirst().contains(u" %1 "_s.arg(waiting)), qPrintable(QString::number(waiting)));
    QTest::qWait(kReplayMs);
    QVERIFY2(host.Terminate(kEndWaitMs), qPrintable(host.ErrorTail()));
    const auto [rows, readings] = EarlierSpool::StoredCounts(e2e.data);
    qInfo() << "the next start stored" << rows - storedRows << "of them in" << kReplayMs << "ms";
    QVERIFY(rows > storedRows);
    QCOMPARE(rows, readings);
}

CORVANE_TEST(TestSpoolEnd)
#include "tst_spoolend.moc"
