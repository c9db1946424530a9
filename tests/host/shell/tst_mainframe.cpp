#include "ProgramsOnPath.h"
#include "ReadOnlyFile.h"
#include "ShellFixture.h"
#include "TestRegistry.h"
#include "core/common/Session.h"
#include "core/registry/RegistryIds.h"
#include "core/acquisition/AcquisitionIds.h"
#include "core/monitor/MonitorIds.h"
#include "core/storage/StorageIds.h"

#include "ui/MySplitterWnd.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/registry/FrameStatus.h"
#include "core/registry/StationRecord.h"
#include "core/shell/MainFrameState.h"
#include "host/shell/CorvaneApp.h"
#include "host/shell/DevTabView.h"
#include "host/shell/DevTreeView.h"
#include "host/shell/MainFrame.h"
#include "core/shell/HostIds.h"
#include "core/shell/ShellGlobals.h"
#include "core/shell/SingleInstance.h"
#include "host/shell/StationPage.h"
#include "host/shell/ViewerSign.h"
#include "core/shell/TerminationSignals.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QSet>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QSystemTrayIcon>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// A page that records what the tab view relays to it.
class RecordingPage : public QWidget, public StationPage
{
public:
    QList<QPair<QString, int>> changes;
    QSize layout;
    void OnStationChanged(const CStationRecord& record, int code) override { changes.append({record.FacName, code}); }
    void LayoutControls(int cx, int cy) override { layout = QSize(cx, cy); }
};

// Runs the start-up messages the way the application object does.
void StartUp(CMainFrame& frame)
{
    frame.resize(1000, 640);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.OnResizeTabView();
    frame.OnStationChanged(frame.State().Status().CurStation(), STATION_MODIFY);
    frame.OnStartAllComm();
}

// The tree's pop-up of a right click on the label of a station item.
QMenu* PopupOnStation(CDevTreeView* tree, const QModelIndex& station)
{
    const QRect rect = tree->visualRect(station);
    return tree->CreatePopup(rect.topLeft() + QPoint(3, rect.height() / 2));
}

// Whether the busy cursor was on when each message box showed.
class CursorAtBox : public MessageBoxHandler
{
public:
    CursorAtBox() : m_previous(SetMessageBoxHandler(this)) {}
    ~CursorAtBox() override { SetMessageBoxHandler(m_previous); }
    int Show(const QString&, const QString&, unsigned) override
    {
        busy.append(QGuiApplication::overrideCursor() != nullptr);
        return IDOK;
    }
    void Post(const QString& text, const QString& caption, unsigned type) override { Show(text, caption, type); }

    QList<bool> busy;

private:
    MessageBoxHandler* m_previous;
};

QStringList TopLevelTitles(CMainFrame& frame)
{
    QStringList titles;
    for (QAction* action : frame.menuBar()->actions())
        titles << action->text();
    return titles;
}
} // namespace

// The main window over a fixture station database: start-up, the tree, the
// menus, closing, the tray and the second instance.
class TestMainFrame : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsWithTheStationsGrouped();
    void selectingAStationMakesItCurrent();
    void ordinaryUserHasNoManagementMenu();
    void menuCommandsAreEnabled();
    void helpMenuOpensTheGuideInBothLanguages();
    void helpShowsThatItsViewerStarts();
    void viewerSignEndsAtItsBound();
    void deleteDeviceRemovesTheCurrentStation();
    void closeAsksFirst();
    void languageSwitchTakesEffectAtTheNextStart();
    void clientModeKeepsOnlyTheRealtimePage();
    void emptyStationList();
    void trayMenuAndBalloons();
    void trayCommandsInTheWindowMenuWithoutATray();
    void secondInstanceRaisesTheFirst();
    void deletingTheCurrentStationMovesTitleAndStatus();
    void failingStoreKeepsItsOwnPane();
    void localFileStandingInForTheServerIsShown();
    void statusTextsWholeBesideTheNotes_data();
    void statusTextsWholeBesideTheNotes();
    void emptyBalloonTextShowsNothing();
    void terminationSignalClosesWithoutQuestion();
    void signalEndsTheProgramAtTheLogin();
    void unwritableFolderIsNamedOnce();

private:
    ShellFixture* m_fixture = nullptr;
};

void TestMainFrame::init()
{
    Session::Set({.language = 1, .userPerm = 0});
    m_fixture = new ShellFixture;
    QVERIFY(m_fixture->isValid());
}

