/*
 * Checks what ShellFrameState::ReadMainConfig takes from config.ini and which work-mode channel it
 * starts. Every test follows the same order: write settings with ProgramConfig into a fresh
 * TempAppDir, build a MainFrameState hub, build the shell from the hub's status, registry, comms
 * and database parts, then call ReadMainConfig. The results are read from three places: the
 * returned MenuMarks, the hub's status texts, and the host or client thread the shell may start.
 * RecordingMessageBox catches any message box, so a test can assert that none was shown. Session
 * is set for each test and reset in cleanup.
 */
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "TestRegistry.h"
#include "core/common/Session.h"

#include "core/acquisition/workmode/ClientModeThread.h"
#include "core/acquisition/workmode/HostModeThread.h"
#include "core/common/LogFile.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/shell/MainFrameState.h"
#include "core/shell/ClockText.h"
#include "core/shell/ShellFrameState.h"
#include "core/shell/ShellGlobals.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Finds a free local port by listening on port 0 and reading back the port the system chose. The
// probe closes when it goes out of scope, so the port is free afterwards but is not reserved for
// the caller.
quint16 UnusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

// What the main window reads of config.ini and the work-mode channel it starts.
class TestShellFrameState : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readMainConfig_data();
    void readMainConfig();
    void databaseAndXmlKeys();
    void localFallbackIsShownAndLogged_data();
    void localFallbackIsShownAndLogged();
    void hostModeListens();
    void clientModeConnects();
    void clockText();

private:
    TempAppDir* m_app = nullptr;
    RecordingMessageBox* m_boxes = nullptr;
};

void TestShellFrameState::init()
{
    // Each test gets a new folder, so settings written for one data row never reach the next.
    m_app = new TempAppDir;
    QVERIFY(m_app->isValid());
    m_boxes = new RecordingMessageBox;
    // The status and fallback texts compared below are the ones shown under the language this
    // selects.
    Session::Set(Session::WithLanguage(1));
}

void TestShellFrameState::cleanup()
{
    delete m_boxes;
    delete m_app;
    // Resets the session so a later test does not inherit this test's language or permission.
    Session::Set({.language = 0, .userPerm = 0});
}

void TestShellFrameState::readMainConfig_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("perm");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QList<int>>("removed");
    const QString welcome = u"Welcome to the automatic weather station software"_s;
    // Work mode 1 adds the acquisition suffix to the welcome text and removes two command ids.
    // Mode 7 keeps the bare welcome text and removes nothing.
    QTest::newRow("acquisition") << 1 << 0 << welcome + u" -- Data acquisition mode!"_s << QList<int>{32850, 32851};
    QTest::newRow("other mode") << 7 << 0 << welcome << QList<int>{};
    // A nonzero permission changes neither the status text nor the removed commands; it only sets
    // removeManagementMenu, as checked below.
    QTest::newRow("ordinary user") << 1 << 1 << welcome + u" -- Data acquisition mode!"_s << QList<int>{32850, 32851};
}

void TestShellFrameState::readMainConfig()
{
    QFETCH(int, mode);
    QFETCH(int, perm);
    QFETCH(QString, status);
    QFETCH(QList<int>, removed);
    ProgramConfig(m_app->folder()).SetWorkMode(mode);
    Session::Set(Session::WithUserPerm(perm));
    MainFrameState hub(m_app->folder(), m_app->log());
    // The hub is declared before the shell and is destroyed after it, so the parts handed to the
    // shell outlive it.
    ShellFrameState shell(hub.Status(), hub.Registry(), hub.Comms(), hub.DataDb(), m_app->folder(), m_app->log());
    const ShellFrameState::MenuMarks marks = shell.ReadMainConfig();
    QCOMPARE(hub.Status().StatusText(), status);
    QCOMPARE(marks.removedCommands, removed);
    QCOMPARE(marks.removeManagementMenu, perm != 0);
    QCOMPARE(shell.GetWorkMode(), mode);
    // Neither mode 1 nor mode 7 starts a host or a client, and the config is read without any
    // message box.
    QVERIFY(!shell.HostRunning());
    QVERIFY(!shell.ClientRunning());
    QCOMPARE(m_boxes->count(), 0);
}

void TestShellFrameState::databaseAndXmlKeys()
{
    ProgramConfig config(m_app->folder());
    config.SetDbMenuID(32807);
    config.SetDbType(1);
    // The server is stored as "host:port", and the hub's settings are expected to keep only the
    // part before the colon.
    config.SetDbServer(u"db.example:5433"_s);
    config.SetXmlOpenXml(1);
    config.SetXmlDir(u"/srv/data.xml"_s);
    config.SetAutoRun(1);
    MainFrameState hub(m_app->folder(), m_app->log());
    ShellFrameState shell(hub.Status(), hub.Registry(), hub.Comms(), hub.DataDb(), m_app->folder(), m_app->log());
    const ShellFrameState::MenuMarks marks = shell.ReadMainConfig();
    QCOMPARE(marks.checkedDbCommand, 32807);
    QVERIFY(marks.autoRunChecked);
    QCOMPARE(hub.DataDb().DbType(), 1);
    QCOMPARE(hub.DataDb().Settings().host, u"db.example"_s);
    QVERIFY(shell.OpenXml());
    QCOMPARE(shell.XmlDir(), u"/srv/data.xml"_s);
    // The work-mode port and IP are never written in this test, so these are the values used when
    // the keys are absent.
    QCOMPARE(shell.WorkModePort(), 60000);
    QCOMPARE(shell.WorkModeIp(), u"127.0.0.1"_s);
}

