/*
 * Drives the main frame against a simulated station and checks what the station sheet does to the
 * frame's state, its tree and the station. Each test writes a station list through ShellFixture,
 * builds a CMainFrame on it and issues frame commands. The sheet and its setting dialogs run
 * modally, so the step for each is queued with WhenModal before the command or OnSetting call that
 * opens it, and each step ends by closing its window so that call returns. Message-box answers are
 * queued on the fixture before a command that asks.
 */
#include "../shell/ShellFixture.h"
#include "TestRegistry.h"
#include "WhenModal.h"
#include "sim/SimStation.h"
#include "sim/StationSimulator.h"
#include "core/common/Session.h"

#include "host/acquisition/PrmPages.h"
#include "host/registry/NetWorkDlg.h"
#include "host/registry/PageDevice.h"
#include "host/registry/PageIOSet.h"
#include "host/registry/SerialSetDlg.h"
#include "host/registry/SheetModifyDev.h"
#include "host/shell/DevTreeView.h"
#include "host/shell/MainFrame.h"
#include "core/shell/MainFrameState.h"
#include "ui/Office2003Button.h"

#include "core/acquisition/CommDlg.h"
#include "core/common/ResStrings.h"
#include "core/registry/StationRecord.h"
#include "core/shell/HostIds.h"
#include "core/shell/ShellGlobals.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Upper bound for the QTRY waits whose result depends on traffic with the simulated station.
constexpr int kWaitMs = 10000;

} // namespace

// The frame's commands and the tree's double click open the station sheet; a
// station added there goes online, a change reaches it, and it can be deleted.
class TestFrameSheet : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void addChangeDeleteTcpStation();
    void ordinaryUserOpensNothing();
    void settingDialogSurvivesTheNextSheetSave_data();
    void settingDialogSurvivesTheNextSheetSave();
    void addressWriteSurvivesTheNextSheetSave();
    void deleteAsksForTheStationFirst();

private:
    ShellFixture* m_fixture = nullptr;
    StationSimulator* m_sim = nullptr;
};

void TestFrameSheet::init()
{
    // Language 1 is English, as the expected tree and message texts are; user permission 0 is the
    // one that may open the sheet, as ordinaryUserOpensNothing shows.
    Session::Set({.language = 1, .userPerm = 0});
    m_fixture = new ShellFixture;
    QVERIFY(m_fixture->isValid());
    m_sim = new StationSimulator;
}

void TestFrameSheet::cleanup()
{
    delete m_sim;
    delete m_fixture;
    // Set after both objects are deleted, so the next test starts from language 0 with permission
    // 0.
    Session::Set({.language = 0, .userPerm = 0});
}

