/*
 * Each test function gets a fresh ShellFixture from init(), set to English with permission 0. The
 * tests drive the user manager, work-mode, database, shutdown and monitoring-panel windows by
 * clicks, typed text and direct slot calls. They check the widgets, the user table rows,
 * config.ini and the message boxes the fixture records. Tests that build a CMainFrame end with
 * ShutDown(). cleanup() waits for every ConnectionTester worker to finish before it deletes the
 * fixture, so no test connection outlives the folder it reads. switchDataDatabaseAndBack() uses a
 * fresh Postgres database from TempDatabases. screenshots() runs once per language.
 */
#include "ShellFixture.h"
#include "TempDatabases.h"
#include "../../core/shell/SilentServer.h"
#include "RecordAt.h"
#include "TestRegistry.h"
#include "core/common/Session.h"

#include "host/shell/CorvaneApp.h"
#include "host/shell/DevTreeView.h"
#include "host/shell/DBSettingDlg.h"
#include "host/monitor/MonitorServices.h"
#include "host/shell/MainFrame.h"
#include "host/shell/ShutDownDlg.h"
#include "host/shell/TipsPannelDlg.h"
#include "host/shell/UserMannageDlg.h"
#include "host/shell/WorkModeDlg.h"
#include "ui/Office2003Button.h"
#include "core/acquisition/OneData.h"
#include "core/common/IniFile.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/registry/StationRecord.h"
#include "core/monitor/RealtimeIntake.h"
#include "core/shell/HostIds.h"
#include "core/shell/MainFrameState.h"
#include "core/shell/ShellFrameState.h"
#include "core/shell/ShellGlobals.h"
#include "core/storage/DbConnection.h"

#include <QApplication>
#include <QCheckBox>
#include <QSqlQuery>
#include <QTimer>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace HostIds;

namespace {

// A station with temperature on channel 1, humidity on 3 and wind speed on 16.
CStationRecord PanelStation()
{
    // Every channel gets code 100 except indexes 0, 2 and 15, which are channels 1, 3 and 16.
    // monitoringPanel() then expects exactly three rows, so channels still on code 100 get no row.
    CStationRecord station;
    station.FacIndex = 1;
    station.FacName = u"Hill top"_s;
    int codes[16];
    std::fill(codes, codes + 16, 100);
    codes[0] = 101;
    codes[2] = 102;
    codes[15] = 106;
    station.SetChannelElements(codes);
    return station;
}

QString Suffix(int language)
{
    return language == 0 ? u"_zh"_s : u"_en"_s;
}

} // namespace

// The five settings windows as a person uses them, and their pictures.
class TestSettingsDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void userManagerOnEmptyTable();
    void userManagerWorksOnTheRowSelectedLast();
    void newUserStartsAsOrdinaryUser();
    void reportListsDrawTheirGrid();
    void workModeShowsTheModeInForce();
    void databaseDialogCancelAndEmptyField();
    void databaseTestAbandonedWhenClosed();
    void databaseCancelWritesTheKindTheFrameRuns();
    void shutdownDialogLivesHidden();
    void monitoringPanel();
    void monitoringPanelShowsTheNewestValues();
    void switchDataDatabaseAndBack();
    void screenshots_data();
    void screenshots();

private:
    // Created in init() and deleted in cleanup(), so every test function starts with its own
    // folder, tables and message-box recorder.
    ShellFixture* m_fixture = nullptr;
};

void TestSettingsDialogs::init()
{
    m_fixture = new ShellFixture;
    QVERIFY(m_fixture->isValid());
    Session::Set({.language = 1, .userPerm = 0});
    CCorvaneApp::ApplyLanguage(1);
}

void TestSettingsDialogs::cleanup()
{
    // A connection test abandoned by the previous function may still be running, and deleting the
    // fixture first would pull its folder away. The wait allows up to 15 s.
    QTRY_COMPARE_WITH_TIMEOUT(ConnectionTester::ActiveWorkers(), 0, 15000);
    delete m_fixture;
    // Leaves language 0 and permission 1 behind, unlike the English and permission 0 that init()
    // sets up.
    Session::Set({.language = 0, .userPerm = 1});
    CCorvaneApp::ApplyLanguage(0);
}

