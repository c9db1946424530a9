#include "CurrentRows.h"
#include "ShellFixture.h"
#include "TestRegistry.h"
#include "sim/SimStation.h"
#include "sim/StationSimulator.h"
#include "core/common/Session.h"

#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/registry/OperateEqu.h"
#include "core/registry/StationRecord.h"
#include "core/registry/StationRegistry.h"
#include "core/shell/HostIds.h"
#include "core/shell/PasswordHash.h"
#include "core/shell/FolderSetup.h"
#include "core/shell/ShellGlobals.h"
#include "core/shell/SingleInstance.h"
#include "core/storage/DbConnection.h"
#include "core/storage/StartupDbTest.h"
#include "host/monitor/DlgPopAlarmNew.h"
#include "host/shell/CorvaneApp.h"
#include "host/shell/LoginDlg.h"
#include "host/shell/MainFrame.h"
#include "ui/Office2003Button.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <thread>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// What the event loop returns when it had to be ended from outside.
constexpr int kStillRunning = 99;
// The longest an ending may take.
constexpr int kEndLimitMs = 5000;

// Runs the application's event loop until the program ends it, or ends it
// after the limit with kStillRunning.
int RunEventLoop(int limitMs = kEndLimitMs)
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(kStillRunning); });
    guard.start(limitMs);
    return QApplication::exec();
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Bytes that are no database, as a power loss can leave them.
QByteArray Junk()
{
    QByteArray bytes;
    quint32 x = 0x2545F491u;
    for (int i = 0; i < 8192; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes.append(char(x & 0xFF));
    }
    return bytes;
}

} // namespace

// The program's whole start and end, in this process and as the built program:
// every way of closing ends it, whatever windows are open, and the program
// folder is guarded against a second instance and against damaged databases.
class TestCorvaneApp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void automaticLoginBuildsNoDialog();
    void closeCommandEndsWithAPopupShowing();
    void signalEndsWithAModalDialogAndAPopup();
    void signalAtTheLoginWithABoxOnTop();
    void signalWhileTheStartWaitsForALockedFileEndsIt();
    void damagedDatabaseIsNamedAndKept_data();
    void damagedDatabaseIsNamedAndKept();
    void programWithAPopupEndsOnSignalAndStartsAfresh();
    void startFromAnotherSessionIsRefusedAndSaysSo_data();
    void startFromAnotherSessionIsRefusedAndSaysSo();
    void qtDialogsSpeakTheChosenLanguage();

private:
    // The seeded administrator logs in by himself.
    bool AutoLogin();

    ShellFixture* m_fixture = nullptr;
};

void TestCorvaneApp::init()
{
    Session::Set({.language = 1, .userPerm = 0});
    m_fixture = new ShellFixture;
    QVERIFY(m_fixture->isValid());
    ProgramConfig(m_fixture->app().folder()).SetLanguageType(1);
}

void TestCorvaneApp::cleanup()
{
    ReleaseProgramDatabases();
    delete m_fixture;
    Session::Set({.language = 0, .userPerm = 0});
}

bool TestCorvaneApp::AutoLogin()
{
    // The data file a first start makes, so that the start-up test finds it.
    DbConnection data;
    if (!data.Open(DbConnectionSettings::SqliteFile(m_fixture->app().filePath(u"Data/Access/dat.db")), u"fixture", DbKind::Data))
        return false;
    ProgramConfig(m_fixture->app().folder()).SetLoginUser(u"admin"_s);
    return m_fixture->WriteUsers({{u"admin"_s, HashPassword(u"secret"_s), 0, 1, 1, QVariant()}});
}

void TestCorvaneApp::automaticLoginBuildsNoDialog()
{
    QVERIFY(AutoLogin());
    // An ordinary user, so that the permission is seen to come from the row.
    QVERIFY(m_fixture->WriteUsers({{u"admin"_s, HashPassword(u"secret"_s), 1, 1, 1, QVariant()}}));
    // A dialog being built sends itself events (its title, its icon, its
    // children) before it could ever be shown.
    struct LoginSeen : QObject
    {
        bool seen = false;
        bool eventFilter(QObject* watched, QEvent*) override
        {
            seen = seen || qobject_cast<CLoginDlg*>(watched);
            return false;
        }
    } filter;
    qApp->installEventFilter(&filter);
    CCorvaneApp app(m_fixture->app().folder());
    const bool started = app.InitInstance();
    qApp->removeEventFilter(&filter);
    QVERIFY(started);
    // What a window without a title of its own (a progress box) shows.
    QCOMPARE(QCoreApplication::applicationName(), u"Corvane"_s);
    QVERIFY(!filter.seen);
    QCOMPARE(Session::Current().userPerm, 1);
    QVERIFY(app.MainFrame()->isVisible());
}