void TestMainFrame::cleanup()
{
    delete m_fixture;
    Session::Set({.language = 0, .userPerm = 0});
}

void TestMainFrame::startsWithTheStationsGrouped()
{
    QVERIFY(m_fixture->WriteStations(ShellFixture::Stations()));
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    QCOMPARE(frame.windowTitle(), u"Corvane"_s);
    QCOMPARE(frame.minimumSize(), QSize(600, 400));
    QCOMPARE(frame.StatusPaneText(1), u"yyyy-MM-dd HH:mm:ss"_s);
    StartUp(frame);

    CDevTreeView* tree = frame.Tree();
    QCOMPARE(tree->model()->rowCount(), 2);
    QCOMPARE(TreeIndex(tree, {0}).data().toString(), u"Hills"_s);
    QCOMPARE(TreeIndex(tree, {0, 0}).data().toString(), u"North Ridge"_s);
    QCOMPARE(TreeIndex(tree, {0, 1}).data().toString(), u"Summit"_s);
    QCOMPARE(TreeIndex(tree, {1}).data().toString(), u"Coast"_s);
    QCOMPARE(TreeIndex(tree, {1, 1}).data().toString(), u"Lighthouse"_s);
    QCOMPARE(tree->model()->rowCount(TreeIndex(tree, {1, 0})), 7);
    QCOMPARE(TreeIndex(tree, {1, 0, 1}).data().toString(), u"Communication mode: Serial port"_s);

    // The first station is current after the start-up messages.
    QCOMPARE(frame.State().Status().CurStation().FacName, u"North Ridge"_s);
    QCOMPARE(frame.windowTitle(), u"[VOX]-North Ridge"_s);
    QCOMPARE(frame.StatusPaneText(0),
             u"Welcome to the automatic weather station software -- Data acquisition mode!"_s);
    // The tree takes a quarter of the width and the bar does not move.
    QVERIFY(!frame.Splitter()->IsMovable());
    QVERIFY(qAbs(tree->width() - frame.Splitter()->width() / 4) <= 4);
    QCOMPARE(frame.TabView()->count(), 3);
    QCOMPARE(frame.TabView()->tabText(2), u"Parameter configuration"_s);
    // The program opens on the real-time page.
    QCOMPARE(frame.TabView()->currentIndex(), 0);
    frame.OnTimer();
    QVERIFY(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [A-Z][a-z]+day$"_s)
                .match(frame.StatusPaneText(1))
                .hasMatch());
    QCOMPARE(m_fixture->boxes().count(), 0);
}

void TestMainFrame::selectingAStationMakesItCurrent()
{
    QVERIFY(m_fixture->WriteStations(ShellFixture::Stations()));
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    auto* page = new RecordingPage;
    frame.TabView()->SetPage(0, page);
    StartUp(frame);
    QCOMPARE(page->changes.first(), (QPair<QString, int>{u"North Ridge"_s, STATION_SELECT}));
    QVERIFY(page->layout.width() > 0);
    page->changes.clear();

    CDevTreeView* tree = frame.Tree();
    // A status line of the fourth station selects that station.
    tree->setCurrentIndex(TreeIndex(tree, {1, 1, 3}));
    QCOMPARE(frame.State().Status().CurStation().FacIndex, 4);
    QCOMPARE(frame.windowTitle(), u"[VOX]-Lighthouse"_s);
    QCOMPARE(page->changes, (QList<QPair<QString, int>>{{u"Lighthouse"_s, STATION_SELECT}}));
    // A group keeps the current station.
    tree->setCurrentIndex(TreeIndex(tree, {0}));
    QCOMPARE(frame.State().Status().CurStation().FacIndex, 4);
    QCOMPARE(page->changes.size(), 1);
    // A modification relays to the tab view, then the tree shows the new name.
    CStationRecord changed = frame.State().Status().CurStation();
    changed.FacName = u"Beacon"_s;
    frame.OnStationChanged(changed, STATION_MODIFY);
    QCOMPARE(page->changes.last(), (QPair<QString, int>{u"Beacon"_s, STATION_MODIFY}));
    QCOMPARE(TreeIndex(tree, {1, 1}).data().toString(), u"Beacon"_s);
    // The title follows the rename at once.
    QCOMPARE(frame.windowTitle(), u"[VOX]-Beacon"_s);
}