void TestSettingsDialogs::userManagerOnEmptyTable()
{
    // With no rows at all, the dialog still lists a selected admin row with its fixed creation
    // time and keeps delete, name, permission and add disabled. The table then holds one row, so
    // opening the dialog has written it.
    QVERIFY(m_fixture->WriteUsers({}));
    CUserMannageDlg dlg(LoginModel::UserDbSettings(m_fixture->app().folder()));
    QCOMPARE(dlg.m_listUser->topLevelItemCount(), 1);
    QTreeWidgetItem* admin = dlg.m_listUser->topLevelItem(0);
    QCOMPARE(admin->text(0), u"admin"_s);
    QCOMPARE(admin->text(1), u"Administrator"_s);
    QCOMPARE(admin->text(2), u"2014-01-06 17:06:01"_s);
    QVERIFY(admin->isSelected());
    QVERIFY(!dlg.m_btnDelete->isEnabled());
    QVERIFY(!dlg.m_editName->isEnabled());
    QVERIFY(!dlg.m_comboPerm->isEnabled());
    QVERIFY(!dlg.m_btnAdd->isEnabled());
    QCOMPARE(m_fixture->UserRows().size(), 1);
}

void TestSettingsDialogs::reportListsDrawTheirGrid()
{
    QVERIFY(m_fixture->WriteUsers({
        {u"admin"_s, QVariant(), 0, 0, 0, u"2014-01-06 17:06:01"_s},
        {u"bob"_s, u"old"_s, 1, 0, 0, u"2020-01-01 00:00:00"_s},
    }));
    // Made before it is shown, the list gets its look when it is first shown.
    CUserMannageDlg dlg(LoginModel::UserDbSettings(m_fixture->app().folder()));
    // Converts the grab to RGB32 and looks for one exact colour anywhere in the viewport, so a
    // grid or selection drawn in a slightly different shade fails.
    const auto drawn = [&dlg](QRgb colour) {
        const QImage image = dlg.m_listUser->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) == colour)
                    return true;
            }
        }
        return false;
    };
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(drawn(qRgb(0xd0, 0xd0, 0xd0)));   // grid lines
    QVERIFY(drawn(qRgb(0xcc, 0xe4, 0xff)));   // the selected row
}

void TestSettingsDialogs::userManagerWorksOnTheRowSelectedLast()
{
    QVERIFY(m_fixture->WriteUsers({
        {u"admin"_s, QVariant(), 0, 0, 0, u"2014-01-06 17:06:01"_s},
        {u"bob"_s, u"old"_s, 1, 0, 0, u"2020-01-01 00:00:00"_s},
    }));
    CUserMannageDlg dlg(LoginModel::UserDbSettings(m_fixture->app().folder()));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Selecting the second row records it as the selection mark. The password box shows the
    // dialog's placeholder, never the stored password.
    dlg.m_listUser->setCurrentItem(dlg.m_listUser->topLevelItem(1));
    QCOMPARE(dlg.SelectionMark(), 1);
    QCOMPARE(dlg.m_editName->text(), u"bob"_s);
    QCOMPARE(dlg.m_editPwd->text(), CUserMannageDlg::StoredPasswordPlaceholder());
    QVERIFY(dlg.m_btnDelete->isEnabled());

    // A click on empty space clears the fields and enables adding.
    const QPoint empty(10, dlg.m_listUser->viewport()->height() - 5);
    QTest::mouseClick(dlg.m_listUser->viewport(), Qt::LeftButton, {}, empty);
    QVERIFY(dlg.m_editName->text().isEmpty());
    QVERIFY(dlg.m_btnAdd->isEnabled());
    QCOMPARE(dlg.SelectionMark(), 1);

    // Adding: typed into the boxes, then the button.
    QTest::keyClicks(dlg.m_editName, u"carol"_s);
    QTest::keyClicks(dlg.m_editPwd, u"pw"_s);
    QTest::keyClicks(dlg.m_editConfirm, u"pw"_s);
    // Combo index 1 is the entry shown as "Ordinary user".
    dlg.m_comboPerm->setCurrentIndex(1);
    QTest::mouseClick(dlg.m_btnAdd, Qt::LeftButton);
    QCOMPARE(dlg.m_listUser->topLevelItemCount(), 3);
    QCOMPARE(dlg.m_listUser->topLevelItem(2)->text(0), u"carol"_s);
    QCOMPARE(dlg.m_listUser->topLevelItem(2)->text(1), u"Ordinary user"_s);

    // Delete works on the row selected last (bob), then row 0 is selected.
    QTest::mouseClick(dlg.m_btnDelete, Qt::LeftButton);
    QCOMPARE(dlg.m_listUser->topLevelItemCount(), 2);
    QCOMPARE(dlg.m_listUser->topLevelItem(1)->text(0), u"carol"_s);
    QCOMPARE(dlg.SelectionMark(), 0);
    QCOMPARE(dlg.m_editName->text(), u"admin"_s);
    QStringList names;
    // Each stored row is '|'-separated with the user name in the first field, so the table is
    // checked to match the list.
    for (const QString& row : m_fixture->UserRows())
        names << row.section(u'|', 0, 0);
    QCOMPARE(names, (QStringList{u"admin"_s, u"carol"_s}));
}

