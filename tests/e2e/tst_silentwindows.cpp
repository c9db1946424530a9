#include "OnDesktop.h"
#include "OutageScenario.h"
#include "PgCluster.h"
#include "ServerRun.h"
#include "ServerProxy.h"
#include "TestRegistry.h"

#include "core/common/ProgramConfig.h"
#include "core/common/ProgramFolder.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The program's bound for a server's answer, of its windows' work as of the
// intake's writer.
constexpr qint64 kAnswerMs = 10000;
constexpr qint64 kIntoSilenceMs = 10000;
constexpr qint64 kEndBoundMs = 10000;
constexpr int kSampleMs = 250;

// A virtual X server with a window manager, on which the program shows its
// windows as on an operator's screen, and keys typed into them as the
// operator types them.
class Desktop
{
public:
    // False with `error` when it cannot start (or a program is missing).
    bool Start(QString* error) { return m_desktop.Start(QSize(1280, 900), QDeadlineTimer(20000), error); }

    QString Display() const { return m_desktop.Display(); }

    // xdotool on this desktop; its output.
    QString Tool(const QStringList& args) const
    {
        QProcess tool;
        tool.setProcessEnvironment(m_desktop.Environment());
        tool.start(u"xdotool"_s, args);
        // A window that went meanwhile can keep it waiting (--sync).
        if (!tool.waitForFinished(3000)) {
            tool.kill();
            tool.waitForFinished(1000);
        }
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    // The window of that title (a regular expression), once it is there; 0
    // when it did not come within `ms`.
    qulonglong AwaitWindow(const QString& title, int ms) const
    {
        qulonglong id = 0;
        const bool came = QTest::qWaitFor([&] {
            id = Tool({u"search"_s, u"--onlyvisible"_s, u"--name"_s, title}).section(u'\n', 0, 0).toULongLong();
            return id != 0;
        }, ms);
        return came ? id : 0;
    }

    // Keys typed into that window, after it was raised and given the focus.
    void Keys(qulonglong window, const QStringList& keys) const
    {
        const QString id = QString::number(window);
        Tool({u"windowactivate"_s, u"--sync"_s, id});
        for (const QString& key : keys) {
            Tool({u"key"_s, u"--window"_s, id, key});
            QTest::qWait(300);
        }
    }

    // The window of that title, opened from the menu of `frame` by the keys:
    // typed again (a menu left open closed first) when the window does not
    // come, as an operator does when a key went astray.
    qulonglong Open(qulonglong frame, const QStringList& keys, const QString& title) const
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            Keys(frame, keys);
            if (const qulonglong window = AwaitWindow(title, 4000))
                return window;
            Keys(frame, {u"Escape"_s, u"Escape"_s});
        }
        return 0;
    }

    // Whether a window of that title is shown.
    bool Shows(const QString& title) const
    {
        return !Tool({u"search"_s, u"--onlyvisible"_s, u"--name"_s, title}).isEmpty();
    }

    // Closes the window of that title with Escape, as the operator does;
    // whether it went within `ms`.
    bool Close(const QString& title, int ms) const
    {
        return QTest::qWaitFor([&] {
            const qulonglong window = Tool({u"search"_s, u"--onlyvisible"_s, u"--name"_s, title}).section(u'\n', 0, 0).toULongLong();
            if (window == 0)
                return true;
            Keys(window, {u"Escape"_s});
            return !Shows(title);
        }, ms);
    }

private:
    VirtualDesktop m_desktop;
};

// Real-time replies and history batches the stations handed out so far.
int HandedOut(const OutageScenario& run)
{
    int n = 0;
    for (const SimReport::Station& station : run.Report().stations)
        n += int(station.replies.size() + station.batches.size());
    return n;
}

// How long the stations went without being polled, the longest, while
// waiting `ms`; sampled as the simulator reports.
qint64 LongestUnpolled(const OutageScenario& run, qint64 ms, const std::function<bool()>& until = {})
{
    QElapsedTimer t;
    t.start();
    int last = HandedOut(run);
    qint64 since = 0;
    qint64 longest = 0;
    while (t.elapsed() < ms && !(until && until())) {
        QTest::qWait(kSampleMs);
        const int now = HandedOut(run);
        if (now != last) {
            last = now;
            since = t.elapsed();
        }
        longest = std::max(longest, t.elapsed() - since);
    }
    return longest;
}

} // namespace

// The real program on a desktop of its own, three simulated stations and a
// PostgreSQL server whose path falls silent (a proxy that passes nothing) as
// the operator uses the data query and the statistics windows: the program's
// event loop is never held up for a second, the stations are polled
// throughout, the query window says within the bound that the server gave no
// answer, closing the statistics window 10 s into the silence does not wait
// for its worker, and SIGTERM 10 s into a silence with a statistics run
// waiting ends the program within 10 s.
class TestSilentWindows : public QObject
{
    Q_OBJECT

private slots:
    void queryAndStatisticsOnASilentServer();
};

