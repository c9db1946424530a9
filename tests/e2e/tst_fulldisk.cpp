#include "HostFolder.h"
#include "OutageScenario.h"
#include "TestRegistry.h"
#include "TmpfsMount.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Room, before it is filled, for the data file, its web copy and their
// write-ahead logs (up to some 16 MiB each before a checkpoint), and to spare
// as an ordinary disk would have it.
constexpr qint64 kDiskBytes = 160 << 20;
constexpr int kWholeMs = 400000;
// Long enough for a few history ticks and real-time polls on the full disk.
constexpr int kFullMs = 6000;

} // namespace

// The real program on the SQLite default, its program folder on a small file
// system of its own, three simulated stations. The disk fills up while the
// stations' loggers are being downloaded; the program is ended by SIGTERM,
// room is made, and the program starts again and finishes the download. Every
// history record the stations handed out must then be stored once: what could
// be neither stored nor kept had to stay in the station's logger. Real-time
// readings may be lost to a full disk, but none may be stored twice. The
// program's event loop, which polls the stations, is never held up longer
// than the bound.
class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void endWithTheDiskFull();
};

void TestFullDisk::endWithTheDiskFull()
{
    QVERIFY2(QFile::exists(HostProgram::Program()), "the corvane program is not built");
    if (geteuid() != 0) {
        // Only root mounts: in a user namespace this test is root of its own.
        QProcess probe;
        probe.start(u"unshare"_s, {u"--user"_s, u"--map-root-user"_s, u"true"_s});
        if (!probe.waitForFinished() || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            QSKIP("neither root nor allowed to make a user namespace: no file system can be mounted to fill");
        QProcess self;
        self.setProcessChannelMode(QProcess::ForwardedChannels);
        self.start(u"unshare"_s, {u"--user"_s, u"--map-root-user"_s, QCoreApplication::applicationFilePath(),
                                  u"-class"_s, u"TestFullDisk"_s, u"endWithTheDiskFull"_s});
        QVERIFY(self.waitForFinished(kWholeMs));
        QCOMPARE(self.exitStatus(), QProcess::NormalExit);
        QCOMPARE(self.exitCode(), 0);
        return;
    }
    TmpfsMount disk;
    QString error;
    QVERIFY2(disk.Mount(kDiskBytes, &error), qPrintable(error));
    QTemporaryDir scratch;

    OutageScenario run(scratch.path());
    QVERIFY2(run.StartStations(), qPrintable(run.Error()));
    QVERIFY2(SetUpHostFolder(disk.Path(), run.Ports(), std::nullopt, &error), qPrintable(error));
    run.UseHost(disk.Path(), LocalDataDb(disk.Path()));
    QVERIFY2(run.StartHost(), qPrintable(run.Error()));
    QVERIFY2(run.AwaitDownload(3), qPrintable(run.Error()));

    QVERIFY2(disk.Fill(&error), qPrintable(error));
    const SimReport atFull = run.Report();
    QTest::qWait(kFullMs);
    QVERIFY2(run.EndQuietly(), qPrintable(run.Error()));
    qInfo().noquote() << u"when the disk filled: %1; at the end: %2"_s.arg(atFull.Summary(), run.Report().Summary());

    QVERIFY(disk.MakeRoom());
    QVERIFY2(run.RestartAndDrain(), qPrintable(run.Error()));
    qInfo().noquote() << u"in all: %1"_s.arg(run.Report().Summary());

    QVERIFY2(disk.BytesFree() > kDiskBytes / 4, "the disk ran full again: too small for the program to work on");
    const OutageScenario::Figures f = run.Count();
    QVERIFY(f.history.handedOut > 0 && f.realtime.handedOut > 0);
    QVERIFY2(f.history.Clean(), qPrintable(f.history.Text()));
    QVERIFY2(f.webHistory.Clean(), qPrintable(f.webHistory.Text()));
    for (const Tally& t : {f.realtime, f.webRealtime})
        QVERIFY2(t.doubled == 0 && t.foreign == 0, qPrintable(t.Text()));
    QVERIFY2(run.StallsWithinBound(), qPrintable(run.Error()));
}

CORVANE_TEST(TestFullDisk)
#include "tst_fulldisk.moc"