// With the admin row selected, a user added without choosing a permission is
// an ordinary user.
void TestSettingsDialogs::newUserStartsAsOrdinaryUser()
{
    QVERIFY(m_fixture->WriteUsers({{u"admin"_s, QVariant(), 0, 0, 0, u"2014-01-06 17:06:01"_s}}));
    CUserMannageDlg dlg(LoginModel::UserDbSettings(m_fixture->app().folder()));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // With the admin row selected, the permission combo holds data 0. A click on empty space
    // switches it to 1, and that value is stored in the third field of the new row.
    QCOMPARE(dlg.SelectionMark(), 0);
    QCOMPARE(dlg.m_comboPerm->currentData().toInt(), 0);
    const QPoint empty(10, dlg.m_listUser->viewport()->height() - 5);
    QTest::mouseClick(dlg.m_listUser->viewport(), Qt::LeftButton, {}, empty);
    QCOMPARE(dlg.m_comboPerm->currentData().toInt(), 1);
    QTest::keyClicks(dlg.m_editName, u"dave"_s);
    QTest::keyClicks(dlg.m_editPwd, u"pw"_s);
    QTest::keyClicks(dlg.m_editConfirm, u"pw"_s);
    QTest::mouseClick(dlg.m_btnAdd, Qt::LeftButton);
    QCOMPARE(dlg.m_listUser->topLevelItemCount(), 2);
    QCOMPARE(dlg.m_listUser->topLevelItem(1)->text(1), u"Ordinary user"_s);
    QVERIFY(m_fixture->UserRows().last().startsWith(u"dave|"_s));
    QCOMPARE(m_fixture->UserRows().last().section(u'|', 2, 2), u"1"_s);

    // Choosing the superuser permission still gives it.
    QTest::mouseClick(dlg.m_listUser->viewport(), Qt::LeftButton, {}, empty);
    QTest::keyClicks(dlg.m_editName, u"erin"_s);
    QTest::keyClicks(dlg.m_editPwd, u"pw"_s);
    QTest::keyClicks(dlg.m_editConfirm, u"pw"_s);
    // Picks the entry by its data rather than its position, so the check does not depend on the
    // order of the combo entries.
    dlg.m_comboPerm->setCurrentIndex(dlg.m_comboPerm->findData(0));
    QTest::mouseClick(dlg.m_btnAdd, Qt::LeftButton);
    QCOMPARE(m_fixture->UserRows().last().section(u'|', 2, 2), u"0"_s);
}