void TestMainFrame::ordinaryUserHasNoManagementMenu()
{
    QVERIFY(m_fixture->WriteStations(ShellFixture::Stations()));
    {
        CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
        QCOMPARE(TopLevelTitles(frame).first(), u"Management(&M)"_s);
        QVERIFY(frame.Command(32776));
    }
    Session::Set(Session::WithUserPerm(1));
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    QCOMPARE(TopLevelTitles(frame),
             (QStringList{u"Data(&Q)"_s, u"Window(&G)"_s, u"Tool(&T)"_s, u"Help(&H)"_s}));
    QVERIFY(!frame.Command(32772));
    QVERIFY(!frame.Command(32776));
    QVERIFY(!frame.Command(32867));
    QVERIFY(frame.Command(57664));
    // The tree's pop-up on a TCP station leaves an ordinary user the two channel commands.
    StartUp(frame);
    CDevTreeView* tree = frame.Tree();
    QMenu* popup = PopupOnStation(tree, TreeIndex(tree, {0, 0}));
    QVERIFY(popup);
    QCOMPARE(popup->actions().size(), 2);
    QCOMPARE(popup->actions().at(0)->data().toInt(), 32779);
    delete popup;
    // Empty space shows no pop-up at all; beside a label neither.
    QVERIFY(!tree->CreatePopup(QPoint(5, tree->viewport()->height() - 3)));
    const QRect rect = tree->visualRect(TreeIndex(tree, {0, 0}));
    QVERIFY(!tree->CreatePopup(QPoint(tree->viewport()->width() - 4, rect.center().y())));
}

void TestMainFrame::menuCommandsAreEnabled()
{
    ProgramConfig(m_fixture->app().folder()).SetDbMenuID(32805);
    ProgramConfig(m_fixture->app().folder()).SetAutoRun(1);
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    for (const int id : {32772, 32774, 32776, 32799, 32801, 32854, 32856, 32867, 57664, 32823, 32805, 32848, 32809, 32813, 32781, 32844, 32807, 32825,
                         32821, 32817, 32819})
        QVERIFY2(frame.Command(id)->isEnabled(), qPrintable(QString::number(id)));
    // Mode 1 offers neither work-mode command; the database and autorun marks are read.
    QVERIFY(!frame.Command(32850));
    QVERIFY(!frame.Command(32851));
    QVERIFY(frame.Command(32805)->isChecked());
    QVERIFY(!frame.Command(32807)->isChecked());
    QVERIFY(frame.Command(32823)->isChecked());
}

void TestMainFrame::helpMenuOpensTheGuideInBothLanguages()
{
    // No xdg-open on the PATH: choosing the guide names its file.
    const ProgramsOnPath noPrograms;
    for (const int language : {0, 1}) {
        Session::Set({.language = language, .userPerm = 1});
        CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
        QAction* guide = frame.Command(32827);
        QVERIFY(guide);
        QCOMPARE(guide->text(), language == 0 ? u"帮助"_s : u"User guide"_s);
        QVERIFY(guide->isEnabled());
        QCOMPARE(guide->parent(), frame.Command(57664)->parent());
        RecordingMessageBox boxes;
        guide->trigger();
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().text.contains(m_fixture->app().filePath(language == 0 ? u"Help/guide_zh.html" : u"Help/guide_en.html")),
                 qPrintable(boxes.last().text));
    }
}

// An xdg-open that takes its time and then fails: the window says at once
// that the guide is on its way, and says no more once the message shows.
void TestMainFrame::helpShowsThatItsViewerStarts()
{
    const ProgramsOnPath bin;
    // It waits for the test's word, 10 s at the most.
    QVERIFY(bin.Add(u"xdg-open"_s,
                    "#!/bin/sh\ni=0\nwhile [ ! -e \"${0%/*}/go\" ] && [ $i -lt 500 ]; do /bin/sleep 0.02; i=$((i+1)); done\n"
                    "exit 3\n"));
    Session::Set({.language = 1, .userPerm = 1});
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    const QString before = frame.StatusPaneText(0);

    CursorAtBox boxes;
    frame.Command(32827)->trigger();
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    QCOMPARE(frame.StatusPaneText(0), u"Opening the user guide..."_s);
    QVERIFY(boxes.busy.isEmpty());

    QFile go(bin.FilePath(u"go"_s));
    QVERIFY(go.open(QIODevice::WriteOnly));
    go.close();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.busy, QList<bool>{false}, 10000);
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(frame.StatusPaneText(0), before);
}

