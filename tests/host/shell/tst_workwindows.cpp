#include "OnDesktop.h"
#include "ShellFixture.h"
#include "TestRegistry.h"

#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "core/registry/StationRecord.h"
#include "core/shell/HostIds.h"
#include "core/shell/MainFrameState.h"
#include "core/shell/ShellGlobals.h"
#include "host/monitor/AlarmPopupTable.h"
#include "host/monitor/DlgPopAlarmNew.h"
#include "host/monitor/MonitorServices.h"
#include "host/monitor/SetAlarmDlg.h"
#include "host/registry/PageDevice.h"
#include "host/registry/SheetModifyDev.h"
#include "host/shell/CorvaneApp.h"
#include "host/shell/DevTreeView.h"
#include "host/shell/MainFrame.h"
#include "host/shell/TipsPannelDlg.h"
#include "ui/Office2003Button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace HostIds;

namespace {

// Whether a click at the middle of the button, made through the X server as
// the operator's mouse makes it, reaches the button.
bool ClickLands(QAbstractButton* button)
{
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    if (!OnDesktop::ClickAt(button->mapToGlobal(button->rect().center())))
        return false;
    return clicked.count() > 0 || clicked.wait(2000);
}

// The status-bar panes on show whose every corner and middle something other
// than the main window lies over, as the X server stacks them.
QStringList CoveredPanes(CMainFrame& frame)
{
    QStringList covered;
    for (QLabel* pane : frame.statusBar()->findChildren<QLabel*>()) {
        if (!pane->isVisible())
            continue;
        const QRect r(pane->mapToGlobal(QPoint(0, 0)), pane->size());
        for (const QPoint p : {r.topLeft(), r.topRight(), r.center(), r.bottomLeft(), r.bottomRight()}) {
            if (QApplication::topLevelAt(p) != &frame)
                covered << u"status pane \"%1\" at %2,%3"_s.arg(pane->text()).arg(p.x()).arg(p.y());
        }
    }
    return covered;
}

AlarmPopupTexts Alarm(const QString& station, const QString& element, double value = 41.5)
{
    return AlarmPopupTexts{station, element, u"2026-05-17 08:30:00"_s, value, 30, -10, u"°C"_s, 1};
}

// The points of a pop-up, its close mark first, over which the X server
// stacks another window of the program (the panel, another pop-up); none
// when it lies above all of them, or beneath only the window the operator
// works in (`work`), which the window manager keeps on top.
QStringList Covered(const QWidget* popup, const QWidget* work, const QString& what)
{
    const QRect r = popup->frameGeometry().adjusted(2, 2, -2, -2);
    const QPoint close = popup->mapToGlobal(
        popup->findChild<QWidget*>(u"label%1"_s.arg(CDlgPopAlarmNew::kClose))->geometry().center());
    QStringList covered;
    for (const QPoint p : {close, r.topLeft(), r.topRight(), r.center(), r.bottomLeft(), r.bottomRight()}) {
        const QWidget* top = QApplication::topLevelAt(p);
        if (top != popup && !(work && top == work))
            covered << u"%1 at %2,%3 under %4"_s.arg(what).arg(p.x()).arg(p.y())
                           .arg(top ? QString::fromLatin1(top->metaObject()->className()) : u"nothing"_s);
    }
    return covered;
}

// The main window maximised on the desktop with the second station current:
// its temperature watched on channel 1.
CStationRecord ShowFrameWithWatchedStation(CMainFrame& frame)
{
    frame.RaiseMainWindow();
    if (!QTest::qWaitForWindowExposed(&frame))
        return {};
    frame.OnResizeTabView();
    frame.Tree()->setCurrentIndex(TreeIndex(frame.Tree(), {0, 0}));
    CStationRecord station = frame.State().Status().CurStation();
    if (station.FacIndex < 1)
        return {};
    int codes[16];
    std::fill(codes, codes + 16, 100);
    codes[0] = 101;
    codes[2] = 102;
    station.SetChannelElements(codes);
    CAlarmConfig alarms[16];
    alarms[0].configured = true;
    alarms[0].enabled = true;
    alarms[0].upper = 30;
    alarms[0].lower = -10;
    station.SetAlarmConfigs(alarms);
    frame.OnStationChanged(station, STATION_MODIFY);
    return station;
}

// The program folder of four stations and its main window in a language,
// maximised on the desktop with the watched station current; the language
// goes back to Chinese at the end.
struct DeskFrame
{
    explicit DeskFrame(int language)
        : session({.language = language, .userPerm = 0}),
          temperature(language == 0 ? u"空气温度"_s : u"Air temperature"_s)
    {
        CCorvaneApp::ApplyLanguage(language);
        if (!fixture.isValid() || !fixture.WriteStations(ShellFixture::Stations()))
            return;
        frame = std::make_unique<CMainFrame>(fixture.app().folder(), fixture.app().log());
        station = ShowFrameWithWatchedStation(*frame);
        ok = station.FacIndex >= 1;
    }
    // Opens the monitoring panel and shows the station's temperature alarm;
    // its pop-up, or null when either did not show.
    CDlgPopAlarmNew* PanelAndAlarm()
    {
        frame->OnCommand(kCmdMonitorPanel);
        if (!QTest::qWaitForWindowExposed(frame->TipsPannel()))
            return nullptr;
        AlarmPopupTable& popups = frame->Monitor().PopUps();
        popups.ShowAlarm(station.FacIndex, 0, Alarm(station.FacName, temperature));
        CDlgPopAlarmNew* popup = popups.PopUp(station.FacIndex, 0);
        return popup && QTest::qWaitForWindowExposed(popup) ? popup : nullptr;
    }