void TestSettingsDialogs::workModeShowsTheModeInForce()
{
    MainFrameState hub(m_fixture->app().folder(), m_fixture->app().log());
    ShellFrameState frame(hub.Status(), hub.Registry(), hub.Comms(), hub.DataDb(), m_fixture->app().folder(), m_fixture->app().log());
    // The frame state runs mode 1, which the dialog shows as its first radio button with the IP
    // and port boxes disabled.
    frame.SetWorkModeSettings(1, 60000, u"10.0.0.5"_s);
    ProgramConfig config(m_fixture->app().folder());
    {
        CWorkModeDlg dlg(frame);
        dlg.show();
        QVERIFY(dlg.m_radio[0]->isChecked());
        QVERIFY(!dlg.m_editIp->isEnabled());
        QVERIFY(!dlg.m_editPort->isEnabled());
        QCOMPARE(dlg.m_editPort->text(), u"60000"_s);
        dlg.m_radio[2]->click();
        QVERIFY(dlg.m_editIp->isEnabled());
        // 70000 is above 65535. OK shows the port message, the dialog stays open and the config
        // keeps mode 1.
        dlg.m_editPort->setText(u"70000"_s);
        m_fixture->boxes().clear();
        dlg.OnOK();
        QCOMPARE(m_fixture->boxes().last().text, u"Please enter a port from 1 to 65535"_s);
        QVERIFY(dlg.isVisible());
        QCOMPARE(config.WorkMode(), 1);
        dlg.m_editPort->setText(u"61000"_s);
        dlg.m_editIp->setText(u"10.0.0.9"_s);
        dlg.OnOK();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(m_fixture->boxes().last().text, u"Takes effect after a restart!"_s);
    }
    // The third radio button is saved as mode 3, together with the new port and IP.
    QCOMPARE(config.WorkMode(), 3);
    QCOMPARE(config.WorkModePort(), 61000);
    QCOMPARE(config.WorkModeIp(), u"10.0.0.9"_s);
    // Reopened, it shows the mode in force again.
    CWorkModeDlg again(frame);
    again.show();
    QVERIFY(again.m_radio[0]->isChecked());
    QCOMPARE(again.m_editIp->text(), u"10.0.0.9"_s);
}

void TestSettingsDialogs::databaseDialogCancelAndEmptyField()
{
    ProgramConfig config(m_fixture->app().folder());
    config.SetDbType(1);
    // The config says type 1, but the dialog is given kind 0. The fields start from the defaults,
    // and the user name and password are empty.
    CDBSettingDlg dlg(m_fixture->app().folder(), 0);   // the program runs on the local file
    dlg.show();
    QCOMPARE(dlg.m_editServer->text(), u"127.0.0.1"_s);
    QCOMPARE(dlg.m_editDatabase->text(), u"corvane"_s);
    QVERIFY(dlg.m_editUser->text().isEmpty());
    QVERIFY(dlg.m_editPwd->text().isEmpty());
    dlg.m_editPwd->setText(u"pw"_s);
    // OK with an empty user name only raises a message. The typed password stays and no server is
    // written.
    QTest::mouseClick(dlg.m_btnOk, Qt::LeftButton);
    QCOMPARE(m_fixture->boxes().last().text, u"Please enter a user name"_s);
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.m_editPwd->text(), u"pw"_s);
    QVERIFY(config.DbServer().isEmpty());
    QTest::mouseClick(dlg.m_btnCancel, Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    // Cancel writes the kind passed to the dialog, 0, over the 1 set above.
    QCOMPARE(config.DbType(), 0);
}

void TestSettingsDialogs::databaseCancelWritesTheKindTheFrameRuns()
{
    // The frame runs on the server its config.ini names (nobody listens there:
    // the frame stays up).
    ProgramConfig config(m_fixture->app().folder());
    // Nothing listens on port 1 of the loopback address, and the frame must still come up running
    // type 1.
    config.SetDbMenuID(kCmdSqlServer);
    config.SetDbType(1);
    config.SetDbServer(u"127.0.0.1:1"_s);
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    QCOMPARE(frame.State().DataDb().DbType(), 1);
    // The file says the local file by now; Cancel puts back the kind the program runs with.
    config.SetDbType(0);
    bool cancelled = false;
    // Queued with zero delay, so it runs inside the modal loop that trigger() starts. Without it,
    // trigger() would not return. The flag shows that the dialog really was found.
    QTimer::singleShot(0, this, [&] {
        if (auto* dlg = qobject_cast<CDBSettingDlg*>(QApplication::activeModalWidget())) {
            cancelled = true;
            dlg->m_btnCancel->click();
        }
    });
    frame.Command(kCmdSqlServer)->trigger();
    QVERIFY(cancelled);
    // Cancel restores the type the frame runs with, 1, although the file said 0.
    QCOMPARE(config.DbType(), 1);
    frame.ShutDown();
}