// A viewer whose starter keeps running (a browser in its foreground) does
// not keep the cursor busy.
void TestMainFrame::viewerSignEndsAtItsBound()
{
    FrameStatus status;
    status.SetStatusText(u"[North Ridge] busy"_s);
    {
        ViewerSign sign(status, u"Opening"_s, 50);
        sign.Set(true);
        sign.Set(true);
        QCOMPARE(status.StatusText(), u"Opening"_s);
        sign.Set(false);
        QVERIFY(sign.IsShown());
        QTRY_VERIFY(!sign.IsShown());
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(status.StatusText(), u"[North Ridge] busy"_s);
        // The late end of the start the bound gave up on changes nothing.
        sign.Set(false);
        QVERIFY(!sign.IsShown());
        sign.Set(true);
        QVERIFY(QGuiApplication::overrideCursor());
        status.SetStatusText(u"[North Ridge] done"_s);
    }
    // Gone with the window, the sign leaves the newer text and no busy cursor.
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(status.StatusText(), u"[North Ridge] done"_s);
}

void TestMainFrame::deleteDeviceRemovesTheCurrentStation()
{
    QVERIFY(m_fixture->WriteStations(ShellFixture::Stations()));
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    auto* page = new RecordingPage;
    frame.TabView()->SetPage(0, page);
    StartUp(frame);
    CDevTreeView* tree = frame.Tree();
    tree->setCurrentIndex(TreeIndex(tree, {1, 0}));   // Harbour, number 2
    QCOMPARE(frame.State().Status().CurStation().FacIndex, 2);
    page->changes.clear();

    m_fixture->boxes().queueAnswers({IDYES});
    frame.Command(32776)->trigger();
    // Once the intake has stored what it was handed under the old numbers.
    QTRY_COMPARE(frame.State().GetStationCount(), 3);
    QCOMPARE(page->changes.first(), (QPair<QString, int>{u"Harbour"_s, STATION_DELETE}));
    QCOMPARE(tree->model()->rowCount(TreeIndex(tree, {1})), 1);
    // The former station 3 answers to number 2; the station now numbered 1 is current.
    QCOMPARE(frame.State().Status().CurStation().FacName, u"North Ridge"_s);
    frame.Tree()->SetCommState(2, true);
    QCOMPARE(TreeIndex(tree, {0, 1, 2}).data().toString(), u"Communication state: Connected"_s);
    // The station database lost the row.
    MainFrameState reload(m_fixture->app().folder(), m_fixture->app().log());
    QVERIFY(reload.Registry().ConnectDB());
    QVERIFY(reload.Registry().LoadStations());
    QCOMPARE(reload.GetStationCount(), 3);
}

void TestMainFrame::closeAsksFirst()
{
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    StartUp(frame);
    QSignalSpy closed(&frame, &CMainFrame::closed);
    m_fixture->boxes().setAnswer(IDCANCEL);
    QVERIFY(!frame.close());
    QVERIFY(frame.isVisible());
    QCOMPARE(m_fixture->boxes().last().text, u"Are you sure you want to quit the system?"_s);
    QCOMPARE(m_fixture->boxes().last().type, 0x121u);
    QCOMPARE(closed.count(), 0);
    m_fixture->boxes().setAnswer(IDOK);
    QVERIFY(frame.close());
    QCOMPARE(closed.count(), 1);
    QVERIFY(!frame.Tray()->isVisible());
}

