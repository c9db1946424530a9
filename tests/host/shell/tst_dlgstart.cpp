#include "ShellFixture.h"
#include "TestRegistry.h"

#include "ui/GuiMessageBox.h"
#include "core/common/AppDir.h"
#include "core/common/MessageBox.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "host/shell/DlgStart.h"
#include "core/storage/StartupDbTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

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

private:
    ShellFixture* m_fixture = nullptr;
};

void TestDlgStart::init()
{
    g_nLanguage = 1;
    m_fixture = new ShellFixture;
    QVERIFY(m_fixture->isValid());
}

void TestDlgStart::cleanup()
{
    delete m_fixture;
    g_nLanguage = 0;
}

void TestDlgStart::closesWhenTheTestEnds()
{
    std::atomic<bool> release{false};
    QThread* worker = nullptr;
    CDlgStart splash([&] {
        worker = QThread::currentThread();
        while (!release)
            QThread::msleep(5);
        return true;
    });
    QCOMPARE(splash.windowTitle(), u"Weather station"_s);
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    QTimer::singleShot(0, &splash, [&] {
        // Escape does not end the splash while the test runs.
        QTest::keyClick(&splash, Qt::Key_Escape);
        QVERIFY(splash.isVisible());
        QVERIFY(splash.TestRunning());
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
    QVERIFY(QFile::remove(AppPath(u"Data/Access/dat.db"_s)) || !QFile::exists(AppPath(u"Data/Access/dat.db"_s)));
    ProgramConfig().SetDbMenuID(32807);
    GuiMessageBox boxes;   // shows real boxes, over the recording handler of the fixture
    QString shownText;
    bool shownWhileTestRuns = false;
    QThread* tester = nullptr;
    CDlgStart* running = nullptr;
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
        return TestDataDbConnection();
    });
    running = &splash;
    splash.exec();
    watcher.stop();
    // The test ran on a worker and its message reached the GUI thread's event loop.
    QVERIFY(tester && tester != QThread::currentThread());
    QVERIFY(shownWhileTestRuns);
    QVERIFY2(shownText.startsWith(LoadResString(9401).section(u'%', 0, 0)), qPrintable(shownText));
    QVERIFY(shownText.endsWith(u" will use the local default access database"_s));
    QCOMPARE(ProgramConfig().DbMenuID(), 32805);
    QCOMPARE(ProgramConfig().DbType(), 0);
}

CORVANE_TEST(TestDlgStart)
#include "tst_dlgstart.moc"