void TestSettingsDialogs::databaseTestAbandonedWhenClosed()
{
    // The listening server gives the connection test somewhere to connect, so the test stays
    // running long enough to be cancelled.
    SilentServer silent;
    QVERIFY(silent.isListening());
    {
        CDBSettingDlg dlg(m_fixture->app().folder(), 0);
        dlg.show();
        dlg.m_editServer->setText(u"127.0.0.1:"_s + QString::number(silent.serverPort()));
        dlg.m_editUser->setText(u"op"_s);
        dlg.m_editPwd->setText(u"pw"_s);
        m_fixture->boxes().clear();
        QTest::mouseClick(dlg.m_btnTest, Qt::LeftButton);
        QVERIFY(dlg.Tester().IsRunning());
        // The GUI thread goes on: the progress bar moves while the test runs.
        QTRY_VERIFY(dlg.m_progress->value() > 1);
        QTest::mouseClick(dlg.m_btnCancel, Qt::LeftButton);
        QVERIFY(!dlg.Tester().IsRunning());
    }
    // After the worker threads have finished and queued events are delivered, no message box may
    // appear, so an abandoned test reports nothing.
    QTRY_COMPARE_WITH_TIMEOUT(ConnectionTester::ActiveWorkers(), 0, 15000);
    QCoreApplication::processEvents();
    QCOMPARE(m_fixture->boxes().count(), 0);
}

void TestSettingsDialogs::shutdownDialogLivesHidden()
{
    QVERIFY(m_fixture->WriteStations({}));
    const QString trace = m_fixture->app().filePath(u"shutdown-requested"_s);
    // The shutdown command only creates a trace file, so the test can see that it ran without
    // shutting anything down.
    QVERIFY(IniFile(ProgramConfig(m_fixture->app().folder()).path()).WriteString(u"Set", u"ShutdownCommand", u"touch \""_s + trace + u'"'));
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    // Made when first asked for; until then the frame's clock keeps the schedule.
    QVERIFY(!frame.findChild<CShutDownDlg*>());
    CShutDownDlg* dlg = frame.ShutDownDlg();
    QVERIFY(dlg);
    // The dialog is made on first request and the same pointer comes back every time, so settings
    // saved in it stay with the frame.
    QCOMPARE(frame.ShutDownDlg(), dlg);
    QVERIFY(!dlg->isVisible());
    // Takes the time it is given rather than the clock, which makes the label text exact.
    dlg->OnTimer(QDateTime(QDate(2026, 3, 1), QTime(8, 5, 9)));
    QCOMPARE(dlg->m_labelClock->text(), u"2026/03/01 08:05:09"_s);
    frame.OnCommand(kCmdShutDown);
    QVERIFY(dlg->isVisible());
    dlg->m_checkEnable->setChecked(true);
    dlg->m_timePicker->setTime(QTime(18, 30, 0));
    QTest::mouseClick(dlg->m_btnSave, Qt::LeftButton);
    QVERIFY(!dlg->isVisible());
    QCOMPARE(m_fixture->boxes().last().text, u"Saved successfully"_s);
    QVERIFY(dlg->Schedule().Enabled());
    QCOMPARE(dlg->Schedule().SetTime(), QTime(18, 30, 0));
    QCOMPARE(ProgramConfig(m_fixture->app().folder()).ShutDown(), 1);

    // The frame's clock carries it out, with the window hidden.
    frame.OnCommand(kCmdShutDown);
    // One second ahead, so the frame's clock reaches the set time and runs the command within the
    // 10 s wait while the dialog is hidden.
    dlg->m_timePicker->setDateTime(QDateTime::currentDateTime().addSecs(1));
    QTest::mouseClick(dlg->m_btnSave, Qt::LeftButton);
    QVERIFY(!dlg->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(trace), 10000);
    // So that any message box raised during shutdown is answered with OK.
    m_fixture->boxes().setAnswer(IDOK);
    frame.ShutDown();
}