void TestMainFrame::languageSwitchTakesEffectAtTheNextStart()
{
    ProgramConfig(m_fixture->app().folder()).SetLanguageType(1);   // the English run of this test
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    StartUp(frame);
    QSignalSpy closed(&frame, &CMainFrame::closed);
    m_fixture->boxes().setAnswer(IDCANCEL);
    frame.Command(32867)->trigger();
    QCOMPARE(ProgramConfig(m_fixture->app().folder()).LanguageType(), 1);
    QCOMPARE(m_fixture->boxes().last().type, 0x21u);
    QCOMPARE(m_fixture->boxes().last().text, u"Switch to Chinese? The change takes effect after a restart."_s);

    // OK on a file that cannot be written: told why, and no end for a change
    // the next start would not see.
    {
        const QString config = m_fixture->app().folder().ConfigIni();
        const ReadOnlyFile readOnly(config);
        m_fixture->boxes().setAnswer(IDOK);
        frame.Command(32867)->trigger();
        QVERIFY(m_fixture->boxes().last().text.startsWith(
            LoadResString(HostIds::kStrSettingsNotSaved).arg(QDir::toNativeSeparators(config), QString())));
        QTest::qWait(100);
        QCOMPARE(closed.count(), 0);
        QCOMPARE(ProgramConfig(m_fixture->app().folder()).LanguageType(), 1);
    }

    // OK saves the other language and closes (the close question is answered OK too).
    m_fixture->boxes().setAnswer(IDOK);
    frame.Command(32867)->trigger();
    QCOMPARE(ProgramConfig(m_fixture->app().folder()).LanguageType(), 0);
    QCOMPARE(Session::Current().language, 1);   // this run keeps its texts
    QTRY_COMPARE(closed.count(), 1);
    QCOMPARE(m_fixture->boxes().last().text, u"Are you sure you want to quit the system?"_s);
}

void TestMainFrame::clientModeKeepsOnlyTheRealtimePage()
{
    QVERIFY(m_fixture->WriteStations(ShellFixture::Stations()));
    ProgramConfig(m_fixture->app().folder()).SetWorkMode(3);
    ProgramConfig(m_fixture->app().folder()).SetWorkModePort(1);   // nothing listens there
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    QVERIFY(!frame.Command(32851));
    QVERIFY(frame.Command(32850));
    StartUp(frame);
    QCOMPARE(frame.TabView()->count(), 1);
    QCOMPARE(frame.TabView()->tabText(0), u"Real-time data"_s);
    // No channel commands on a station in client mode.
    CDevTreeView* tree = frame.Tree();
    QMenu* popup = PopupOnStation(tree, TreeIndex(tree, {0, 0}));
    QVERIFY(popup);
    for (QAction* action : popup->actions())
        QVERIFY(action->data().toInt() != 32779 && action->data().toInt() != 32780);
    delete popup;
}

void TestMainFrame::emptyStationList()
{
    auto* page = new RecordingPage;
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    frame.TabView()->SetPage(0, page);
    StartUp(frame);
    QCOMPARE(frame.Tree()->model()->rowCount(), 0);
    QCOMPARE(frame.State().Status().CurStation().FacIndex, 0);
    // The failed start-up update still relays the default record.
    QCOMPARE(page->changes, (QList<QPair<QString, int>>{{LoadResString(RegistryIds::kStrDefaultStationName), STATION_MODIFY}}));
    // Deleting with an empty list relays nothing.
    frame.Command(32776)->trigger();
    QCOMPARE(page->changes.size(), 1);
    QCOMPARE(m_fixture->boxes().count(), 0);
}

void TestMainFrame::trayMenuAndBalloons()
{
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    QSignalSpy balloons(&frame.State(), &MainFrameState::trayBalloonRequested);
    frame.State().Status().ShowTrayBalloon(u"off"_s);
    QCOMPARE(balloons.count(), 0);
    QMenu* menu = frame.CreateTrayMenu();
    QCOMPARE(menu->actions().size(), 5);
    QAction* prompt = menu->actions().at(1);
    QCOMPARE(prompt->text(), u"Show balloon notices"_s);
    QVERIFY(!prompt->isChecked());
    QVERIFY(menu->actions().at(2)->isEnabled());   // the monitoring panel
    prompt->trigger();
    delete menu;
    QVERIFY(frame.State().Status().ShowPrompt());
    menu = frame.CreateTrayMenu();
    QVERIFY(menu->actions().at(1)->isChecked());
    delete menu;
    frame.State().Status().ShowTrayBalloon(u"on"_s);
    QCOMPARE(balloons.count(), 1);
    QCOMPARE(balloons.first().at(0).toString(), u"Weather station"_s);

    frame.showMinimized();
    frame.OnCommand(32835);
    QVERIFY(frame.windowState() & Qt::WindowMaximized);
    QVERIFY(!(frame.windowState() & Qt::WindowMinimized));
}

