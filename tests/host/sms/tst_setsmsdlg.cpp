/*
 * Tests the GSM modem settings dialog over a real SmsService: each test gets a fresh ShellFixture
 * in English, writes sms.ini or binds a serial port to a GsmSimProcess, builds a service from the
 * program folder and a library path, then builds a CSetSmsDlg over that service and the ini path.
 * Results are read from the dialog's widgets, from the service's settings in force, from the ini
 * bytes and from the message boxes the fixture records. Connect, Disconnect and sends finish
 * later, so those tests wait for the box count with long QTRY timeouts.
 */
#include "AsRoot.h"
#include "FullDisk.h"
#include "GsmSimProcess.h"
#include "ShellFixture.h"
#include "TestRegistry.h"
#include "core/common/Session.h"
#include "core/monitor/SmsIds.h"

#include "host/monitor/MonitorServices.h"
#include "host/monitor/SetSmsDlg.h"
#include "host/shell/CorvaneApp.h"
#include "host/shell/MainFrame.h"
#include "ui/GuiMessageBox.h"
#include "ui/Office2003Button.h"
#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/monitor/SmsService.h"
#include "core/monitor/SmsSettings.h"
#include "core/storage/StorageIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The port number that ProgramConfig binds to the simulator's device and that sms.ini names; the
// failure text expects it shown as "Com5", so a port number maps directly onto its "Com" name.
constexpr int kPort = 5;

// The sms library beside the test binary; the missing-library cases pass a path under "nowhere/"
// instead.
QString LibraryPath()
{
    return QCoreApplication::applicationDirPath() + u"/libsms.so"_s;
}

// Writes the raw bytes, so a case can hand-write ini text with CRLF line ends and keys in any
// order; true only when the file opened and every byte went out.
bool WriteIni(const ProgramFolder& folder, const QByteArray& bytes)
{
    QFile file(SmsIni::Path(folder));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Column 1 of each phone-list row holds the number; column 0 holds the "Mobile subscriber" label
// that showsTheFile checks.
QStringList Numbers(const CSetSmsDlg& dlg)
{
    QStringList out;
    for (int r = 0; r < dlg.PhoneList()->rowCount(); ++r)
        out.append(dlg.PhoneList()->ItemText(r, 1));
    return out;
}

} // namespace

// The GSM modem settings window over the real SMS service.
class TestSetSmsDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsTheFile_data();
    void showsTheFile();
    void missingLibraryIsReported();
    void connectUsesTheStoredPort();
    void disconnectShowsThatItIsUnderWay();
    void saveTakesEffectOnlyThen();
    void failedSaveChangesNothing_data();
    void failedSaveChangesNothing();
    void addEditAndDeleteRows();
    void settingsAreInForceFromStartUp();
    void screenshots_data();
    void screenshots();

private:
    // Made anew in init and dropped in cleanup, so each test starts with an empty program folder
    // and an empty record of boxes.
    std::unique_ptr<ShellFixture> m_fixture;
};

// Language 1 is English, so the box texts compared below are the English resource strings.
void TestSetSmsDlg::init()
{
    Session::Set(Session::WithLanguage(1));
    m_fixture = std::make_unique<ShellFixture>();
    QVERIFY(m_fixture->isValid());
}

// The fixture goes first, while the English session still holds; then the session and the
// application language both return to 0.
void TestSetSmsDlg::cleanup()
{
    m_fixture.reset();
    Session::Set(Session::WithLanguage(0));
    CCorvaneApp::ApplyLanguage(0);
}

// Each row is the ini bytes, with an empty array meaning no file at all, followed by the port and
// rate texts the combos should show, the on-off check and the listed numbers. With no file the
// dialog shows Com4, 9600 and no numbers. With iCnt=3 and phone2 blank only 111 and 333 are
// listed, so empty entries are skipped when read.
void TestSetSmsDlg::showsTheFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("baud");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("missing") << QByteArray() << u"Com4"_s << u"9600"_s << false << QStringList();
    QTest::newRow("second entry empty")
        << QByteArray("[SMS]\r\niCnt=3\r\non-off=1\r\nport=12\r\nbaud=115200\r\nphone1=111\r\nphone2=\r\nphone3=333")
        << u"Com12"_s << u"115200"_s << true << QStringList{u"111"_s, u"333"_s};
    // A port beyond the list and a rate that begins no entry select nothing.
    QTest::newRow("nothing to select") << QByteArray("[SMS]\r\nport=13\r\nbaud=7") << QString() << QString() << false
                                       << QStringList();
    // The rate is matched by its start: "96" selects the first entry beginning with it, 9600, and
    // port 1 shows as Com1, the first of the 12 entries.
    QTest::newRow("rate prefix") << QByteArray("[SMS]\r\nport=1\r\nbaud=96") << u"Com1"_s << u"9600"_s << false
                                 << QStringList();
}