void TestSettingsDialogs::monitoringPanel()
{
    QVERIFY(m_fixture->WriteStations(ShellFixture::Stations()));
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    double values[16];
    // Channel i gets the value 10.25 + i.
    for (int i = 0; i < 16; ++i)
        values[i] = 10.25 + i;
    // Returns false while no panel exists. Once the panel is open and has a station, the same call
    // returns true and fills its rows.
    QVERIFY(!frame.UpdateTipsPanel(values));
    frame.OnCommand(kCmdMonitorPanel);
    CTipsPannelDlg* panel = frame.TipsPannel();
    QVERIFY(panel);
    QVERIFY(panel->isVisible());
    QVERIFY(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // No station chosen yet: the panel's own caption, not a placeholder name.
    QCOMPARE(panel->windowTitle(), u"Monitoring panel"_s);
    panel->OnStationChanged(PanelStation());
    QCOMPARE(panel->windowTitle(), u"Hill top"_s);
    QCOMPARE(panel->m_list->topLevelItemCount(), 3);
    QCOMPARE(panel->UpdateTimeText(), u"-"_s);
    QVERIFY(frame.UpdateTipsPanel(values));
    // Channels 1, 3 and 16 land in rows 0, 1 and 2 with their elements' decimals.
    const int channels[3] = {0, 2, 15};
    const int codes[3] = {101, 102, 106};
    for (int row = 0; row < 3; ++row) {
        CEleProInfo element;
        QVERIFY(frame.State().Registry().FindBaseElement(codes[row], element));
        QCOMPARE(panel->m_list->topLevelItem(row)->text(0), element.name);
        QCOMPARE(panel->m_list->topLevelItem(row)->text(1),
                 QString::number(values[channels[row]], 'f', element.dots));
    }
    QVERIFY(panel->UpdateTimeText() != u"-"_s);

    // The running light: one segment lit, moving one step a tick.
    panel->OnTimer();
    const int lit = panel->LitSegment();
    QVERIFY(lit >= 0);
    panel->OnTimer();
    // The lit segment advances one per tick and wraps after 4, so from segment 3 it goes to 0.
    QCOMPARE(panel->LitSegment(), (lit + 1) % 4);

    // Escape fades it out, then it is hidden, not destroyed; the tray shows it again.
    QTest::keyClick(panel, Qt::Key_Escape);
    // Escape starts a fade, so the panel is still visible right after the key and must be hidden
    // within 3 s. Opening it again returns the same object with its three rows kept.
    QVERIFY(panel->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 3000);
    frame.OnCommand(kCmdMonitorPanel);
    QCOMPARE(frame.TipsPannel(), panel);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->m_list->topLevelItemCount(), 3);
    frame.ShutDown();
}

// The panel opens on what the current station sent last, and a station
// selected later shows its own last values at once, not "-" until its next poll.
void TestSettingsDialogs::monitoringPanelShowsTheNewestValues()
{
    QVERIFY(m_fixture->WriteStations(ShellFixture::Stations()));
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    frame.resize(1000, 640);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.OnResizeTabView();
    CDevTreeView* tree = frame.Tree();
    // North Ridge (1) and Harbour (2) measure air temperature on channel 1 and
    // humidity on channel 3; each sent one record.
    const auto measureAndSend = [&](const QList<int>& item, int FacIndex, double temperature, int minute) {
        tree->setCurrentIndex(TreeIndex(tree, item));
        QCOMPARE(frame.State().Status().CurStation().FacIndex, FacIndex);
        CStationRecord station = frame.State().Status().CurStation();
        int codes[16];
        std::fill(codes, codes + 16, 100);
        codes[0] = 101;
        codes[2] = 102;
        station.SetChannelElements(codes);
        frame.OnStationChanged(station, STATION_MODIFY);
        COneData record = RecordAt(2024, 5, 17, 8, minute);
        record.valid = 1;
        record.value.fill(32767);
        record.value[0] = temperature;
        record.value[2] = 55;
        frame.State().Comms().RealtimeRecord(FacIndex, record);
    };
    // The second station is sent first, so the first station is current when the panel opens.
    measureAndSend({1, 0}, 2, -3.26, 10);
    measureAndSend({0, 0}, 1, 21.5, 20);

    frame.OnCommand(kCmdMonitorPanel);
    CTipsPannelDlg* panel = frame.TipsPannel();
    QVERIFY(panel);
    QCOMPARE(panel->windowTitle(), u"North Ridge"_s);
    QCOMPARE(panel->m_list->topLevelItemCount(), 2);
    QCOMPARE(panel->m_list->topLevelItem(0)->text(1), u"21.5"_s);
    // Humidity is shown with one decimal, so 55 appears as "55.0".
    QCOMPARE(panel->m_list->topLevelItem(1)->text(1), u"55.0"_s);
    // The time is the record's, not the moment the panel opened.
    QCOMPARE(panel->UpdateTimeText(), u"2024-05-17 08:20:00"_s);

    tree->setCurrentIndex(TreeIndex(tree, {1, 0}));
    QCOMPARE(panel->windowTitle(), u"Harbour"_s);
    // −3.26 shown with one decimal is "-3.3". The time is that station's own record at minute 10.
    QCOMPARE(panel->m_list->topLevelItem(0)->text(1), u"-3.3"_s);
    QCOMPARE(panel->UpdateTimeText(), u"2024-05-17 08:10:00"_s);
    // A station that has sent nothing yet shows "-".
    tree->setCurrentIndex(TreeIndex(tree, {0, 1}));
    QCOMPARE(panel->windowTitle(), u"Summit"_s);
    QCOMPARE(panel->UpdateTimeText(), u"-"_s);
    frame.ShutDown();
}