void TestMainFrame::trayCommandsInTheWindowMenuWithoutATray()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        QSKIP("this desktop has a notification area: the commands stay in the tray's menu");
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    QAction* panel = frame.Command(32839);
    QVERIFY(panel);
    auto* window = qobject_cast<QMenu*>(panel->parent());
    QVERIFY(window);
    QCOMPARE(window, qobject_cast<QMenu*>(frame.Command(32821)->parent()));
    QCOMPARE(panel->text(), u"Show monitoring panel"_s);
    QVERIFY(panel->isEnabled());
    QAction* prompt = frame.Command(32837);
    QVERIFY(prompt && prompt->isCheckable() && !prompt->isChecked());
    prompt->trigger();
    QVERIFY(frame.State().Status().ShowPrompt());
    frame.showMinimized();
    frame.Command(32835)->trigger();
    QVERIFY(!(frame.windowState() & Qt::WindowMinimized));
}

void TestMainFrame::secondInstanceRaisesTheFirst()
{
    if (!QFile::exists(CorvaneProgram()))
        QSKIP("the corvane program is not built");
    QTemporaryDir home;
    SingleInstance first(home.path());
    QVERIFY(first.Acquire());
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    frame.showMinimized();
    QVERIFY(frame.isMinimized());
    connect(&first, &SingleInstance::raiseRequested, &frame, [&frame] { frame.RaiseMainWindow(false); });
    QVERIFY(first.Listen());

    // Both in the same session: one runtime folder.
    QProcess second;
    QVERIFY(StartCorvane(second, SingleInstance::RuntimeFolder(), home.path()));
    QTRY_VERIFY_WITH_TIMEOUT(frame.windowState() & Qt::WindowMaximized, 15000);
    QVERIFY(!frame.isMinimized());
    // The second start, without a display of its own, says why it ends on its
    // standard error and ends at once.
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 5000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), CCorvaneApp::kExitAlreadyRunning);
    QVERIFY(second.readAllStandardError().contains(QFile::encodeName(home.path())));
    // The second start touched nothing of the program folder it was refused.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(first.LockPath()).fileName()});
}

void TestMainFrame::deletingTheCurrentStationMovesTitleAndStatus()
{
    QVERIFY(m_fixture->WriteStations(ShellFixture::Stations().mid(0, 2)));
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    StartUp(frame);
    CDevTreeView* tree = frame.Tree();
    tree->setCurrentIndex(TreeIndex(tree, {1, 0}));   // Harbour, number 2
    QCOMPARE(frame.windowTitle(), u"[VOX]-Harbour"_s);
    frame.State().Status().SetStationStatusText(u"[Harbour]busy"_s, 2);
    QCOMPARE(frame.StatusPaneText(0), u"[Harbour]busy"_s);

    m_fixture->boxes().queueAnswers({IDYES});
    frame.OnCommand(32776);
    QTRY_COMPARE(frame.windowTitle(), u"[VOX]-North Ridge"_s);
    // Cleared; the new current station's channel may have said something since.
    QVERIFY2(!frame.StatusPaneText(0).startsWith(u"[Harbour]"_s), qPrintable(frame.StatusPaneText(0)));
    // The only station left goes: the program's own title, an empty status pane.
    frame.State().Status().SetStationStatusText(u"[North Ridge]busy"_s, 1);
    m_fixture->boxes().queueAnswers({IDYES});
    frame.OnCommand(32776);
    QTRY_COMPARE(frame.State().GetStationCount(), 0);
    QCOMPARE(frame.windowTitle(), u"Corvane"_s);
    QCOMPARE(frame.StatusPaneText(0), QString());
}

void TestMainFrame::failingStoreKeepsItsOwnPane()
{
    QVERIFY(m_fixture->WriteStations(ShellFixture::Stations().mid(0, 2)));
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    StartUp(frame);
    QVERIFY(!frame.StorePaneVisible());
    frame.State().Status().SetStoreStatus(u"Database file x cannot store: 12 readings are waiting"_s);
    // Station texts come with every poll; the store's pane keeps its text.
    frame.State().Status().SetStationStatusText(u"[North Ridge]busy"_s, 1);
    QVERIFY(frame.StorePaneVisible());
    QCOMPARE(frame.StatusPaneText(2), u"Database file x cannot store: 12 readings are waiting"_s);
    QCOMPARE(frame.StatusPaneText(0), u"[North Ridge]busy"_s);
    frame.State().Status().SetStoreStatus(QString());
    QVERIFY(!frame.StorePaneVisible());
}