// Loading reports nothing, so the box count stays 0. The service's own phone list must equal the
// dialog's, which shows that both read the file the same way. Delete starts disabled because no
// row is selected yet.
void TestSetSmsDlg::showsTheFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, port);
    QFETCH(QString, baud);
    QFETCH(bool, on);
    QFETCH(QStringList, numbers);
    // The "missing" row writes nothing, so the fixture's folder has no sms.ini.
    if (!file.isEmpty())
        QVERIFY(WriteIni(m_fixture->app().folder(), file));
    SmsService service(m_fixture->app().folder(), m_fixture->app().log(), Session::Current().language, LibraryPath());
    CSetSmsDlg dlg(service, SmsIni::Path(m_fixture->app().folder()));
    QCOMPARE(m_fixture->boxes().count(), 0);
    QCOMPARE(dlg.PortBox()->count(), 12);
    QCOMPARE(dlg.BaudBox()->count(), 13);
    QCOMPARE(dlg.PortBox()->currentText(), port);
    QCOMPARE(dlg.BaudBox()->currentText(), baud);
    QCOMPARE(dlg.OnCheck()->isChecked(), on);
    QCOMPARE(Numbers(dlg), numbers);
    for (int r = 0; r < numbers.size(); ++r) {
        QCOMPARE(dlg.PhoneList()->ItemText(r, 0), u"Mobile subscriber"_s);
        QVERIFY(dlg.PhoneList()->IsEditCell(r, 1));
    }
    QVERIFY(!dlg.Button(CSetSmsDlg::kButtonDelete)->isEnabled());
    QCOMPARE(service.Settings().phones, numbers);
}

// The missing library is reported once, while the dialog is built. Connect and Disconnect each add
// one "could not be loaded" box, giving three in all, and the title stays unchanged. A send still
// fails even though the file turns sending on and holds one number.
void TestSetSmsDlg::missingLibraryIsReported()
{
    QVERIFY(WriteIni(m_fixture->app().folder(), "[SMS]\r\niCnt=1\r\non-off=1\r\nphone1=13900000001"));
    SmsService service(m_fixture->app().folder(), m_fixture->app().log(), Session::Current().language, m_fixture->app().filePath(u"nowhere/libsms.so"));
    CSetSmsDlg dlg(service, SmsIni::Path(m_fixture->app().folder()));
    QCOMPARE(m_fixture->boxes().count(), 1);
    QCOMPARE(m_fixture->boxes().last().text, u"Missing sms.dll file!"_s);
    dlg.OnConnect();
    dlg.OnDisconnect();
    QCOMPARE(m_fixture->boxes().count(), 3);
    QCOMPARE(m_fixture->boxes().boxes().at(1).text, u"The SMS cat module could not be loaded!"_s);
    QCOMPARE(m_fixture->boxes().boxes().at(2).text, u"The SMS cat module could not be loaded!"_s);
    QCOMPARE(dlg.windowTitle(), u"SMS cat settings"_s);
    QVERIFY(!service.SendAlarmSms(1, u"alarm"_s));
}