void TestFrameSheet::addChangeDeleteTcpStation()
{
    // Its 2 and 7 are the type data and address typed into the sheet below.
    SimStation* unit = m_sim->AddStation(2, 7);
    // The network dialog is given this port, so a zero result is refused before anything is typed.
    const quint16 port = m_sim->ListenTcp(0, {unit});
    QVERIFY(port != 0);
    // An empty station list, so the created station is the first and takes index 1.
    QVERIFY(m_fixture->WriteStations({}));
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    frame.resize(900, 600);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.OnResizeTabView();
    // Communication is started while there are no stations; no second start follows before the new
    // station is expected to be Connected.
    frame.OnStartAllComm();
    QCOMPARE(frame.State().GetStationCount(), 0);

    // Queued before kCmdCreateDevice because that command returns only once the modal sheet is
    // closed; the step fills the Device page, saves and clicks Close.
    WhenModal<CSheetModifyDev>([port](CSheetModifyDev* sheet) {
        CPageDevice* device = sheet->DevicePage();
        device->GroupCombo()->setEditText(u"Plain"_s);
        device->NameEdit()->setText(u"Field"_s);
        device->TypeCombo()->setCurrentIndex(device->TypeCombo()->findData(2));
        device->CommCombo()->setCurrentIndex(device->CommCombo()->findData(2));
        device->AddressEdit()->setText(u"7"_s);
        // The network dialog opens modally from OnSetting, so its step is queued first and is run
        // by the 20 ms poll while OnSetting blocks; OnOK accepts the simulator's address and port.
        WhenModal<CNetWorkDlg>([port](CNetWorkDlg* dlg) {
            dlg->IpEdit()->setText(u"127.0.0.1"_s);
            dlg->PortEdit()->setText(QString::number(port));
            dlg->OnOK();
        });
        device->OnSetting();
        // Save stores the new station; Close ends the sheet, which lets frame.OnCommand return to
        // the checks below.
        QTest::mouseClick(device->SaveButton(), Qt::LeftButton);
        QTest::mouseClick(device->CloseButton(), Qt::LeftButton);
    });
    frame.OnCommand(HostIds::kCmdCreateDevice);
    QCOMPARE(frame.State().GetStationCount(), 1);
    CStationRecord stored;
    QVERIFY(frame.State().GetDeviceByIndex(1, stored));
    QCOMPARE(stored.NetRPort, int(port));
    QCOMPARE(stored.FacComm, 2);
    QCOMPARE(frame.State().Status().CurStation().FacIndex, 1);
    // The tree path {0, 0} is the first group's first station; {0, 0, 2} is that station's third
    // child row, which carries its communication state.
    const QModelIndex station = TreeIndex(frame.Tree(), {0, 0});
    QCOMPARE(station.data().toString(), u"Field"_s);
    QTRY_COMPARE_WITH_TIMEOUT(TreeIndex(frame.Tree(), {0, 0, 2}).data().toString(),
                              u"Communication state: Connected"_s, kWaitMs);

    // A change of the time-out through the sheet of the current station.
    WhenModal<CSheetModifyDev>([](CSheetModifyDev* sheet) {
        // Opened on an existing station, the group box is not editable, unlike the one for a new
        // station.
        QVERIFY(!sheet->DevicePage()->GroupCombo()->isEditable());
        sheet->Tabs()->setCurrentIndex(3);
        sheet->IOPage()->TimeOutEdit()->setText(u"3"_s);
        QTest::mouseClick(sheet->IOPage()->SaveButton(), Qt::LeftButton);
        QTest::mouseClick(sheet->IOPage()->CloseButton(), Qt::LeftButton);
    });
    // kCmdDeviceConfig opens the sheet on the frame's current station, index 1 from the create
    // step.
    frame.OnCommand(HostIds::kCmdDeviceConfig);
    QVERIFY(frame.State().GetDeviceByIndex(1, stored));
    QCOMPARE(stored.TimeOut, 3);
    QCOMPARE(frame.State().GetStationCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(TreeIndex(frame.Tree(), {0, 0, 2}).data().toString(),
                              u"Communication state: Connected"_s, kWaitMs);

    // IDYES answers the delete confirmation; the count is polled with QTRY rather than read once.
    m_fixture->boxes().queueAnswers({IDYES});
    frame.OnCommand(HostIds::kCmdDeleteDevice);
    QTRY_COMPARE(frame.State().GetStationCount(), 0);
    QCOMPARE(frame.Tree()->model()->rowCount(), 0);
}

void TestFrameSheet::ordinaryUserOpensNothing()
{
    QVERIFY(m_fixture->WriteStations(ShellFixture::Stations()));
    // Permission 1 is set before the frame is built; the commands and the double click below must
    // all leave the sheet unopened.
    Session::Set(Session::WithUserPerm(1));
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.OnResizeTabView();
    bool opened = false;
    // One step is queued for the whole test; it stays pending through the refused attempts and
    // catches the sheet the superuser's double click opens.
    WhenModal<CSheetModifyDev>([&opened](CSheetModifyDev* sheet) {
        opened = true;
        sheet->close();
    });
    frame.OnCommand(HostIds::kCmdDeviceConfig);
    frame.OnCommand(HostIds::kCmdCreateDevice);
    const QRect first = frame.Tree()->visualRect(TreeIndex(frame.Tree(), {0, 0}));
    QTest::mouseDClick(frame.Tree()->viewport(), Qt::LeftButton, {}, first.center());
    // Gives the 20 ms poll time to see a sheet had one opened, before asserting none did.
    QTest::qWait(400);
    QVERIFY(!opened);
    // The superuser's double click opens the current station's sheet.
    Session::Set(Session::WithUserPerm(0));
    // Same frame with the new permission: the test expects the permission in force at the moment
    // of the click to decide.
    QTest::mouseDClick(frame.Tree()->viewport(), Qt::LeftButton, {}, first.center());
    QTRY_VERIFY(opened);
}

void TestFrameSheet::settingDialogSurvivesTheNextSheetSave_data()
{
    // The comm value decides which dialog OnSetting opens: 2 the network dialog, 1 the serial one.
    QTest::addColumn<int>("comm");
    QTest::newRow("network settings") << 2;
    QTest::newRow("serial settings") << 1;
}

// The Device page's setting dialogs store the station at once; a sheet closed
// without Save and opened again must start from what they stored.
void TestFrameSheet::settingDialogSurvivesTheNextSheetSave()
{
    QFETCH(int, comm);
    // One stored station with the row's comm and port 40001, which the network row then changes to
    // 40002.
    QVERIFY(m_fixture->WriteStations({{u"Field"_s, 1, u"Plain"_s, 2, comm, 40001}}));
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    frame.resize(900, 600);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.OnResizeTabView();
    QCOMPARE(frame.State().Status().CurStation().FacIndex, 1);

    // This sheet is closed without Save, so anything stored comes from the dialog's OK alone.
    WhenModal<CSheetModifyDev>([comm](CSheetModifyDev* sheet) {
        if (comm == 2) {
            WhenModal<CNetWorkDlg>([](CNetWorkDlg* dlg) {
                dlg->PortEdit()->setText(u"40002"_s);
                dlg->OnOK();
            });
        } else {
            WhenModal<CSerialSetDlg>([](CSerialSetDlg* dlg) {
                // List(1) is the list that offers 19200, the value read back through GetBaudRate
                // below.
                dlg->List(1)->setCurrentIndex(dlg->List(1)->findText(u"19200"_s));
                dlg->OnOK();
            });
        }
        sheet->DevicePage()->OnSetting();
        QTest::mouseClick(sheet->DevicePage()->CloseButton(), Qt::LeftButton);
    });
    frame.OnCommand(HostIds::kCmdDeviceConfig);
    // One check for both rows, applied to the stored record and to the frame's current station.
    const auto changed = [comm](const CStationRecord& r) {
        return comm == 2 ? r.NetRPort == 40002 : r.GetBaudRate() == 19200;
    };
    CStationRecord stored;
    QVERIFY(frame.State().GetDeviceByIndex(1, stored));
    QVERIFY(changed(stored));
    QVERIFY(changed(frame.State().Status().CurStation()));

    // The next sheet's Save writes the station as it is stored now.
    WhenModal<CSheetModifyDev>([](CSheetModifyDev* sheet) {
        // Only the address changes; a sheet that started from the record as it was before the
        // dialog would save port 40001 or the old baud rate back, and changed(stored) would fail.
        sheet->DevicePage()->AddressEdit()->setText(u"9"_s);
        QTest::mouseClick(sheet->DevicePage()->SaveButton(), Qt::LeftButton);
        QTest::mouseClick(sheet->DevicePage()->CloseButton(), Qt::LeftButton);
    });
    frame.OnCommand(HostIds::kCmdDeviceConfig);
    QVERIFY(frame.State().GetDeviceByIndex(1, stored));
    QCOMPARE(stored.FacAddress, 9);
    QVERIFY(changed(stored));
}

// A confirmed address write of a handheld station moves the station to the new
// address; the next sheet's Save must not move it back.
void TestFrameSheet::addressWriteSurvivesTheNextSheetSave()
{
    // The simulated unit gets 3 and 5, the stored station's type and address, and is served on the
    // port written into that station.
    SimStation* unit = m_sim->AddStation(3, 5);
    const quint16 port = m_sim->ListenTcp(0, {unit});
    QVERIFY(port != 0);
    QVERIFY(m_fixture->WriteStations({{u"Hand"_s, 1, u"Plain"_s, 3, 2, port, 5}}));
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    frame.resize(900, 600);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.OnResizeTabView();
    frame.OnStartAllComm();
    QCOMPARE(frame.State().Status().CurStation().FacIndex, 1);
    QTRY_COMPARE_WITH_TIMEOUT(TreeIndex(frame.Tree(), {0, 0, 2}).data().toString(),
                              u"Communication state: Connected"_s, kWaitMs);

    const QString written = u"Write system parameters: successful"_s;
    const QString read = u"Read system parameters: successful"_s;
    // Text of the latest recorded message box, or empty before any, so QTRY can poll it.
    const auto lastBox = [this] {
        return m_fixture->boxes().count() ? m_fixture->boxes().last().text : QString();
    };
    // The parameter page is built on the frame's state without being shown; OnWrite asks the
    // current station to take address 7, and the unit's address is checked once the success box
    // appears.
    CPrmHandlerwsDlg page(frame.State(), frame.State().Status(), frame.State().Comms());
    page.AddressEdit()->setText(u"7"_s);
    page.OnWrite();
    QTRY_COMPARE_WITH_TIMEOUT(lastBox(), written, kWaitMs);
    QCOMPARE(unit->Address(), 7);

    // A Save with nothing typed must keep address 7, both in the stored record and in station 1's
    // communication dialog.
    WhenModal<CSheetModifyDev>([](CSheetModifyDev* sheet) {
        QTest::mouseClick(sheet->DevicePage()->SaveButton(), Qt::LeftButton);
        QTest::mouseClick(sheet->DevicePage()->CloseButton(), Qt::LeftButton);
    });
    frame.OnCommand(HostIds::kCmdDeviceConfig);
    CStationRecord stored;
    QVERIFY(frame.State().GetDeviceByIndex(1, stored));
    QCOMPARE(stored.FacAddress, 7);
    QCOMPARE(frame.State().Comms().GetCommDlg(1)->FacAddress, 7);
    // The station still answers.
    m_fixture->boxes().clear();
    // A read through the same page after the Save must still reach the unit at its new address.
    page.OnRead();
    QTRY_COMPARE_WITH_TIMEOUT(lastBox(), read, kWaitMs);
}

// No to the first question keeps the station and asks nothing more; Yes goes
// on to the question about its data.
void TestFrameSheet::deleteAsksForTheStationFirst()
{
    QVERIFY(m_fixture->WriteStations(ShellFixture::Stations()));
    CMainFrame frame(m_fixture->app().folder(), m_fixture->app().log());
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.OnResizeTabView();
    const CStationRecord current = frame.State().Status().CurStation();
    QVERIFY(current.FacIndex >= 1);
    RecordingMessageBox& boxes = m_fixture->boxes();
    boxes.clear();
    // IDNO answers the first question, which names the current station; no second box may follow.
    boxes.queueAnswers({IDNO});
    frame.OnCommand(HostIds::kCmdDeleteDevice);
    QCOMPARE(frame.State().GetStationCount(), 4);
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.last().text.contains(current.FacName));
    QCOMPARE(boxes.last().type, MB_YESNO | MB_ICONQUESTION);

    // Yes to the station question and No to the data question still removes the station; the box
    // count goes from 1 to 3.
    boxes.queueAnswers({IDYES, IDNO});
    frame.OnCommand(HostIds::kCmdDeleteDevice);
    QTRY_COMPARE(frame.State().GetStationCount(), 3);
    QCOMPARE(boxes.count(), 3);
    QCOMPARE(boxes.last().text, LoadResString(HostIds::kStrDeleteStationData));
    // Indexes 1 to 3 are all filled after the delete and none holds the removed station.
    for (int n = 1; n <= 3; ++n) {
        CStationRecord left;
        QVERIFY(frame.State().GetDeviceByIndex(n, left));
        QVERIFY(left.FacName != current.FacName);
    }
}

CORVANE_TEST(TestFrameSheet)
#include "tst_framesheet.moc"