void TestMainFrame::localFileStandingInForTheServerIsShown()
{
    QVERIFY(m_fixture->WriteStations(ShellFixture::Stations().mid(0, 2)));
    {
        CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
        StartUp(frame);
        QVERIFY(!frame.FallbackPaneVisible());
    }
    // A start fell back from the server to the local file.
    ProgramConfig config(m_fixture->app().folder());
    config.SetDbType(0);
    config.SetDbLocalFallback(true);
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    StartUp(frame);
    QVERIFY(frame.FallbackPaneVisible());
    QCOMPARE(frame.StatusPaneText(3), u"Readings go to the local file, not the server"_s);
    // Station texts and a failing store do not take its place.
    frame.State().Status().SetStationStatusText(u"[North Ridge]busy"_s, 1);
    frame.State().Status().SetStoreStatus(u"Database file x cannot store: 12 readings are waiting"_s);
    QVERIFY(frame.FallbackPaneVisible());
    QCOMPARE(frame.StatusPaneText(3), u"Readings go to the local file, not the server"_s);

    // Not a grey pane like the others: white letters on red, whatever the style.
    QLabel* pane = nullptr;
    for (QLabel* label : frame.statusBar()->findChildren<QLabel*>()) {
        if (label->text() == frame.StatusPaneText(3))
            pane = label;
    }
    QVERIFY(pane);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    const QImage image = pane->grab().toImage();
    int red = 0;
    int white = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 160 && c.green() < 60 && c.blue() < 60;
            white += c.red() > 235 && c.green() > 235 && c.blue() > 235;
        }
    }
    const int pixels = image.width() * image.height();
    QVERIFY2(red > pixels / 2 && white > pixels / 50,
             qPrintable(u"%1 red and %2 white of %3 pixels"_s.arg(red).arg(white).arg(pixels)));
}

void TestMainFrame::statusTextsWholeBesideTheNotes_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("rows");
    QTest::newRow("en 1024") << 1 << 1024 << 2;
    QTest::newRow("zh 1024") << 0 << 1024 << 2;
    QTest::newRow("en 1920") << 1 << 1920 << 1;
    QTest::newRow("zh 1920") << 0 << 1920 << 1;
}

// A failing store whose cause stands at the end of its note, the local file
// standing in for the server, a station text of a finished download and the
// clock: each pane shows its whole text, in one row where the window is wide
// enough, the notes in a row beneath the station text where it is not.
void TestMainFrame::statusTextsWholeBesideTheNotes()
{
    QFETCH(int, language);
    QFETCH(int, width);
    QFETCH(int, rows);
    Session::Set({.language = language, .userPerm = 0});
    QVERIFY(m_fixture->WriteStations(ShellFixture::Stations().mid(0, 2)));
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    StartUp(frame);
    frame.resize(width, 700);
    frame.OnTimer();
    FrameStatus& status = frame.State().Status();
    using namespace AcquisitionIds;
    status.SetStationStatusText(
        LoadResString(kStrStationLine)
            .arg(frame.State().Status().CurStation().FacName,
                 LoadResString(kStrDownloadOutcome).arg(LoadResString(kStrDownloadHistory), LoadResString(kStrDownloadFinished))),
        status.CurStation().FacIndex);
    status.SetStoreStatus(LoadResString(MonitorIds::kStrStoreWaitingWhy)
                              .arg(LoadResString(MonitorIds::kStrStoreWaiting).arg(1234), u"127.0.0.1:5432/corvdata"_s,
                                   LoadResString(StorageIds::kStrNoAnswer).arg(10)));
    status.SetFallbackStatus(LoadResString(HostIds::kStrLocalFallback), LoadResString(HostIds::kStrLocalFallbackWhy));
    QCoreApplication::processEvents();
    // The bar as tall as its rows ask, within the window.
    QTRY_COMPARE(frame.statusBar()->height(), frame.statusBar()->sizeHint().height());
    QVERIFY(frame.statusBar()->geometry().bottom() < frame.height());

    QSet<int> tops;
    QList<QRect> placed;
    const QRect bar = frame.statusBar()->rect();
    // The station text, the local file's note, the failing store's note.
    for (const int index : {0, 3, 2}) {
        const QString name = u"pane %1"_s.arg(index);
        const QLabel* pane = nullptr;
        for (const QLabel* label : frame.statusBar()->findChildren<QLabel*>()) {
            if (label->text() == frame.StatusPaneText(index))
                pane = label;
        }
        QVERIFY2(pane && pane->isVisible(), qPrintable(name));
        QVERIFY2(pane->width() >= pane->sizeHint().width(),
                 qPrintable(u"%1 cut: %2 of %3 pixels for \"%4\""_s.arg(name).arg(pane->width())
                                .arg(pane->sizeHint().width()).arg(pane->text())));
        const QRect r(pane->mapTo(frame.statusBar(), QPoint(0, 0)), pane->size());
        QVERIFY2(bar.contains(r), qPrintable(name));
        for (const QRect& other : std::as_const(placed))
            QVERIFY2(!r.intersects(other), qPrintable(name));
        placed.append(r);
        tops.insert(r.top());
    }
    QCOMPARE(int(tops.size()), rows);
    QVERIFY(SaveScreenshot(frame.grab().toImage(), u"mainframe_notes_%1"_s.arg(width) + (language == 0 ? u"_zh"_s : u"_en"_s)));

    // Without the notes the station text has the row to itself again.
    status.SetStoreStatus(QString());
    status.SetFallbackStatus(QString());
    QCoreApplication::processEvents();
    QTRY_VERIFY(frame.statusBar()->height() < 2 * QFontMetrics(frame.statusBar()->font()).height());
}

