/*
 * Tests the start splash CDlgStart, which runs a start-up check on a worker thread and closes when
 * that check returns. One case holds the check open with an atomic flag to show the splash stays
 * up and ignores Escape meanwhile. Another lets a real data-database check fail and answers its
 * message box from the GUI thread. A third plants an old-form data file and checks the rewrite and
 * its progress text, and the last feeds a large progress count in both languages. init builds a
 * fresh ShellFixture under language 1; cleanup deletes it and restores language 0.
 */
#include "ShellFixture.h"
#include "TestRegistry.h"
#include "core/common/Session.h"
#include "core/storage/StorageIds.h"

#include "ui/GuiMessageBox.h"
#include "core/common/MessageBox.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "host/shell/DlgStart.h"
#include "core/storage/DbConnection.h"
#include "core/storage/StartupDbTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QSqlQuery>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

// The splash over the start-up database test running on a worker thread.
class TestDlgStart : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void closesWhenTheTestEnds();
    void failureIsShownOnTheGuiThread();
    void oldDataFileIsRewrittenWithItsProgressShown();
    void progressFitsInBothLanguages();

private:
    ShellFixture* m_fixture = nullptr;
};

void TestDlgStart::init()
{
    // Language 1 is set before the fixture is built; the English expectations below, such as the
    // title "Weather station" and the progress texts, rely on it.
    Session::Set(Session::WithLanguage(1));
    m_fixture = new ShellFixture;
    QVERIFY(m_fixture->isValid());
}

void TestDlgStart::cleanup()
{
    delete m_fixture;
    // Restored after the fixture is gone so later tests in the same process do not inherit
    // language 1.
    Session::Set(Session::WithLanguage(0));
}

void TestDlgStart::closesWhenTheTestEnds()
{
    // The check spins until this flag turns true, so the splash stays in its running state for as
    // long as the timer callback needs to probe it.
    std::atomic<bool> release{false};
    QThread* worker = nullptr;
    // This constructor takes the check as a callable returning bool; recording its thread lets the
    // test show it did not run on the GUI thread.
    CDlgStart splash([&] {
        worker = QThread::currentThread();
        while (!release)
            QThread::msleep(5);
        return true;
    });
    QCOMPARE(splash.windowTitle(), u"Weather station"_s);
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    // A zero-delay single shot fires only once exec has started its event loop, so the key press
    // and probes happen while the dialog is modal and the check still loops.
    QTimer::singleShot(0, &splash, [&] {
        // Escape does not end the splash while the test runs.
        QTest::keyClick(&splash, Qt::Key_Escape);
        QVERIFY(splash.isVisible());
        QVERIFY(splash.TestRunning());
        // Releasing the worker lets the check return true, after which exec comes back with the
        // splash hidden and no longer running.
        release = true;
    });
    splash.exec();
    QVERIFY(!splash.isVisible());
    QVERIFY(!splash.TestRunning());
    QVERIFY(worker && worker != QThread::currentThread());
}

void TestDlgStart::failureIsShownOnTheGuiThread()
{
    // The data database the settings name does not exist: the test reports it and
    // switches the settings back to the local file.
    QVERIFY(QFile::remove(m_fixture->app().filePath(u"Data/Access/dat.db"_s))
            || !QFile::exists(m_fixture->app().filePath(u"Data/Access/dat.db"_s)));
    // Moves the stored database choice off 32805, the value the failure path is expected to write
    // back below.
    ProgramConfig(m_fixture->app().folder()).SetDbMenuID(32807);
    GuiMessageBox boxes;   // shows real boxes, over the recording handler of the fixture
    QString shownText;
    bool shownWhileTestRuns = false;
    QThread* tester = nullptr;
    CDlgStart* running = nullptr;
    // Polls every 10 ms for a visible QMessageBox among top-level widgets; clicking Ok is what
    // lets the worker waiting on the answer go on and the splash end.
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible()) {
                shownText = box->text();
                // The worker waits for the answer: the box came from it.
                shownWhileTestRuns = running && running->TestRunning();
                box->button(QMessageBox::Ok)->click();
            }
        }
    });
    watcher.start(10);
    CDlgStart splash([&] {
        tester = QThread::currentThread();
        return TestDataDbConnection(m_fixture->app().folder(), m_fixture->app().log());
    });
    running = &splash;
    splash.exec();
    watcher.stop();
    // The test ran on a worker and its message reached the GUI thread's event loop.
    QVERIFY(tester && tester != QThread::currentThread());
    QVERIFY(shownWhileTestRuns);
    // Only the resource text before its first % placeholder is compared, since the shown text has
    // that placeholder filled in.
    QVERIFY2(shownText.startsWith(LoadResString(StorageIds::kStrDbFileMissing).section(u'%', 0, 0)), qPrintable(shownText));
    QVERIFY(shownText.endsWith(u"\nThe local database file will be used"_s));
    // Fresh ProgramConfig reads show the failure path stored choice 32805 and type 0, not just
    // changed state in memory.
    QCOMPARE(ProgramConfig(m_fixture->app().folder()).DbMenuID(), 32805);
    QCOMPARE(ProgramConfig(m_fixture->app().folder()).DbType(), 0);
}

