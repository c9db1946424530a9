#include "DiskFullRun.h"

#include "HostFolder.h"
#include "TmpfsMount.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Room, before it is filled, for the data file, its web copy and their
// write-ahead logs (up to some 16 MiB each before a checkpoint), and to spare
// as an ordinary disk would have it.
constexpr qint64 kDiskBytes = 160 << 20;

} // namespace

namespace DiskFullRun {

void EndWithTheDiskFull(int fullMs)
{
    QVERIFY2(QFile::exists(HostProgram::Program()), "the corvane program is not built");
    TmpfsMount disk;
    QString error;
    QVERIFY2(disk.Mount(kDiskBytes, &error), qPrintable(error));
    QTemporaryDir scratch;

    OutageScenario run(scratch.path());
    QVERIFY2(run.StartDownload(disk.Path(), std::nullopt), qPrintable(run.Error()));

    QVERIFY2(disk.Fill(&error), qPrintable(error));
    const SimReport atFull = run.Report();
    QTest::qWait(fullMs);
    QVERIFY2(run.EndQuietly(), qPrintable(run.Error()));
    qInfo().noquote() << u"when the disk filled: %1; at the end: %2"_s.arg(atFull.Summary(), run.Report().Summary());
    // Each station's download paused, told where a full disk cannot keep it
    // from being read (in the program's language: the station's line is it).
    const QStringList told = run.HostErrors().split(u'\n', Qt::SkipEmptyParts);
    qInfo() << "standard error of the run with the disk full:" << told.size() << "lines";
    for (int i = 1; i <= OutageScenario::kStations; ++i) {
        const QString paused = u"corvane.intake: [Station %1] "_s.arg(i);
        QVERIFY2(!told.filter(paused).isEmpty(), qPrintable(told.join(u'\n')));
    }

    QVERIFY(disk.MakeRoom());
    QVERIFY2(run.RestartAndDrain(), qPrintable(run.Error()));
    qInfo().noquote() << u"in all: %1"_s.arg(run.Report().Summary());

    QVERIFY2(disk.BytesFree() > kDiskBytes / 4, "the disk ran full again: too small for the program to work on");
    CheckHistoryWhole(run.Count());
    QVERIFY2(run.StallsWithinBound(), qPrintable(run.Error()));
}

void CheckHistoryWhole(const OutageScenario::Figures& f)
{
    QVERIFY(f.history.handedOut > 0 && f.realtime.handedOut > 0);
    QVERIFY2(f.history.Clean(), qPrintable(f.history.Text()));
    QVERIFY2(f.webHistory.Clean(), qPrintable(f.webHistory.Text()));
    for (const Tally& t : {f.realtime, f.webRealtime})
        QVERIFY2(t.doubled == 0 && t.foreign == 0, qPrintable(t.Text()));
}

} // namespace DiskFullRun
