#include "HostFolder.h"
#include "OutageScenario.h"
#include "PgCluster.h"
#include "ServerRun.h"
#include "ServerProxy.h"
#include "TestRegistry.h"

#include "core/common/ProgramConfig.h"
#include "core/common/ProgramFolder.h"
#include "core/common/ResStrings.h"
#include "core/storage/StorageIds.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kSilenceMs = 60000;
constexpr qint64 kTermAtMs = 40000;    // SIGTERM this far into the silence
constexpr qint64 kEndBoundMs = 10000;
// The program's bound for a server's answer (IntakeWriter::Bounds::answerMs),
// after which the server is given up; and the longest the web copy may then
// go without a new row while the stations keep sending.
constexpr qint64 kAnswerMs = 10000;
constexpr qint64 kWebPauseMs = 3000;
constexpr int kSampleMs = 250;

qint64 WebRows(const QString& home)
{
    QString error;
    return HistoryKeys(WebCopyDb(home), &error).size() + RealtimeKeys(WebCopyDb(home), &error).size();
}

QString ReadLog(const QString& home)
{
    QFile file(ProgramFolder(home).Path(u"Lang/SystemRecord.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// The real program, three simulated stations and a PostgreSQL server of the
// test's own that falls silent for a minute during the download, without
// closing a connection: a proxy between them stops forwarding, or the
// server's backends are stopped. The program gives the server up within its
// bound and says so in its log once, the web copy stores on throughout, and a
// SIGTERM 40 s into the silence ends the program in order within 10 s. With
// the server back and the program started again, every history record and
// every real-time reading the stations handed out is in both databases once.
class TestSilentServer : public QObject
{
    Q_OBJECT

private slots:
    void silenceDuringADownload_data();
    void silenceDuringADownload();
};

void TestSilentServer::silenceDuringADownload_data()
{
    QTest::addColumn<bool>("stopBackends");
    QTest::newRow("the path stops forwarding") << false;
    QTest::newRow("the server's backends stopped") << true;
}

void TestSilentServer::silenceDuringADownload()
{
    QFETCH(bool, stopBackends);
    if (!PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    ServerRun e2e;
    QVERIFY2(e2e.Make(), qPrintable(e2e.error));
    ServerProxy proxy(quint16(e2e.data.port));
    const QString& home = e2e.home;

    OutageScenario run(e2e.scratch.path());
    QVERIFY2(run.StartDownload(home, proxy.Through(e2e.data)), qPrintable(run.Error()));

    QList<int> stopped;
    const auto speak = [&] {
        for (int pid : std::exchange(stopped, {}))
            ::kill(pid, SIGCONT);
        proxy.Stall(false);
    };
    const auto speakAtLast = qScopeGuard(speak);
    if (stopBackends) {
        stopped = e2e.server.Sessions(u"e2e"_s);
        QVERIFY2(!stopped.isEmpty(), qPrintable(e2e.server.Error()));
        for (int pid : std::as_const(stopped))
            ::kill(pid, SIGSTOP);
    } else {
        proxy.Stall(true);
    }
    QElapsedTimer silence;
    silence.start();
    // The web copy's rows while the stations go on: once the server is given
    // up, they grow on without a pause.
    qint64 rows = WebRows(home);
    qint64 grew = 0;
    qint64 firstPause = 0;
    qint64 longestPause = 0;
    while (silence.elapsed() < kTermAtMs - OutageScenario::kQuietMs) {
        QTest::qWait(kSampleMs);
        const qint64 now = silence.elapsed();
        if (const qint64 r = WebRows(home); r != rows) {
            rows = r;
            grew = now;
        }
        if (now <= kAnswerMs + kWebPauseMs)
            firstPause = std::max(firstPause, now - grew);
        else
            longestPause = std::max(longestPause, now - std::max(grew, kAnswerMs + kWebPauseMs));
    }
    qInfo() << "the web copy's longest pause: in the first" << kAnswerMs + kWebPauseMs << "ms of the silence"
            << firstPause << "ms, afterwards" << longestPause << "ms";
    QVERIFY2(longestPause < kWebPauseMs, qPrintable(QString::number(longestPause)));
    qint64 endMs = -1;
    QVERIFY2(run.EndQuietly(&endMs), qPrintable(run.Error()));
    qInfo() << "SIGTERM" << silence.elapsed() / 1000 << "s into the silence: the end took" << endMs << "ms";
    QVERIFY2(endMs < kEndBoundMs, qPrintable(QString::number(endMs)));
    const QString noAnswer = LoadResString(StorageIds::kStrNoAnswer, ProgramConfig(ProgramFolder(home)).LanguageType())
                                 .arg(kAnswerMs / 1000);
    const QString log = ReadLog(home);
    QVERIFY2(log.count(noAnswer) == 1, qPrintable(log));

    QTest::qWait(int(std::max<qint64>(0, kSilenceMs - silence.elapsed())));
    speak();
    QVERIFY2(run.RestartAndDrain(), qPrintable(run.Error()));
    qInfo().noquote() << u"in all: %1"_s.arg(run.Report().Summary());
    QVERIFY2(run.StoredOnce(), qPrintable(run.Error()));
    QVERIFY2(run.StallsWithinBound(), qPrintable(run.Error()));
}

CORVANE_TEST(TestSilentServer)
#include "tst_silentserver.moc"