void TestDlgStart::oldDataFileIsRewrittenWithItsProgressShown()
{
    // A data file of the earlier form, held open as the start keeps it.
    const QString path = m_fixture->app().filePath(u"Data/Access/dat.db"_s);
    // The result is ignored because the file may not exist yet.
    QFile::remove(path);
    {
        auto raw = std::make_unique<DbConnection>();
        QVERIFY(raw->Open(DbConnectionSettings::SqliteFile(path), u"test-old", DbKind::None));
        QString values;
        for (int i = 1; i <= 16; ++i)
            values += u", e"_s + QString::number(i) + u" REAL"_s;
        QVERIFY(raw->Exec(u"CREATE TABLE dHistory (idm INTEGER PRIMARY KEY, idfac INTEGER, \"time\" TEXT"_s + values
                          + u')'));
        // The recursive CTE yields i = 0..1499, so 1500 rows; idfac cycles 3, 2, 1 and time steps
        // one minute per row, so rows are not in station order, and e1 = i.
        QVERIFY(raw->Exec(u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1499) "
                          "INSERT INTO dHistory (idfac, \"time\", e1) SELECT 3 - i % 3, "
                          "strftime('%Y-%m-%d %H:%M:%S', '2024-03-01', '+' || i || ' minutes'), i FROM n"_s));
        // Keep leaves the connection open, so the splash's check meets the file already held open.
        DbConnection::Keep(std::move(raw));
    }
    // This constructor runs the program's own start-up check for the app folder instead of a
    // supplied callable.
    CDlgStart splash(m_fixture->app().folder(), m_fixture->app().log());
    splash.exec();
    // The final text reports 1500 of 1500, formatted with the current locale's digit grouping.
    QCOMPARE(splash.ProgressText(), u"Rewriting the data file in station and time order:\n%1 of %1 rows"_s.arg(
                                        QLocale().toString(1500)));
    QVERIFY(!DataFileRewriteDue(m_fixture->app().folder()));
    QVERIFY(!QFile::exists(path + u".old"_s));
    DbConnection conn;
    QVERIFY(conn.Open(DbConnectionSettings::SqliteFile(path), u"test-new", DbKind::Data));
    QSqlQuery q(conn.Db());
    QVERIFY(q.exec(u"SELECT count(*), sum(e1) FROM dHistory"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), 1500);
    // 0 + 1 + … + 1499 = 1499·1500/2 = 1124250, so every e1 value survived the rewrite.
    QCOMPARE(q.value(1).toLongLong(), 1499LL * 1500 / 2);
}

void TestDlgStart::progressFitsInBothLanguages()
{
    for (int language : {0, 1}) {
        // The scope sets each language for one pass and undoes it at the end of the pass.
        const Session::Scope session(Session::WithLanguage(language));
        CDlgStart splash([] { return true; });
        // A seven-digit count with locale separators is the long case the text must fit.
        splash.ReportProgress(8312345, 8312345);
        // Polled because the progress text may only be set once the event loop runs.
        QTRY_VERIFY(!splash.ProgressText().isEmpty());
        QVERIFY(splash.ProgressText().contains(QLocale().toString(8312345)));
        // Setting CORVANE_SHOTS to a folder saves a picture of each language's splash there; when
        // it is unset, nothing is written.
        const QString out = qEnvironmentVariable("CORVANE_SHOTS");
        if (!out.isEmpty())
            splash.grab().save(out + u"/splash-progress-"_s + QString::number(language) + u".png"_s);
    }
}

CORVANE_TEST(TestDlgStart)
#include "tst_dlgstart.moc"