    ~DeskFrame()
    {
        if (frame)
            frame->ShutDown();
        frame.reset();
        CCorvaneApp::ApplyLanguage(0);
    }

    ShellFixture fixture;
    const Session::Scope session;
    const QString temperature;   // the watched element's name
    std::unique_ptr<CMainFrame> frame;
    CStationRecord station;
    bool ok = false;
};

} // namespace

// The monitoring panel and the alarm pop-ups float above other windows, yet
// the windows the operator works in and the main window's status bar stay
// reachable: on a real desktop of 1024 × 700 with a window manager.
class TestWorkWindows : public QObject
{
    Q_OBJECT

private slots:
    void workWindowsComeAboveThePanelAndPopUps_data();
    void workWindowsComeAboveThePanelAndPopUps();
    void popUpsNeverUnderThePanel_data();
    void popUpsNeverUnderThePanel();
};

void TestWorkWindows::workWindowsComeAboveThePanelAndPopUps_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("en") << 1;
    QTest::newRow("zh") << 0;
}

void TestWorkWindows::workWindowsComeAboveThePanelAndPopUps()
{
    CORVANE_ON_DESKTOP(1024, 700, 120000);
    QFETCH(int, language);
    const QString suffix = language == 0 ? u"_zh"_s : u"_en"_s;
    // Temperature watched on channel 1, humidity on channel 3.
    DeskFrame desk(language);
    QVERIFY(desk.ok);
    CMainFrame& frame = *desk.frame;
    const CStationRecord& station = desk.station;
    // The red pane at the right end of the status bar.
    frame.State().Status().SetFallbackStatus(LoadResString(kStrLocalFallback), LoadResString(kStrLocalFallbackWhy));

    CDlgPopAlarmNew* popup = desk.PanelAndAlarm();
    QVERIFY(popup);
    CTipsPannelDlg* panel = frame.TipsPannel();
    AlarmPopupTable& popups = frame.Monitor().PopUps();
    const QString& temperature = desk.temperature;
    QTest::qWait(300);
    QStringList covered = CoveredPanes(frame);
    SaveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), u"desktop_notices_1024"_s + suffix);

    // The alarm settings, and a second alarm while the operator works there.
    frame.OnCommand(kCmdAlarmSettings);
    CSetAlarmDlg* settings = frame.SetAlarmDlg();
    QVERIFY(settings && QTest::qWaitForWindowActive(settings));
    popups.ShowAlarm(station.FacIndex, 2, Alarm(station.FacName, language == 0 ? u"相对湿度"_s : u"Relative humidity"_s));
    QVERIFY(popups.PopUp(station.FacIndex, 2)->isVisible());
    QTest::qWait(300);
    SaveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), u"desktop_alarmsettings_1024"_s + suffix);
    auto* save = qobject_cast<QAbstractButton*>(settings->Control(CSetAlarmDlg::IDC_SAVE));
    auto* cancel = qobject_cast<QAbstractButton*>(settings->Control(CSetAlarmDlg::IDC_CANCEL));
    QVERIFY(save && save->isEnabled() && cancel);
    if (!ClickLands(save))
        covered << u"the alarm settings' Save"_s;
    if (!ClickLands(cancel)) {
        covered << u"the alarm settings' Cancel"_s;
        settings->hide();
    }
    QTRY_VERIFY(!settings->isVisible());

    // The station sheet waits modally: the panel and the pop-ups are out of
    // its way, and an alarm meanwhile shows once it is closed.
    bool saveLanded = false;
    bool closeLanded = false;
    bool asideWhileOpen = false;
    QTimer::singleShot(0, this, [&] {
        auto* sheet = qobject_cast<CSheetModifyDev*>(QApplication::activeModalWidget());
        if (!sheet)
            return;
        const auto close = qScopeGuard([sheet] { sheet->reject(); });
        if (!QTest::qWaitForWindowActive(sheet))
            return;
        popups.ShowAlarm(station.FacIndex + 1, 0, Alarm(u"Harbour"_s, temperature));
        QTest::qWait(300);
        asideWhileOpen = !panel->isVisible() && !popup->isVisible() && !popups.PopUp(station.FacIndex + 1, 0)->isVisible();
        saveLanded = ClickLands(sheet->DevicePage()->SaveButton());
        closeLanded = ClickLands(sheet->DevicePage()->CloseButton());
    });
    frame.OnCommand(kCmdDeviceConfig);
    if (!saveLanded)
        covered << u"the station sheet's Save"_s;
    if (!closeLanded)
        covered << u"the station sheet's Close"_s;
    QVERIFY(asideWhileOpen);
    QTRY_VERIFY(panel->isVisible() && popup->isVisible() && popups.PopUp(station.FacIndex + 1, 0)->isVisible());
    QVERIFY(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QTest::qWait(300);
    covered << CoveredPanes(frame);
    QVERIFY2(covered.isEmpty(), qPrintable(u"covered: "_s + covered.join(u", "_s)));

    // Beside a window the operator works in, the panel's close box works.
    frame.OnCommand(kCmdAlarmSettings);
    QVERIFY(QTest::qWaitForWindowActive(settings));
    QTest::qWait(300);
    const QRect box = panel->frameGeometry();
    const int title = panel->geometry().top() - box.top();
    QVERIFY(title > 0);
    QVERIFY(OnDesktop::ClickAt(QPoint(box.right() - title / 2, box.top() + title / 2)));
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 3000);
}