void TestCorvaneApp::closeCommandEndsWithAPopupShowing()
{
    QVERIFY(AutoLogin());
    CCorvaneApp app(m_fixture->app().folder());
    QVERIFY(app.InitInstance());
    RecordingMessageBox answers(IDOK);
    // An alarm notice keeps itself open: its close box only hides it.
    CDlgPopAlarmNew popup;
    popup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    QTimer::singleShot(0, app.MainFrame(), &QWidget::close);
    const int code = RunEventLoop();
    QCOMPARE(code, 0);
    QCOMPARE(answers.count(), 1);   // the close question, answered OK
    QVERIFY(!app.MainFrame()->isVisible());
    QCOMPARE(app.ExitInstance(code), 0);
}

void TestCorvaneApp::signalEndsWithAModalDialogAndAPopup()
{
    QVERIFY(AutoLogin());
    CCorvaneApp app(m_fixture->app().folder());
    QVERIFY(app.InitInstance());
    CDlgPopAlarmNew popup;
    popup.show();
    bool dialogReturned = false;
    QTimer::singleShot(0, app.MainFrame(), [&] {
        QDialog dialog(app.MainFrame());
        QTimer::singleShot(100, &dialog, [] { ::raise(SIGTERM); });
        dialog.exec();
        dialogReturned = true;
    });
    const int code = RunEventLoop();
    QCOMPARE(code, 0);
    QVERIFY(dialogReturned);
    QVERIFY(app.IsTerminating());
    QVERIFY(!app.MainFrame()->isVisible());
}

void TestCorvaneApp::signalAtTheLoginWithABoxOnTop()
{
    QVERIFY(m_fixture->WriteUsers({{u"admin"_s, HashPassword(u"secret"_s), 0, 0, 0, QVariant()}}));
    ProgramConfig(m_fixture->app().folder()).SetLoginUser(u"admin"_s);
    CCorvaneApp app(m_fixture->app().folder());
    bool boxSeen = false;
    bool stillThere = false;
    QTimer operatorHand;
    operatorHand.setInterval(20);
    connect(&operatorHand, &QTimer::timeout, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* login = qobject_cast<CLoginDlg*>(modal); login && !boxSeen) {
            // OK without the password: "Password error!" over the login.
            QTimer::singleShot(0, login, [login] { login->m_btnOk->click(); });
        } else if (qobject_cast<QMessageBox*>(modal) && !boxSeen) {
            boxSeen = true;
            ::raise(SIGTERM);
        }
    });
    operatorHand.start();
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, [&] {
        // Still at the login: the test ends it by hand.
        stillThere = true;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                dialog->reject();
        }
        guard.start(100);
    });
    guard.start(kEndLimitMs);
    const bool started = app.InitInstance();
    operatorHand.stop();
    guard.stop();
    QVERIFY(boxSeen);
    QVERIFY(!started);
    QVERIFY(!stillThere);
    QCOMPARE(app.StartExitCode(), CCorvaneApp::kExitCancelled);
    // The ending of every loop holds until the next one runs: end it for the tests that follow.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QApplication::exec();
}

// A reader holds the web copy locked across the start, so that the current
// station's copy into it waits out the busy time-out (10 s) and then says so
// in a box. A signal a second into that wait ends the start at once: the wait
// is given up, the frame is closed in order, and the main loop is not entered.
void TestCorvaneApp::signalWhileTheStartWaitsForALockedFileEndsIt()
{
    QVERIFY(AutoLogin());
    QVERIFY(m_fixture->WriteStations(ShellFixture::Stations()));
    QVERIFY(PrepareProgramFolder(m_fixture->app().folder()));
    DbConnection reader;
    QVERIFY(reader.Open(DbConnectionSettings::SqliteFile(m_fixture->app().filePath(u"Web/data/dat.db")),
                        u"test-lock", DbKind::WebData));
    QVERIFY(reader.Begin() && reader.Exec(u"DELETE FROM equ WHERE FacIndex = -1"_s));
    CCorvaneApp app(m_fixture->app().folder());
    QElapsedTimer start;
    start.start();
    // From another thread: this one waits for the file meanwhile.
    std::thread signaller([] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ::kill(::getpid(), SIGTERM);
    });
    const bool started = app.InitInstance();
    const qint64 took = start.elapsed();
    signaller.join();
    QVERIFY(!started);
    QVERIFY(app.IsTerminating());
    QVERIFY2(took < 2500, qPrintable(QString::number(took)));
    QVERIFY(!app.MainFrame()->isVisible());
    reader.Rollback();
    QCOMPARE(app.ExitInstance(app.StartExitCode()), CCorvaneApp::kExitCancelled);
    // The ending of every loop holds until the next one runs: end it for the tests that follow.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QApplication::exec();
}