void TestShellFrameState::localFallbackIsShownAndLogged_data()
{
    QTest::addColumn<int>("dbType");
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<bool>("shown");
    // The fallback notice appears only when the database type is 0 and the fallback flag is set.
    // With type 1, a leftover flag shows nothing.
    QTest::newRow("the local file stands in for the server") << 0 << true << true;
    QTest::newRow("the local file chosen") << 0 << false << false;
    QTest::newRow("the server chosen again by hand") << 1 << true << false;
}

void TestShellFrameState::localFallbackIsShownAndLogged()
{
    QFETCH(int, dbType);
    QFETCH(bool, fallback);
    QFETCH(bool, shown);
    ProgramConfig config(m_app->folder());
    config.SetDbType(dbType);
    config.SetDbLocalFallback(fallback);
    MainFrameState hub(m_app->folder(), m_app->log());
    // The spy is created before the shell, so it records the change that ReadMainConfig raises.
    QSignalSpy pane(&hub.Status(), &FrameStatus::fallbackStatusChanged);
    ShellFrameState shell(hub.Status(), hub.Registry(), hub.Comms(), hub.DataDb(), m_app->folder(), m_app->log());
    shell.ReadMainConfig();
    QCOMPARE(hub.Status().FallbackStatus(), shown ? u"Readings go to the local file, not the server"_s : QString());
    const QString why = u"Readings are stored in the local database file, not on the database server"_s;
    // The longer detail text, the signal count and the log file all carry the same sentence
    // exactly when the short notice is shown.
    QCOMPARE(hub.Status().FallbackDetail().startsWith(why), shown);
    QCOMPARE(pane.count(), shown ? 1 : 0);
    QFile log(m_app->log().Path());
    QCOMPARE(log.open(QIODevice::ReadOnly) && log.readAll().contains(why.toUtf8()), shown);
    QCOMPARE(m_boxes->count(), 0);
}

void TestShellFrameState::hostModeListens()
{
    const quint16 port = UnusedPort();
    // Work mode 2 starts the host; only command 32850 is removed in this mode.
    ProgramConfig(m_app->folder()).SetWorkMode(2);
    ProgramConfig(m_app->folder()).SetWorkModePort(port);
    MainFrameState hub(m_app->folder(), m_app->log());
    ShellFrameState shell(hub.Status(), hub.Registry(), hub.Comms(), hub.DataDb(), m_app->folder(), m_app->log());
    const ShellFrameState::MenuMarks marks = shell.ReadMainConfig();
    QCOMPARE(marks.removedCommands, QList<int>{32850});
    QVERIFY(shell.HostRunning());
    QCOMPARE(shell.Host()->ListeningPort(), port);
    QCOMPARE(hub.Status().StatusText(), u"Welcome to the automatic weather station software -- Host mode!"_s);
    // The command starts nothing while the host listens.
    shell.OnStartServer();
    // The port is still the same, which shows that OnStartServer did not replace the running
    // listener.
    QCOMPARE(shell.Host()->ListeningPort(), port);

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(client.waitForConnected(3000));
    // The host accepts the connection on its own thread, so the count is polled until it reaches
    // one.
    QTRY_COMPARE(shell.Host()->Clients().size(), 1);

    // A port that is taken leaves the host stopped; the command can try again.
    ProgramConfig(m_app->folder()).SetWorkModePort(port);
    // The first host still holds the port, so the second shell's listen fails during
    // ReadMainConfig.
    MainFrameState hub2(m_app->folder(), m_app->log());
    ShellFrameState second(hub2.Status(), hub2.Registry(), hub2.Comms(), hub2.DataDb(), m_app->folder(), m_app->log());
    second.ReadMainConfig();
    QVERIFY(!second.HostRunning());
    // Stopping the first host frees the port, which is why the retry through OnStartServer
    // succeeds.
    shell.Host()->Stop();
    second.OnStartServer();
    QVERIFY(second.HostRunning());
}

void TestShellFrameState::clientModeConnects()
{
    QTcpServer host;
    QVERIFY(host.listen(QHostAddress::LocalHost, 0));
    // Work mode 3 starts a client that connects to this listener; only command 32851 is removed in
    // this mode.
    ProgramConfig(m_app->folder()).SetWorkMode(3);
    ProgramConfig(m_app->folder()).SetWorkModePort(host.serverPort());
    ProgramConfig(m_app->folder()).SetWorkModeIp(u"127.0.0.1"_s);
    MainFrameState hub(m_app->folder(), m_app->log());
    ShellFrameState shell(hub.Status(), hub.Registry(), hub.Comms(), hub.DataDb(), m_app->folder(), m_app->log());
    const ShellFrameState::MenuMarks marks = shell.ReadMainConfig();
    QCOMPARE(marks.removedCommands, QList<int>{32851});
    QVERIFY(shell.ClientRunning());
    QVERIFY(host.waitForNewConnection(3000));
    // The connected state is set on the client's thread, so the test polls for it.
    QTRY_VERIFY(shell.Client()->IsConnected());
    shell.OnConnectServer();   // already connected: nothing
    // No second connection arrives within 100 ms, which shows that OnConnectServer did not dial
    // again.
    QVERIFY(!host.waitForNewConnection(100));
}

void TestShellFrameState::clockText()
{
    // A default-constructed QLocale copies the current default, so it can be restored afterwards.
    const QLocale previous;
    // With a German default locale, the expected text still uses ISO date order and an English
    // weekday name, so ClockText does not follow the default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QDateTime time(QDate(2024, 5, 6), QTime(14, 3, 9));
    QCOMPARE(ClockText(time), u"2024-05-06 14:03:09 Monday"_s);
    QCOMPARE(ClockText(QDateTime(QDate(2025, 12, 28), QTime(0, 0, 0))), u"2025-12-28 00:00:00 Sunday"_s);
    QLocale::setDefault(previous);
}

CORVANE_TEST(TestShellFrameState)
#include "tst_shellframestate.moc"
