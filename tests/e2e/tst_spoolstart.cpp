#include "EarlierSpool.h"
#include "HostFolder.h"
#include "HostProgram.h"
#include "PgCluster.h"
#include "ServerRun.h"
#include "SimProcess.h"
#include "TestRegistry.h"

#include <QDateTime>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStations = 3;
constexpr int kBatches = 60;
constexpr qint64 kSpoolBytes = qint64(50) << 20;
constexpr int kBatchesPerPass = 20;       // history batches after each real-time pass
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
    ServerRun e2e;
    QVERIFY2(e2e.Make(), qPrintable(e2e.error));
    SimProcess sim;
    QVERIFY2(sim.Start(kStations, kBatches, e2e.scratch.filePath(u"stations.txt"_s)), qPrintable(sim.Error()));
    QString error;
    QVERIFY2(SetUpHostFolder(e2e.home, sim.Ports(), e2e.data, &error), qPrintable(error));
    HostProgram host(e2e.home, e2e.scratch.path());

    // Without a spool: the measure.
    qint64 started = Now();
    QVERIFY(host.Start());
    const qint64 emptyStartMs = FirstRequestMs(sim, started);
    QVERIFY2(emptyStartMs >= 0, qPrintable(host.ErrorTail()));
    QVERIFY2(host.Terminate(kDrainMs), qPrintable(host.ErrorTail()));

    QVERIFY2(e2e.server.Stop(), qPrintable(e2e.server.Error()));
    const EarlierSpool spooled = EarlierSpool::Make(e2e.home, e2e.data, kSpoolBytes, kStations, kBatchesPerPass);
    QVERIFY2(e2e.server.Start(), qPrintable(e2e.server.Error()));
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
            << "stored by then:" << EarlierSpool::Stored(e2e.data);
    QVERIFY2(endedByItself, qPrintable(host.ErrorTail()));

    // The rest, at the next start.
    started = Now();
    QVERIFY(host.Start());
    const bool drained = QTest::qWaitFor([&] { return spooled.StoredOnce(e2e.data); }, kDrainMs);
    qInfo() << "the next start stored the rest in" << Now() - started << "ms";
    QVERIFY2(host.Terminate(kDrainMs), qPrintable(host.ErrorTail()));
    QVERIFY2(drained, qPrintable(EarlierSpool::Stored(e2e.data)));
    // Nothing more came in with the end either.
    QVERIFY2(spooled.StoredOnce(e2e.data), qPrintable(EarlierSpool::Stored(e2e.data)));

    const qint64 stall = host.LongestStallMs();
    qInfo() << "longest stall of the program's event loop:" << stall << "ms";
    QVERIFY2(spoolStartMs >= 0 && spoolStartMs <= emptyStartMs + kSlowerStartMs,
             "the spool held up the first station request");
    QVERIFY2(endMs <= kEndMs, "the replay held up the end");
    QVERIFY2(stall >= 0 && stall <= HostProgram::kMaxStallMs, "the program's event loop stalled");
}

CORVANE_TEST(TestSpoolStart)
#include "tst_spoolstart.moc"