void TestWorkWindows::popUpsNeverUnderThePanel_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QSize>("screen");
    QTest::newRow("en 1024") << 1 << QSize(1024, 700);
    QTest::newRow("zh 1024") << 0 << QSize(1024, 700);
    QTest::newRow("en 1920") << 1 << QSize(1920, 1080);
    QTest::newRow("zh 1920") << 0 << QSize(1920, 1080);
}

// A lasting alarm's pop-up is never covered by the monitoring panel: not while
// the operator works in the alarm settings for 15 s and new readings come, not
// when a second station's alarm pops up beside it, and not at the moment the
// panel is opened again; each pop-up's close mark stays in sight.
void TestWorkWindows::popUpsNeverUnderThePanel()
{
    QFETCH(int, language);
    QFETCH(QSize, screen);
    CORVANE_ON_DESKTOP(screen.width(), screen.height(), 120000);
    const QString tag = u"_%1"_s.arg(screen.width()) + (language == 0 ? u"_zh"_s : u"_en"_s);
    DeskFrame desk(language);
    QVERIFY(desk.ok);
    CMainFrame& frame = *desk.frame;
    const CStationRecord& station = desk.station;

    CDlgPopAlarmNew* popup = desk.PanelAndAlarm();
    QVERIFY(popup);
    CTipsPannelDlg* panel = frame.TipsPannel();
    AlarmPopupTable& popups = frame.Monitor().PopUps();
    const QString& temperature = desk.temperature;

    // The operator works in the alarm settings while the alarm lasts: a
    // reading a second, and the pop-up stays in sight.
    frame.OnCommand(kCmdAlarmSettings);
    CSetAlarmDlg* settings = frame.SetAlarmDlg();
    QVERIFY(settings && QTest::qWaitForWindowActive(settings));
    QStringList covered;
    for (int second = 0; second < 15; ++second) {
        popups.ShowAlarm(station.FacIndex, 0, Alarm(station.FacName, temperature, 41.5 + second));
        QTest::qWait(1000);
        covered << Covered(popup, settings, u"second %1"_s.arg(second + 1));
        QVERIFY(settings->isActiveWindow());
    }
    QVERIFY(panel->isVisible() && popup->isVisible());
    SaveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), u"desktop_popup_lasting"_s + tag);

    // Another station's alarm: beside the first, both can be seen and closed.
    popups.ShowAlarm(station.FacIndex + 1, 0, Alarm(u"Harbour"_s, temperature));
    CDlgPopAlarmNew* second = popups.PopUp(station.FacIndex + 1, 0);
    QVERIFY(second && QTest::qWaitForWindowExposed(second));
    QTest::qWait(300);
    covered << Covered(popup, settings, u"the first beside the second"_s)
            << Covered(second, settings, u"the second"_s);
    SaveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), u"desktop_popups_two"_s + tag);

    // The panel closed, an alarm meanwhile at the corner where it stood, and
    // the panel opened again: that pop-up is out from under it at once, not
    // only at its next reading.
    settings->hide();
    panel->hide();
    QTest::qWait(300);
    popups.ShowAlarm(station.FacIndex + 2, 0, Alarm(u"Ridge"_s, temperature));
    CDlgPopAlarmNew* third = popups.PopUp(station.FacIndex + 2, 0);
    QVERIFY(third && QTest::qWaitForWindowExposed(third));
    const QRect atTheCorner = third->frameGeometry();
    frame.OnCommand(kCmdMonitorPanel);
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QTest::qWait(500);
    QVERIFY2(atTheCorner.intersects(panel->frameGeometry()), "the third pop-up was not where the panel stands");
    covered << Covered(popup, nullptr, u"the first, the panel reopened"_s)
            << Covered(second, nullptr, u"the second, the panel reopened"_s)
            << Covered(third, nullptr, u"the third, the panel reopened"_s);
    SaveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), u"desktop_popups_reopened"_s + tag);
    QVERIFY2(covered.isEmpty(), qPrintable(u"covered: "_s + covered.join(u", "_s)));
}

CORVANE_TEST(TestWorkWindows)
#include "tst_workwindows.moc"