// The simulator's device is bound to port 5, and the ini names port 5 at 19200. Choosing combo
// index 6 (port 7) without saving must not change the port that Connect opens.
void TestSetSmsDlg::connectUsesTheStoredPort()
{
    GsmSimProcess sim;
    QVERIFY(sim.isValid());
    QVERIFY(ProgramConfig(m_fixture->app().folder()).SetSerialDevice(kPort, sim.device()));
    QVERIFY(SmsIni::Write(SmsIni::Path(m_fixture->app().folder()), SmsSettings{true, kPort, 19200, {}}));
    SmsService service(m_fixture->app().folder(), m_fixture->app().log(), Session::Current().language, LibraryPath());
    CSetSmsDlg dlg(service, SmsIni::Path(m_fixture->app().folder()));
    // Chosen but not saved: the connection still takes port 5.
    dlg.PortBox()->setCurrentIndex(6);
    // OnConnect returns before the modem answers. Until the box arrives, both buttons are disabled
    // and the progress label repeats the title.
    dlg.OnConnect();
    // The answer comes later; meanwhile the window says that it connects.
    QCOMPARE(dlg.windowTitle(), u"Connecting SMS cat..."_s);
    QVERIFY(dlg.ConnectProgress()->isVisibleTo(&dlg));
    QCOMPARE(dlg.ConnectProgress()->text(), u"Connecting SMS cat..."_s);
    QVERIFY(!dlg.Button(CSetSmsDlg::kButtonConnect)->isEnabled());
    QVERIFY(!dlg.Button(CSetSmsDlg::kButtonDisconnect)->isEnabled());
    // After a successful connect only Disconnect is enabled, and the progress label is hidden
    // again.
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->boxes().count(), 1, 30000);
    QCOMPARE(m_fixture->boxes().last().text, u"SMS cat connected! (SMS cat model: CV-GSM 900)"_s);
    QCOMPARE(dlg.windowTitle(), u"SMS cat settings"_s);
    QVERIFY(!dlg.ConnectProgress()->isVisibleTo(&dlg));
    QVERIFY(!dlg.Button(CSetSmsDlg::kButtonConnect)->isEnabled());
    QVERIFY(dlg.Button(CSetSmsDlg::kButtonDisconnect)->isEnabled());

    QVERIFY(!dlg.ModemNotice()->isVisibleTo(&dlg));
    // The notice shows as soon as OnDisconnect is called, before the disconnected box is recorded.
    dlg.OnDisconnect();
    // At once the operator learns that alarms no longer reach the phones, and the window keeps saying so.
    QVERIFY(dlg.ModemNotice()->isVisibleTo(&dlg));
    QCOMPARE(dlg.ModemNotice()->text(), u"Alarm messages are not sent until Connect."_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->boxes().count(), 2, 30000);
    QCOMPARE(m_fixture->boxes().last().text, u"SMS cat disconnected!\nAlarm messages are not sent until Connect."_s);
    QVERIFY(dlg.Button(CSetSmsDlg::kButtonConnect)->isEnabled());
    QVERIFY(!dlg.Button(CSetSmsDlg::kButtonDisconnect)->isEnabled());

    // Port 5 is rebound to a file that does not exist, so the next Connect fails, and its box
    // names that path alongside Com5.
    QVERIFY(ProgramConfig(m_fixture->app().folder()).SetSerialDevice(kPort, m_fixture->app().filePath(u"no-tty")));
    dlg.OnConnect();
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->boxes().count(), 3, 30000);
    // It names the port it tried: the stored one, not the one chosen above.
    QCOMPARE(m_fixture->boxes().last().text,
             u"SMS cat connection failed! (Please connect the SMS cat again)\nPort tried: Com%1 (%2) (the saved one; "
             u"save a changed port first)"_s.arg(kPort).arg(m_fixture->app().filePath(u"no-tty"_s)));
    QVERIFY(dlg.Button(CSetSmsDlg::kButtonConnect)->isEnabled());
    QVERIFY(!dlg.Button(CSetSmsDlg::kButtonDisconnect)->isEnabled());
    // A failed Connect leaves no notice, because the service was asked to connect and will try
    // again at the next alarm.
    QVERIFY(!dlg.ConnectProgress()->isVisibleTo(&dlg));
    // Asked to connect, the service tries again by itself at the next alarm.
    QVERIFY(!dlg.ModemNotice()->isVisibleTo(&dlg));
}