void TestMainFrame::emptyBalloonTextShowsNothing()
{
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    if (!frame.Tray()->isVisible())
        QSKIP("no tray on this platform");
    frame.ShowBalloon(u"Prompt"_s, u"Station online"_s);
    QCOMPARE(frame.BalloonText(), u"Station online"_s);
    frame.ShowBalloon(u"Prompt"_s, QString());
    QCOMPARE(frame.BalloonText(), QString());
    QVERIFY(frame.Tray()->isVisible());
}

void TestMainFrame::terminationSignalClosesWithoutQuestion()
{
    QVERIFY(m_fixture->WriteStations(ShellFixture::Stations()));
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    StartUp(frame);
    TerminationSignals watcher;
    QVERIFY(watcher.IsInstalled());
    connect(&watcher, &TerminationSignals::terminationRequested, &frame, &CMainFrame::ShutDown);
    QSignalSpy closed(&frame, &CMainFrame::closed);
    QVERIFY(frame.State().Comms().GetCommDlg(1));
    ::raise(SIGTERM);
    QTRY_COMPARE(closed.count(), 1);
    QCOMPARE(m_fixture->boxes().count(), 0);   // no question
    QVERIFY(!frame.State().Comms().GetCommDlg(1));     // channels closed and gone
    QVERIFY(!frame.isVisible());
    frame.ShutDown();
    QCOMPARE(closed.count(), 1);
}

void TestMainFrame::signalEndsTheProgramAtTheLogin()
{
    if (!QFile::exists(CorvaneProgram()))
        QSKIP("the corvane program is not built");
    QTemporaryDir runtime;
    QTemporaryDir home;
    QProcess corvane;
    QVERIFY(StartCorvane(corvane, runtime.path(), home.path()));
    // The first start waits at the login: the seeded user logs in only with its password.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.path() + u"/Data/Log/user.db"_s), 15000);
    QTest::qWait(500);
    QCOMPARE(corvane.state(), QProcess::Running);
    corvane.terminate();
    QVERIFY(corvane.waitForFinished(15000));
    QCOMPARE(corvane.exitStatus(), QProcess::NormalExit);
    QCOMPARE(corvane.exitCode(), 0);
}

void TestMainFrame::unwritableFolderIsNamedOnce()
{
    // A folder below a plain file can never be made, whoever runs the test.
    const QString blocker = m_fixture->app().filePath(u"plain-file");
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(!CCorvaneApp::PrepareFolder(ProgramFolder(blocker + u"/corvane"_s)));
    QCOMPARE(m_fixture->boxes().count(), 1);
    QVERIFY(m_fixture->boxes().last().text.contains(blocker + u"/corvane"_s));
    // No config.ini to read the language from: the default, Chinese.
    QVERIFY(m_fixture->boxes().last().text.startsWith(u"程序文件夹无法写入"_s));
}

CORVANE_TEST(TestMainFrame)
#include "tst_mainframe.moc"