void TestSettingsDialogs::switchDataDatabaseAndBack()
{
    TempDatabases dbs;
    CORVANE_FRESH_POSTGRES(dbs, server);
    QVERIFY(m_fixture->WriteStations(ShellFixture::Stations()));
    RecordingMessageBox& boxes = m_fixture->boxes();
    // Every question box is answered Yes, which includes the question about changing the database.
    boxes.setAnswer(IDYES);
    {
        CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
        QCOMPARE(frame.State().DataDb().Settings().engine, DbEngine::Sqlite);
        QVERIFY(frame.Command(kCmdAccess)->isChecked());
        // The operator answers the question, types the server's login and presses OK.
        bool filled = false;
        // Runs inside the modal settings dialog opened by trigger(), fills in the temporary
        // server's login and presses OK. A placeholder password is typed when the server has none.
        QTimer::singleShot(0, this, [&] {
            auto* dlg = qobject_cast<CDBSettingDlg*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            dlg->m_editServer->setText(server.host + u':' + QString::number(server.port));
            dlg->m_editDatabase->setText(server.database);
            dlg->m_editUser->setText(server.user);
            dlg->m_editPwd->setText(server.password.isEmpty() ? u"unused"_s : server.password);
            filled = true;
            dlg->m_btnOk->click();
        });
        boxes.clear();
        frame.Command(kCmdSqlServer)->trigger();
        QVERIFY(filled);
        // Exactly two boxes appear: the question and the restart notice.
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.boxes().first().text, u"Do you want to change the database?"_s);
        QCOMPARE(boxes.last().text, u"The change takes effect after a restart."_s);
        // The marks keep showing the kind of this run.
        QVERIFY(frame.Command(kCmdAccess)->isChecked());
        QVERIFY(!frame.Command(kCmdSqlServer)->isChecked());
        // The running program keeps its database until the restart.
        QCOMPARE(frame.State().DataDb().Settings().engine, DbEngine::Sqlite);
        frame.ShutDown();
    }
    {
        // The next start runs on the server: the data tables are made there.
        CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
        const DbConnectionSettings data = frame.State().DataDb().Settings();
        QCOMPARE(data.engine, DbEngine::Postgres);
        QCOMPARE(data.database, server.database);
        QVERIFY(frame.Command(kCmdSqlServer)->isChecked());
        QCOMPARE(frame.State().GetStationCount(), 4);
        // Made off the GUI thread, as the intake's writer opens the database.
        QTRY_VERIFY_WITH_TIMEOUT(frame.Monitor().Intake().Opened(IntakeWriter::Local), 10000);
        DbConnection direct;
        // The row goes in through a connection of its own and is read back through the frame's
        // settings, which shows that both reach the same database.
        QVERIFY2(direct.Open(server, u"test-direct", DbKind::None), qPrintable(direct.LastError()));
        QVERIFY(direct.Exec(u"INSERT INTO dCurrent (idfac, \"time\", e1) VALUES (?, ?, ?)"_s,
                            {2, QDateTime(QDate(2026, 3, 1), QTime(12, 0)), 21.5}));
        DbConnection viaFrame;
        QVERIFY(frame.State().DataDb().Open(viaFrame, u"test-frame"));
        QSqlQuery rows(viaFrame.Db());
        QVERIFY(rows.exec(u"SELECT idfac, e1 FROM dCurrent"_s));
        QVERIFY(rows.next());
        QCOMPARE(rows.value(0).toInt(), 2);
        QCOMPARE(rows.value(1).toDouble(), 21.5);
        // And back to the embedded file.
        boxes.clear();
        // Switching back asks and confirms the same way. The marks still show the server, because
        // that is the kind this run uses.
        frame.Command(kCmdAccess)->trigger();
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.last().text, u"The change takes effect after a restart."_s);
        QVERIFY(!frame.Command(kCmdAccess)->isChecked());
        QVERIFY(frame.Command(kCmdSqlServer)->isChecked());
        frame.ShutDown();
    }
    // A third start runs on the embedded file again, with its menu mark set.
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    QCOMPARE(frame.State().DataDb().Settings().engine, DbEngine::Sqlite);
    QVERIFY(frame.Command(kCmdAccess)->isChecked());
    frame.ShutDown();
}