// Behind a send that takes its time, Disconnect shows that it is under way as
// Connect does, and a Connect is taken only once it is done: the operator's
// last box is the last thing asked.
void TestSetSmsDlg::disconnectShowsThatItIsUnderWay()
{
    // With --hold-answer the simulator keeps its reply to a message until releaseAnswers, so the
    // send below keeps the service busy.
    GsmSimProcess sim({u"--hold-answer"_s});
    QVERIFY(sim.isValid());
    QVERIFY(ProgramConfig(m_fixture->app().folder()).SetSerialDevice(kPort, sim.device()));
    QVERIFY(SmsIni::Write(SmsIni::Path(m_fixture->app().folder()), SmsSettings{true, kPort, 9600, {u"13900000001"_s}}));
    SmsService service(m_fixture->app().folder(), m_fixture->app().log(), Session::Current().language, LibraryPath());
    CSetSmsDlg dlg(service, SmsIni::Path(m_fixture->app().folder()));
    // The test waits until the simulator holds the message, so the Disconnect clicked next is
    // queued behind the unanswered send.
    QVERIFY(service.SendAlarmSms(1, u"alarm"_s));
    QTRY_COMPARE_WITH_TIMEOUT(sim.messages().size(), 1, 30000);
    COffice2003Button* connectButton = dlg.Button(CSetSmsDlg::kButtonConnect);
    COffice2003Button* disconnectButton = dlg.Button(CSetSmsDlg::kButtonDisconnect);
    disconnectButton->click();
    QCOMPARE(dlg.windowTitle(), u"Disconnecting SMS cat..."_s);
    QVERIFY(dlg.ConnectProgress()->isVisibleTo(&dlg));
    QCOMPARE(dlg.ConnectProgress()->text(), u"Disconnecting SMS cat..."_s);
    QVERIFY(dlg.ModemNotice()->isVisibleTo(&dlg));
    QVERIFY(!connectButton->isEnabled());
    QVERIFY(!disconnectButton->isEnabled());
    // This click lands on the disabled Connect, and QAbstractButton::click does nothing on a
    // disabled button; after the release, exactly one box (the disconnected one) shows that no
    // Connect was taken.
    connectButton->click();
    sim.releaseAnswers();
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->boxes().count(), 1, 30000);
    QCOMPARE(m_fixture->boxes().last().text, u"SMS cat disconnected!\nAlarm messages are not sent until Connect."_s);
    QCOMPARE(dlg.windowTitle(), u"SMS cat settings"_s);
    QVERIFY(!dlg.ConnectProgress()->isVisibleTo(&dlg));
    QVERIFY(connectButton->isEnabled());
    QVERIFY(!disconnectButton->isEnabled());
    // Nothing else was asked meanwhile.
    QTest::qWait(300);
    // After another 300 ms the count is still 1, so no late connect box arrived.
    QCOMPARE(m_fixture->boxes().count(), 1);
    connectButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->boxes().count(), 2, 30000);
    QCOMPARE(m_fixture->boxes().last().text, u"SMS cat connected! (SMS cat model: CV-GSM 900)"_s);
    QVERIFY(!dlg.ModemNotice()->isVisibleTo(&dlg));
    QVERIFY(disconnectButton->isEnabled());
}