void TestSilentWindows::queryAndStatisticsOnASilentServer()
{
    if (!PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    Desktop desktop;
    QString why;
    if (!desktop.Start(&why))
        QSKIP(qPrintable(why));
    ServerRun e2e;
    QVERIFY2(e2e.Make(), qPrintable(e2e.error));
    ServerProxy proxy(quint16(e2e.data.port));
    const auto speak = qScopeGuard([&] { proxy.Stall(false); });
    OutageScenario run(e2e.scratch.path());
    QVERIFY2(run.StartStations(), qPrintable(run.Error()));
    QVERIFY2(run.UseHost(e2e.home, proxy.Through(e2e.data)), qPrintable(run.Error()));
    QVERIFY(ProgramConfig(ProgramFolder(e2e.home)).SetLanguageType(1));
    run.Host()->SetDisplay(desktop.Display());
    QVERIFY2(run.StartHost() && run.AwaitDownload(3), qPrintable(run.Error()));
    const qulonglong frame = desktop.AwaitWindow(u"^Corvane$|^\\[VOX\\]"_s, 20000);
    QVERIFY(frame != 0);

    // The data query: the path falls silent and the operator asks.
    const qulonglong query = desktop.Open(frame, {u"alt+q"_s, u"Return"_s}, u"^Data query$"_s);
    QVERIFY(query != 0);
    proxy.Stall(true);
    QElapsedTimer silence;
    silence.start();
    desktop.Keys(query, {u"Return"_s});
    bool told = false;
    const qint64 unpolledDuringQuery = LongestUnpolled(run, kAnswerMs + 5000, [&] {
        return told = desktop.Shows(u"^Prompt$"_s);
    });
    const qint64 toldMs = silence.elapsed();
    qInfo() << "the query window told that the server gave no answer after" << toldMs
            << "ms; longest the stations went unpolled meanwhile:" << unpolledDuringQuery << "ms";
    QVERIFY2(told, "the query window told nothing within the bound");
    QVERIFY2(toldMs < kAnswerMs + 2000, qPrintable(QString::number(toldMs)));
    QVERIFY2(unpolledDuringQuery < 2000, qPrintable(QString::number(unpolledDuringQuery)));
    QVERIFY(desktop.Close(u"^Prompt$"_s, 5000));
    QVERIFY(desktop.Close(u"^Data query$"_s, 5000));
    proxy.Stall(false);
    QTest::qWait(3000);

    // Statistics: closed 10 s into the silence while the worker waits.
    const QStringList statisticsKeys{u"alt+q"_s, u"Down"_s, u"Right"_s, u"Return"_s};
    qulonglong statistics = desktop.Open(frame, statisticsKeys, u"^Data statistics$"_s);
    QVERIFY(statistics != 0);
    proxy.Stall(true);
    silence.restart();
    desktop.Keys(statistics, {u"Return"_s});
    const qint64 unpolledDuringStatistics = LongestUnpolled(run, kIntoSilenceMs - silence.elapsed());
    const qint64 closing = silence.elapsed();
    // (Whether the program's event loop waited for it, its stall figure at
    // the end says.)
    const bool closed = desktop.Close(u"^Data statistics$"_s, 5000);
    qInfo() << "the statistics window closed" << closing << "ms into the silence; the stations went unpolled"
            << unpolledDuringStatistics << "ms at the longest";
    QVERIFY(closed);
    // A box that told the silence just then goes too.
    QVERIFY(desktop.Close(u"^Prompt$"_s, 5000));
    QVERIFY2(unpolledDuringStatistics < 2000, qPrintable(QString::number(unpolledDuringStatistics)));
    proxy.Stall(false);
    QTest::qWait(3000);

    // SIGTERM 10 s into a silence with a statistics run waiting for the server.
    statistics = desktop.Open(frame, statisticsKeys, u"^Data statistics$"_s);
    QVERIFY(statistics != 0);
    proxy.Stall(true);
    silence.restart();
    desktop.Keys(statistics, {u"Return"_s});
    // The stations are held quiet for a moment before the signal.
    QTest::qWait(int(std::max<qint64>(0, kIntoSilenceMs - OutageScenario::kQuietMs - silence.elapsed())));
    qint64 endMs = -1;
    QVERIFY2(run.EndQuietly(&endMs), qPrintable(run.Error()));
    qInfo() << "SIGTERM" << (silence.elapsed() - endMs) / 1000.0 << "s into the silence: the end took" << endMs << "ms";
    QVERIFY2(endMs < kEndBoundMs, qPrintable(QString::number(endMs)));
    QVERIFY2(run.StallsWithinBound(), qPrintable(run.Error()));
}

CORVANE_TEST(TestSilentWindows)
#include "tst_silentwindows.moc"