void TestSettingsDialogs::screenshots_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void TestSettingsDialogs::screenshots()
{
    QFETCH(int, language);
    const Session::Scope session(Session::WithLanguage(language));
    CCorvaneApp::ApplyLanguage(language);
    QVERIFY(m_fixture->WriteStations(ShellFixture::Stations()));
    QVERIFY(m_fixture->WriteUsers({
        {u"admin"_s, QVariant(), 0, 0, 0, u"2014-01-06 17:06:01"_s},
        {u"operator"_s, u"secret"_s, 1, 1, 0, u"2026-12-14 20:00:00"_s},
    }));
    {
        CUserMannageDlg dlg(LoginModel::UserDbSettings(m_fixture->app().folder()));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(SaveScreenshot(&dlg, u"usermanage"_s + Suffix(language)));
    }
    MainFrameState hub(m_fixture->app().folder(), m_fixture->app().log());
    ShellFrameState shell(hub.Status(), hub.Registry(), hub.Comms(), hub.DataDb(), m_fixture->app().folder(), m_fixture->app().log());
    // The shell state is set to mode 3 with a port and an address, so the work-mode dialog is
    // drawn with those values.
    shell.SetWorkModeSettings(3, 60000, u"192.168.1.20"_s);
    {
        CWorkModeDlg dlg(shell);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(SaveScreenshot(&dlg, u"workmode"_s + Suffix(language)));
    }
    {
        CDBSettingDlg dlg(m_fixture->app().folder(), 0);
        dlg.show();
        // Set after show() so the picture shows a partly filled progress bar.
        dlg.m_progress->setValue(4);
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(SaveScreenshot(&dlg, u"dbsetting"_s + Suffix(language)));
    }
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    {
        CShutDownDlg* dlg = frame.ShutDownDlg();
        // Fills the clock label before the grab, because the dialog is made but its timer has not
        // run yet.
        dlg->OnTimer(QDateTime::currentDateTime());
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        QVERIFY(SaveScreenshot(dlg, u"shutdown"_s + Suffix(language)));
        dlg->hide();
    }
    frame.OnCommand(kCmdMonitorPanel);
    CTipsPannelDlg* panel = frame.TipsPannel();
    QVERIFY(panel);
    panel->OnStationChanged(PanelStation());
    double values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = 12.5 + i;
    // Values 12.5 + i fill the panel's three rows. One timer tick then lights a segment before the
    // picture is saved.
    panel->UpdateValues(values);
    panel->OnTimer();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QVERIFY(SaveScreenshot(panel, u"tipspanel"_s + Suffix(language)));
    frame.ShutDown();
}

CORVANE_TEST(TestSettingsDialogs)
#include "tst_settingsdialogs.moc"
