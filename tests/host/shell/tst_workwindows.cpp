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

AlarmPopupTexts Alarm(const QString& station, const QString& element)
{
    return AlarmPopupTexts{station, element, u"2026-05-17 08:30:00"_s, 41.5, 30, -10, u"°C"_s, 1};
}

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
    ShellFixture fixture;
    QVERIFY(fixture.isValid());
    QVERIFY(fixture.WriteStations(ShellFixture::Stations()));
    const Session::Scope session({.language = language, .userPerm = 0});
    CCorvaneApp::ApplyLanguage(language);
    const auto english = qScopeGuard([] { CCorvaneApp::ApplyLanguage(0); });

    CMainFrame frame(fixture.app().folder(), fixture.app().log());
    const auto shutDown = qScopeGuard([&] { frame.ShutDown(); });
    frame.RaiseMainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.OnResizeTabView();
    frame.Tree()->setCurrentIndex(TreeIndex(frame.Tree(), {0, 0}));
    // Temperature watched on channel 1, humidity on channel 3.
    CStationRecord station = frame.State().Status().CurStation();
    QVERIFY(station.FacIndex >= 1);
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
    // The red pane at the right end of the status bar.
    frame.State().Status().SetFallbackStatus(LoadResString(kStrLocalFallback), LoadResString(kStrLocalFallbackWhy));

    frame.OnCommand(kCmdMonitorPanel);
    CTipsPannelDlg* panel = frame.TipsPannel();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    AlarmPopupTable& popups = frame.Monitor().PopUps();
    const QString temperature = language == 0 ? u"空气温度"_s : u"Air temperature"_s;
    popups.ShowAlarm(station.FacIndex, 0, Alarm(station.FacName, temperature));
    CDlgPopAlarmNew* popup = popups.PopUp(station.FacIndex, 0);
    QVERIFY(popup && QTest::qWaitForWindowExposed(popup));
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

CORVANE_TEST(TestWorkWindows)
#include "tst_workwindows.moc"