void TestCorvaneApp::damagedDatabaseIsNamedAndKept_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("data") << u"Data/Access/dat.db"_s;
    QTest::newRow("users") << u"Data/Log/user.db"_s;
}

void TestCorvaneApp::damagedDatabaseIsNamedAndKept()
{
    QFETCH(QString, file);
    const QString path = m_fixture->app().filePath(file);
    const QByteArray junk = Junk();
    {
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(damaged.write(junk), junk.size());
    }
    QVERIFY(IsUnreadableDatabase(path));
    QVERIFY(!IsUnreadableDatabase(m_fixture->app().filePath(u"Data/Access/ele.db")));

    // No: the program ends and the file stays exactly as it was.
    RecordingMessageBox& boxes = m_fixture->boxes();
    boxes.setAnswer(IDNO);
    QVERIFY(!CCorvaneApp::PrepareFolder(m_fixture->app().folder()));
    ReleaseProgramDatabases();
    QCOMPARE(boxes.count(), 1);
    const QString text = boxes.last().text;
    QVERIFY2(text.contains(path), qPrintable(text));
    QVERIFY2(text.contains(u"not a readable database"_s), qPrintable(text));
    QVERIFY2(text.contains(u"restore from a backup"_s), qPrintable(text));
    QVERIFY2(!text.contains(u"permissions"_s), qPrintable(text));
    QCOMPARE(boxes.last().type & 0xF, unsigned(MB_YESNO));
    QCOMPARE(FileBytes(path), junk);
    const QDir folder = QFileInfo(path).dir();
    const QString pattern = QFileInfo(path).fileName() + u".damaged-*"_s;
    QVERIFY(folder.entryList({pattern}, QDir::Files).isEmpty());

    // Yes: the file is kept aside, whole, and the program starts on a new one.
    boxes.setAnswer(IDYES);
    QVERIFY(CCorvaneApp::PrepareFolder(m_fixture->app().folder()));
    ReleaseProgramDatabases();
    QCOMPARE(boxes.count(), 2);
    const QStringList aside = folder.entryList({pattern}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QVERIFY2(boxes.last().text.contains(folder.filePath(aside.first())), qPrintable(boxes.last().text));
    QCOMPARE(FileBytes(folder.filePath(aside.first())), junk);
    QVERIFY(QFile::exists(path));
    QVERIFY(!IsUnreadableDatabase(path));
    if (file.endsWith(u"user.db"_s)) {
        // A new user database gets its first user, as on a first start.
        const QStringList users = m_fixture->UserRows();
        QCOMPARE(users.size(), 1);
        QVERIFY(users.first().startsWith(u"admin|"_s));
    }
}

void TestCorvaneApp::programWithAPopupEndsOnSignalAndStartsAfresh()
{
    if (!QFile::exists(CorvaneProgram()))
        QSKIP("the corvane program is not built");
    QVERIFY(AutoLogin());
    StationSimulator sim;
    SimStation* unit = sim.AddStation(2, 1);
    unit->SetWords({415, 873});
    const quint16 port = sim.ListenTcp(0, {unit});
    QVERIFY(port);
    {
        // A unit the program dials, polled every second, whose first channel
        // (41.5) lies above its alarm limit (30).
        CStationRecord record;
        record.FacName = u"Hill"_s;
        record.FacType = 2;
        record.FacAddress = 1;
        record.FacComm = 2;
        record.NetRIP = u"127.0.0.1"_s;
        record.NetRPort = port;
        record.ResCmd = CStationRecord::DefaultResCmd();
        record.TimeOut = 1;
        int codes[16];
        std::fill(std::begin(codes), std::end(codes), 100);
        codes[0] = 101;
        codes[1] = 102;
        record.SetChannelElements(codes);
        CAlarmConfig alarms[16];
        alarms[0].configured = true;
        alarms[0].enabled = true;
        alarms[0].lower = -10;
        alarms[0].upper = 30;
        record.SetAlarmConfigs(alarms);
        record.SetCurTimedDownload(1);
        record.SetCurDownloadCycle(1);
        COperateEqu list(m_fixture->app().folder());
        QVERIFY(list.OpenDb(StationRegistry::StationDbSettings(m_fixture->app().folder())));
        QVERIFY(list.Add(record, true));
    }
    const DbConnectionSettings data = DbConnectionSettings::SqliteFile(m_fixture->app().filePath(u"Data/Access/dat.db"));
    QSignalSpy requests(&sim, &StationSimulator::requestReceived);
    QTemporaryDir runtime;

    QProcess corvane;
    QVERIFY(StartCorvane(corvane, runtime.path(), m_fixture->app().path()));
    QTRY_VERIFY_WITH_TIMEOUT(CurrentRows(data).size() >= 1 && CurrentRows(data).first().startsWith(u"1|"_s), 30000);
    // The alarm check follows the stored record; let the notice come up.
    QTest::qWait(1500);
    QCOMPARE(corvane.state(), QProcess::Running);
    corvane.terminate();
    QVERIFY2(corvane.waitForFinished(kEndLimitMs), "still running 5 s after SIGTERM");
    QCOMPARE(corvane.exitStatus(), QProcess::NormalExit);
    QCOMPARE(corvane.exitCode(), 0);

    // The next start is a start of its own: it polls the unit again.
    requests.clear();
    QProcess again;
    QVERIFY(StartCorvane(again, runtime.path(), m_fixture->app().path()));
    QTRY_VERIFY_WITH_TIMEOUT(requests.count() >= 2, 30000);
    QCOMPARE(again.state(), QProcess::Running);
    again.terminate();
    QVERIFY2(again.waitForFinished(kEndLimitMs), "still running 5 s after SIGTERM");
    QCOMPARE(again.exitStatus(), QProcess::NormalExit);
    QCOMPARE(again.exitCode(), 0);
}

void TestCorvaneApp::startFromAnotherSessionIsRefusedAndSaysSo_data()
{
    QTest::addColumn<QString>("platform");   // QT_QPA_PLATFORM; "xcb" on an X server of the test's own
    QTest::addColumn<bool>("onScreen");
    // Without a display nobody could click the message away: standard error only.
    QTest::newRow("offscreen") << u"offscreen"_s << false;
    QTest::newRow("minimal") << u"minimal:enable_fonts"_s << false;
    QTest::newRow("cron or a service: no display at all") << QString() << false;
    QTest::newRow("an X display") << u"xcb"_s << true;
}

void TestCorvaneApp::startFromAnotherSessionIsRefusedAndSaysSo()
{
    QFETCH(QString, platform);
    QFETCH(bool, onScreen);
    if (!QFile::exists(CorvaneProgram()))
        QSKIP("the corvane program is not built");
    QProcess xServer;
    QHash<QString, QString> display{{u"QT_QPA_PLATFORM"_s, platform}};
    if (onScreen) {
        // A display of its own: the number the server chose comes on its standard output.
        xServer.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"800x600x24"_s, u"-nolisten"_s, u"tcp"_s});
        if (!xServer.waitForStarted())
            QSKIP("no Xvfb to show the message on");
        QTRY_VERIFY_WITH_TIMEOUT(xServer.canReadLine(), 10000);
        display.insert(u"DISPLAY"_s, u':' + QString::fromLatin1(xServer.readLine().trimmed()));
    }
    QTemporaryDir home;
    QTemporaryDir cronRuntime;
    // The first instance, started from the desktop, still at its login.
    SingleInstance first(home.path());
    QVERIFY(first.Acquire());

    QProcess second;
    QVERIFY(StartCorvane(second, cronRuntime.path(), home.path(), display));
    if (onScreen) {
        // The message waits for the operator; a signal ends it too.
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += second.readAllStandardError()).contains(QFile::encodeName(home.path())),
                                 15000);
        QTest::qWait(300);
        QCOMPARE(second.state(), QProcess::Running);
        second.terminate();
    }
    QVERIFY2(second.state() == QProcess::NotRunning || second.waitForFinished(kEndLimitMs),
             "still waiting 5 s after a refused start");
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), CCorvaneApp::kExitAlreadyRunning);
    if (!onScreen) {
        const QString said = QString::fromUtf8(second.readAllStandardError());
        // In the language of the refused folder (none: Chinese).
        QVERIFY2(said.contains(home.path()) && said.contains(u"Corvane 已在此程序文件夹上运行"_s), qPrintable(said));
    }
    // It filled nothing of the folder it was refused.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(first.LockPath()).fileName()});
    if (onScreen) {
        xServer.terminate();
        xServer.waitForFinished();
    }
}

void TestCorvaneApp::qtDialogsSpeakTheChosenLanguage()
{
    // The texts Qt's own dialogs and buttons take, whatever the system's language.
    CCorvaneApp::ApplyLanguage(0);
    const QString chineseCancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    const QString chineseLookIn = QCoreApplication::translate("QFileDialog", "Look in:");
    const QLocale chineseLocale;
    CCorvaneApp::ApplyLanguage(1);
    QCOMPARE(chineseCancel, u"取消"_s);
    QVERIFY2(chineseLookIn != u"Look in:"_s, qPrintable(chineseLookIn));
    // The display controls read the language from the default locale, which follows too.
    QCOMPARE(chineseLocale.language(), QLocale::Chinese);
    QCOMPARE(QLocale().language(), QLocale::English);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Cancel"_s);
}

CORVANE_TEST(TestCorvaneApp)
#include "tst_corvaneapp.moc"