// Unchecking sending, picking port index 1 and rate index 10, and blanking the second number all
// change nothing in force until OnSave. Index 1 becomes port 2 and index 10 becomes 115200. The
// blanked number is saved as an empty entry, while RepeatMinutes=15 and ClearMinutes=3, which the
// dialog does not show, survive the save.
void TestSetSmsDlg::saveTakesEffectOnlyThen()
{
    // The repeat and clear times of alarms are set by hand in the file: Save keeps them.
    QVERIFY(WriteIni(m_fixture->app().folder(), "[SMS]\r\niCnt=2\r\non-off=1\r\nport=4\r\nbaud=9600\r\nRepeatMinutes=15\r\n"
                     "ClearMinutes=3\r\nphone1=111\r\nphone2=222"));
    SmsService service(m_fixture->app().folder(), m_fixture->app().log(), Session::Current().language, LibraryPath());
    CSetSmsDlg dlg(service, SmsIni::Path(m_fixture->app().folder()));
    dlg.OnCheck()->setChecked(false);
    dlg.PortBox()->setCurrentIndex(1);
    dlg.BaudBox()->setCurrentIndex(10);
    dlg.PhoneList()->SetItemText(1, 1, QString());
    QCOMPARE(service.Settings(), (SmsSettings{true, 4, 9600, {u"111"_s, u"222"_s}, 15, 3}));
    dlg.OnSave();
    QCOMPARE(m_fixture->boxes().last().text, u"Saved successfully"_s);
    const SmsSettings saved{false, 2, 115200, {u"111"_s, QString()}, 15, 3};
    QCOMPARE(service.Settings(), saved);
    QFile file(SmsIni::Path(m_fixture->app().folder()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray expected;
    QVERIFY(SmsIni::Format(saved, expected));
    // The file must match SmsIni::Format byte for byte, so the dialog writes no other layout.
    QCOMPARE(file.readAll(), expected);
    QCOMPARE(SmsIni::Read(SmsIni::Path(m_fixture->app().folder())).clearMinutes, 3);
    // Sending is off after the save, so an alarm send is refused.
    QVERIFY(!service.SendAlarmSms(1, u"alarm"_s));
}

// Both rows make the write fail: one puts a directory at the ini path, the other fills the disk
// that holds it.
void TestSetSmsDlg::failedSaveChangesNothing_data()
{
    QTest::addColumn<bool>("fullDisk");
    // A folder where the file should be cannot be replaced.
    QTest::newRow("a folder in its place") << false;
    QTest::newRow("a full disk") << true;
}

// A Save that fails changes neither the file nor the settings in force, and
// says which file and why, as config.ini's box does.
void TestSetSmsDlg::failedSaveChangesNothing()
{
    // Only the full-disk row runs under CORVANE_AS_ROOT, with a 60 s limit.
    QFETCH(bool, fullDisk);
    if (fullDisk)
        CORVANE_AS_ROOT(60000);
    const QByteArray old = "[SMS]\r\niCnt=1\r\nphone1=13800000000";
    FullDisk disk;
    QString path = SmsIni::Path(m_fixture->app().folder());
    QString error;
    // On the full disk, the dialog gets the path of the prepared Lang/sms.ini holding the old
    // text. In the other row mkpath makes a directory at the ini path, so the service reads its
    // defaults there.
    if (fullDisk) {
        QVERIFY2(disk.Prepare({{u"Lang/sms.ini"_s, old}}, &error), qPrintable(error));
        path = QDir::cleanPath(disk.Path(u"Lang/sms.ini"_s));
    } else {
        QVERIFY(QDir().mkpath(path));
    }
    SmsService service(m_fixture->app().folder(), m_fixture->app().log(), Session::Current().language, LibraryPath());
    CSetSmsDlg dlg(service, path);
    const SmsSettings before = service.Settings();
    dlg.OnCheck()->setChecked(true);
    dlg.OnSave();
    // The box fills the storage "settings not saved" string with the path and the system's error
    // text for that case.
    QCOMPARE(m_fixture->boxes().last().text,
             LoadResString(StorageIds::kStrSettingsNotSaved)
                 .arg(path, fullDisk ? u"No space left on device"_s : u"Is a directory"_s));
    // Checking sending before the failed save leaves it off in force.
    QCOMPARE(service.Settings(), before);
    QVERIFY(!service.Settings().on);
    if (fullDisk) {
        QCOMPARE(disk.ChangedFiles(), QStringList());
        QCOMPARE(disk.Leftovers(), QStringList());
    } else {
        QVERIFY(QFileInfo(path).isDir());
    }
}

// With no current cell, Delete only asks the operator to select a row.
void TestSetSmsDlg::addEditAndDeleteRows()
{
    QVERIFY(WriteIni(m_fixture->app().folder(), "[SMS]\r\niCnt=3\r\nphone1=111\r\nphone2=222\r\nphone3=333"));
    SmsService service(m_fixture->app().folder(), m_fixture->app().log(), Session::Current().language, LibraryPath());
    CSetSmsDlg dlg(service, SmsIni::Path(m_fixture->app().folder()));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.PhoneList()->setCurrentCell(-1, -1);
    dlg.OnDeleteUser();
    QCOMPARE(m_fixture->boxes().last().text, u"Please select the item to delete"_s);

    // A click on a row enables Delete user, a click beside the rows disables it.
    CComboListCtrl* list = dlg.PhoneList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1, 0)).center());
    QVERIFY(dlg.Button(CSetSmsDlg::kButtonDelete)->isEnabled());
    // The point at x 5, three pixels above the viewport's bottom, falls below the three rows,
    // which clears the selection and disables Delete.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, list->viewport()->height() - 3));
    QVERIFY(!dlg.Button(CSetSmsDlg::kButtonDelete)->isEnabled());

    // Deleting row 1 leaves 111 and 333; only the two remaining rows keep an editable number cell.
    list->setCurrentCell(1, 0);
    dlg.OnDeleteUser();
    QCOMPARE(Numbers(dlg), (QStringList{u"111"_s, u"333"_s}));
    QVERIFY(list->IsEditCell(0, 1) && list->IsEditCell(1, 1));
    QVERIFY(!list->IsEditCell(2, 1));

    // Add appends a labelled row at index 2 with an editable number cell.
    dlg.OnAddUser();
    QCOMPARE(list->rowCount(), 3);
    QCOMPARE(list->ItemText(2, 0), u"Mobile subscriber"_s);
    QVERIFY(list->IsEditCell(2, 1));
    // Only a number (or nothing) is taken from the in-place edit.
    m_fixture->boxes().clear();
    // OnCellEditEnd returns true to accept a value: a leading plus with digits passes, and so does
    // an empty cell. Text with a space is refused, and only that refusal records a box.
    QVERIFY(dlg.OnCellEditEnd(list, 2, 1, u"+8613900000009"_s));
    QVERIFY(dlg.OnCellEditEnd(list, 2, 1, QString()));
    QVERIFY(!dlg.OnCellEditEnd(list, 2, 1, u"139 0000"_s));
    QCOMPARE(m_fixture->boxes().count(), 1);
    QVERIFY(m_fixture->boxes().last().text.startsWith(u"Invalid phone number"_s));
}

