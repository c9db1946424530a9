#include "AsRoot.h"
#include "DiskFullRun.h"
#include "HostFolder.h"
#include "OutageScenario.h"
#include "PgCluster.h"
#include "ServerRun.h"
#include "TestRegistry.h"
#include "TmpfsMount.h"

#include <QFile>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kDiskBytes = 128 << 20;
// Below the free space the spool never takes (64 MiB by default), so that no
// room is ever set aside for history batches; enough for the web copy.
constexpr qint64 kLeftFree = 40 << 20;
constexpr int kOutageMs = 15000;

// Takes all but `leave` bytes of the disk with a file of real blocks.
bool TakeAllBut(const QString& folder, qint64 free, qint64 leave)
{
    QFile filler(folder + u"/filler"_s);
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(1 << 20, 'x');
    for (qint64 left = free - leave; left > 0; left -= block.size()) {
        if (filler.write(block.constData(), std::min<qint64>(left, block.size())) <= 0)
            return false;
    }
    return filler.flush();
}

} // namespace

// The real program with its data on a PostgreSQL server of the test's own and
// its folder on a disk with less free space than the spool leaves to the rest
// of the system: the server stops during the download for 15 s, the program
// is ended by SIGTERM meanwhile, the server comes back and the program starts
// again. The batches the stations handed out when the server went away must
// be stored once all the same, and the program's event loop, which polls the
// stations, is never held up longer than the bound.
class TestSmallFolderOutage : public QObject
{
    Q_OBJECT

private slots:
    void endDuringAnOutageWithLittleRoom();
};

void TestSmallFolderOutage::endDuringAnOutageWithLittleRoom()
{
    if (!PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    CORVANE_AS_ROOT(500000);
    ServerRun e2e;
    QVERIFY2(e2e.Make(), qPrintable(e2e.error));
    TmpfsMount disk;
    QString error;
    QVERIFY2(disk.Mount(kDiskBytes, &error), qPrintable(error));

    OutageScenario run(e2e.scratch.path());
    QVERIFY2(run.StartStations(), qPrintable(run.Error()));
    QVERIFY2(run.UseHost(disk.Path(), e2e.data), qPrintable(run.Error()));
    QVERIFY(TakeAllBut(disk.Path(), disk.BytesFree(), kLeftFree));
    QVERIFY2(run.StartHost(), qPrintable(run.Error()));
    QVERIFY2(run.AwaitDownload(3), qPrintable(run.Error()));

    QVERIFY2(e2e.server.Stop(), qPrintable(e2e.server.Error()));
    QTest::qWait(kOutageMs);
    QVERIFY2(run.EndQuietly(), qPrintable(run.Error()));
    qInfo().noquote() << u"at the end of the first run: %1"_s.arg(run.Report().Summary());
    qInfo() << "standard error of the run through the outage:"
            << run.HostErrors().split(u'\n', Qt::SkipEmptyParts).size() << "lines";

    QVERIFY2(e2e.server.Start(), qPrintable(e2e.server.Error()));
    QVERIFY2(run.RestartAndDrain(), qPrintable(run.Error()));
    qInfo().noquote() << u"in all: %1"_s.arg(run.Report().Summary());

    DiskFullRun::CheckHistoryWhole(run.Count());
    QVERIFY2(run.StallsWithinBound(), qPrintable(run.Error()));
}

CORVANE_TEST(TestSmallFolderOutage)
#include "tst_smallfolderoutage.moc"