// The main frame reads sms.ini while it is built, yet creates no settings dialog until command
// 32819 fires. The dialog is parented to the frame, OnExit only hides it, and a second trigger
// shows that same object again.
void TestSetSmsDlg::settingsAreInForceFromStartUp()
{
    QVERIFY(SmsIni::Write(SmsIni::Path(m_fixture->app().folder()), SmsSettings{true, 7, 4800, {u"13900000001"_s}}));
    QVERIFY(m_fixture->WriteStations(ShellFixture::Stations()));
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    QCOMPARE(frame.Monitor().Sms().Settings(), (SmsSettings{true, 7, 4800, {u"13900000001"_s}}));
    QVERIFY(!frame.Monitor().SmsDialog());
    // The menu command makes the window once, then only shows it.
    frame.Command(32819)->trigger();
    CSetSmsDlg* dlg = frame.Monitor().SmsDialog();
    QVERIFY(dlg && dlg->isVisible());
    QCOMPARE(dlg->parentWidget(), &frame);
    dlg->OnExit();
    QVERIFY(!dlg->isVisible());
    frame.Command(32819)->trigger();
    QCOMPARE(frame.Monitor().SmsDialog(), dlg);
    QVERIFY(dlg->isVisible());
}

void TestSetSmsDlg::screenshots_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

// The test runs for each language, and the window must keep one size through its connecting,
// connected and disconnecting views. Port 3 is bound to a simulator that holds its answers, and
// two numbers are stored, so a send to the first keeps a Connect waiting behind it.
void TestSetSmsDlg::screenshots()
{
    QFETCH(int, language);
    const Session::Scope session(Session::WithLanguage(language));
    CCorvaneApp::ApplyLanguage(language);
    const QString suffix = language == 0 ? u"_zh"_s : u"_en"_s;
    // A modem that holds its answer to a message, so that a Connect waits behind it.
    GsmSimProcess sim({u"--hold-answer"_s});
    QVERIFY(sim.isValid());
    QVERIFY(ProgramConfig(m_fixture->app().folder()).SetSerialDevice(3, sim.device()));
    QVERIFY(SmsIni::Write(SmsIni::Path(m_fixture->app().folder()), SmsSettings{true, 3, 9600, {u"+8613900000001"_s, u"13900000002"_s}}));
    SmsService service(m_fixture->app().folder(), m_fixture->app().log(), Session::Current().language, LibraryPath());
    CSetSmsDlg dlg(service, SmsIni::Path(m_fixture->app().folder()));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Returns the text of the first visible, non-wrapping label narrower than its size hint, or of
    // any button narrower than its hint; an empty result means every text fits.
    const auto fits = [&dlg] {
        for (QLabel* label : dlg.findChildren<QLabel*>()) {
            if (label->isVisible() && label->width() < label->sizeHint().width() && !label->wordWrap())
                return label->text();
        }
        for (QAbstractButton* button : dlg.findChildren<QAbstractButton*>()) {
            if (button->width() < button->sizeHint().width())
                return button->text();
        }
        return QString();
    };
    QCOMPARE(fits(), QString());
    // The window keeps its size whatever it shows under way: its buttons stay where the operator saw them.
    const QSize size = dlg.size();
    QVERIFY(SaveScreenshot(&dlg, u"sms_settings"_s + suffix));

    QVERIFY(service.SendAlarmSms(1, u"alarm"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!sim.messages().isEmpty(), 30000);
    // OnConnect waits behind the held send; after 50 ms the progress label must be showing.
    dlg.OnConnect();
    QTest::qWait(50);
    QVERIFY(dlg.ConnectProgress()->isVisible());
    QCOMPARE(fits(), QString());
    QCOMPARE(dlg.size(), size);
    QVERIFY(SaveScreenshot(&dlg, u"sms_settings_connecting"_s + suffix));
    sim.releaseAnswers();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.ConnectProgress()->isVisible(), 30000);
    // The message to the second number goes once connected.
    QTRY_COMPARE_WITH_TIMEOUT(sim.messages().size(), 2, 30000);
    sim.releaseAnswers();
    QTest::qWait(50);
    QCOMPARE(fits(), QString());
    QCOMPARE(dlg.size(), size);
    QVERIFY(SaveScreenshot(&dlg, u"sms_settings_connected"_s + suffix));

    // Behind a send whose answer the modem holds, the Disconnect is seen under way.
    QVERIFY(service.SendAlarmSms(1, u"alarm again"_s));
    QTRY_COMPARE_WITH_TIMEOUT(sim.messages().size(), 3, 30000);
    dlg.OnDisconnect();
    QVERIFY(dlg.ModemNotice()->isVisible());
    QTest::qWait(50);
    QVERIFY(dlg.ConnectProgress()->isVisible());
    QCOMPARE(fits(), QString());
    QCOMPARE(dlg.size(), size);
    QVERIFY(SaveScreenshot(&dlg, u"sms_settings_disconnecting"_s + suffix));
    sim.releaseAnswers();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.ConnectProgress()->isVisible(), 30000);
    QCOMPARE(fits(), QString());
    QCOMPARE(dlg.size(), size);
    QVERIFY(SaveScreenshot(&dlg, u"sms_settings_disconnected"_s + suffix));
    // The connected and disconnected boxes may still be arriving, so the test waits for at least
    // two before clearing the record.
    QTRY_VERIFY_WITH_TIMEOUT(m_fixture->boxes().count() >= 2, 30000);
    m_fixture->boxes().clear();

    // Its messages, under the caption the missing library's message gets.
    SmsService missing(m_fixture->app().folder(), m_fixture->app().log(), Session::Current().language, m_fixture->app().filePath(u"nowhere/libsms.so"));
    CSetSmsDlg without(missing, SmsIni::Path(m_fixture->app().folder()));
    QCOMPARE(m_fixture->boxes().count(), 1);
    const RecordingMessageBox::Box shown = m_fixture->boxes().last();
    const QList<std::pair<unsigned, QString>> texts{
        {SmsIds::kStrMissingLibrary, LoadResString(SmsIds::kStrMissingLibrary)},
        {SmsIds::kStrModuleFailed, LoadResString(SmsIds::kStrModuleFailed)},
        {SmsIds::kStrConnected, LoadResString(SmsIds::kStrConnected).replace(u"%s"_s, u"CV-GSM 900"_s)},
        {SmsIds::kStrConnectFailed, LoadResString(SmsIds::kStrConnectFailed) + u'\n'
                                        + LoadResString(SmsIds::kStrPortTried).arg(u"Com3 (/dev/ttyS2)"_s)},
        {SmsIds::kStrDisconnected, LoadResString(SmsIds::kStrDisconnected) + u'\n' + LoadResString(SmsIds::kStrNotSentUntilConnect)},
        {SmsIds::kStrBadNumber, LoadResString(SmsIds::kStrBadNumber).replace(u"%s"_s, u"139 0000"_s)},
        // Save on a full disk.
        {SmsIds::kStrSaveFailed, LoadResString(StorageIds::kStrSettingsNotSaved)
                                     .arg(SmsIni::Path(ProgramFolder(u"/home/operator/.local/share/corvane"_s)),
                                          u"No space left on device"_s)}};
    for (const auto& [id, text] : texts) {
        // The unique_ptr owns each created box, so every box is deleted before the next one is
        // made.
        std::unique_ptr<QMessageBox> box(GuiMessageBox::CreateBox(text, shown.caption, shown.type));
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QVERIFY(SaveScreenshot(box.get(), u"sms_message_%1"_s.arg(id) + suffix));
    }
}


CORVANE_TEST(TestSetSmsDlg)
#include "tst_setsmsdlg.moc"
