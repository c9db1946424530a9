/*
 * Exercises the station sheet offscreen on a SheetFixture: each test shows the sheet on a new
 * station or on a copy of a stored one, types and clicks through its pages, and checks the
 * fixture's stored records, its published notifications and its recorded message texts. The list
 * helpers click a cell to open the list's editor and then act on that editor. AddCustomElement
 * queues a WhenModal step before OnCustom opens the custom-element dialog. The screenshot test
 * saves every page and dialog in both languages, and cleanup returns the session and the
 * application to language 0.
 */
#include "../../core/registry/SheetFixture.h"
#include "../shell/ShellFixture.h"
#include "TestRegistry.h"
#include "WhenModal.h"
#include "core/common/Session.h"
#include "core/registry/RegistryIds.h"

#include "host/registry/NetWorkDlg.h"
#include "host/registry/PageDevice.h"
#include "host/registry/PageEleCfg.h"
#include "host/registry/PageEleDef.h"
#include "host/registry/PageIOSet.h"
#include "host/registry/PageSensor.h"
#include "host/registry/SerialSetDlg.h"
#include "host/registry/SheetModifyDev.h"
#include "host/registry/SheetPage.h"
#include "host/shell/CorvaneApp.h"
#include "ui/Office2003Button.h"

#include "core/common/ResStrings.h"
#include "core/shell/ShellGlobals.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Shows the sheet on a copy of the stored station.
bool ShowOn(SheetFixture& f, CSheetModifyDev& sheet, int FacIndex)
{
    // GetDeviceByIndex fills a local record, so the sheet works on a copy and the stored station
    // changes only through the sheet's own Save; a missing index returns false before anything is
    // shown.
    CStationRecord stored;
    if (!f.state.GetDeviceByIndex(FacIndex, stored))
        return false;
    sheet.Model().BeginModify(stored);
    sheet.show();
    return QTest::qWaitForWindowExposed(&sheet);
}

// Shows the sheet on a new station.
bool ShowNew(CSheetModifyDev& sheet)
{
    sheet.Model().BeginAdd();
    sheet.show();
    return QTest::qWaitForWindowExposed(&sheet);
}

// Chooses an entry in the drop-down of the element cell of a row, as a click does.
bool ChooseElement(CComboListCtrl* list, int row, const QString& name)
{
    // Column 1 holds the element; a click on the centre of its cell opens the list's editor there.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 1)).center());
    auto* box = qobject_cast<QComboBox*>(list->Editor());
    // False when the cell opened no combo box or the name is not among its entries, so the
    // caller's QVERIFY reports the missing choice.
    if (!box || box->findText(name) < 0)
        return false;
    const int entry = box->findText(name);
    box->setCurrentIndex(entry);
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's pick; the
    // signal is emitted by hand so the list reacts as to a real choice.
    emit box->activated(entry);
    return true;
}

// Types a text into an edit cell and ends the edit with Enter.
bool TypeInCell(CComboListCtrl* list, int row, int column, const QString& text)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(row, column)).center());
    auto* edit = qobject_cast<QLineEdit*>(list->Editor());
    if (!edit)
        return false;
    // Selecting first makes the typed text replace the old value rather than add to it; Return
    // then ends the edit.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    return true;
}

// Makes an element of the station's own in the custom-element dialog of the
// Elements page, as a person does.
void AddCustomElement(CSheetModifyDev& sheet, const QString& name, const QString& parent)
{
    // Queued before OnCustom, which opens the dialog modally; the row OnAdd makes is taken as row
    // 0, which holds while the station has no elements of its own.
    WhenModal<CPageEleDef>([name, parent](CPageEleDef* dlg) {
        dlg->OnAdd();
        CComboListCtrl* rows = dlg->Elements();
        QVERIFY(TypeInCell(rows, 0, 0, name));
        QVERIFY(ChooseElement(rows, 0, parent));
        dlg->OnOK();
    });
    sheet.ElementPage()->OnCustom();
}

} // namespace

// The station sheet as a person uses it, offscreen, and its pictures.
class TestSheetModifyDev : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void addStationThroughThePages();
    void customElementsRefreshTheChannelList();
    void typedValuesSurvivePagesAndEverySave_data();
    void typedValuesSurvivePagesAndEverySave();
    void customElementsOfANewStationAreStored();
    void evaporationStationKeepsItsOwnChannel();
    void screenshots_data();
    void screenshots();
};

void TestSheetModifyDev::cleanup()
{
    // Both the session and the application return to language 0, since screenshots switches them
    // for its English row.
    Session::Set(Session::WithLanguage(0));
    CCorvaneApp::ApplyLanguage(0);
}

void TestSheetModifyDev::addStationThroughThePages()
{
    SheetFixture f;
    QVERIFY(f.app.isValid());
    CSheetModifyDev sheet(LoadResString(RegistryIds::kStrDeviceSheet), f.host);
    QVERIFY(ShowNew(sheet));

    CPageDevice* device = sheet.DevicePage();
    QVERIFY(device->GroupCombo()->isEditable());
    // A new station gets a generated name before anything is typed.
    QCOMPARE(device->NameEdit()->text(), u"Station-001"_s);
    device->GroupCombo()->setEditText(u"North"_s);
    device->NameEdit()->setText(u"N1"_s);
    device->TypeCombo()->setCurrentIndex(device->TypeCombo()->findData(2));
    device->AddressEdit()->setText(u"5"_s);
    QTest::mouseClick(device->SaveButton(), Qt::LeftButton);
    // One Save of a new station publishes an add followed by a modify.
    QCOMPARE(f.published, (QList<int>{STATION_ADD, STATION_MODIFY}));
    QCOMPARE(f.state.GetStationCount(), 1);
    // Saved, and told where the channels get their elements.
    QCOMPARE(f.Texts().size(), 1);
    QVERIFY(f.Texts().first().contains(u"\"Elements\" page"_s));
    // Wele holds the text typed into the group box, and the saved station becomes the current one.
    QCOMPARE(f.state.Status().CurStation().Wele, u"North"_s);

    // Elements: choose air temperature on channel 1 in the list and save.
    sheet.Tabs()->setCurrentIndex(1);
    CComboListCtrl* list = sheet.ElementPage()->List();
    QCOMPARE(list->rowCount(), 16);
    QVERIFY(sheet.ElementPage()->CustomButton()->isVisible());
    QVERIFY(ChooseElement(list, 0, u"Air temperature"_s));
    // Polled because the range column fills in after the choice; the row's data is then the chosen
    // element's code, 101.
    QTRY_COMPARE(list->ItemText(0, 2), u"-50℃-50℃"_s);
    QCOMPARE(list->ItemData(0), 101);
    QTest::mouseClick(sheet.ElementPage()->SaveButton(), Qt::LeftButton);
    CStationRecord stored;
    QVERIFY(f.state.GetDeviceByIndex(1, stored));
    int codes[16];
    stored.GetChannelElements(codes, 16);
    QCOMPARE(codes[0], 101);

    // Communication: an empty time-out is refused, a value is published.
    sheet.Tabs()->setCurrentIndex(3);
    CPageIOSet* io = sheet.IOPage();
    // A new station's time-out starts at 10, the value still expected when no page changes it.
    QCOMPARE(io->TimeOutEdit()->text(), u"10"_s);
    io->TimeOutEdit()->clear();
    // The published list's size before and after shows that the refused Save published nothing.
    const qsizetype before = f.published.size();
    QTest::mouseClick(io->SaveButton(), Qt::LeftButton);
    QCOMPARE(f.boxes.last().text, u"Cannot be set to empty. Please set a value!"_s);
    QCOMPARE(f.published.size(), before);
    io->TimeOutEdit()->setText(u"4"_s);
    QTest::mouseClick(io->SaveButton(), Qt::LeftButton);
    QVERIFY(f.state.GetDeviceByIndex(1, stored));
    QCOMPARE(stored.TimeOut, 4);
    QCOMPARE(f.state.GetStationCount(), 1);

    // The sensor page shows what the element page saved.
    sheet.Tabs()->setCurrentIndex(2);
    // One row: channel 1's Air temperature, as the Elements page saved it.
    QCOMPARE(sheet.SensorPage()->List()->rowCount(), 1);
    QCOMPARE(sheet.SensorPage()->List()->ItemText(0, 0), u"Air temperature"_s);

    QTest::mouseClick(sheet.SensorPage()->CloseButton(), Qt::LeftButton);
    // Close on any page hides the whole sheet.
    QVERIFY(!sheet.isVisible());
}

void TestSheetModifyDev::customElementsRefreshTheChannelList()
{
    SheetFixture f;
    QVERIFY(f.app.isValid());
    CStationRecord r;
    // Channels 1 and 2 carry 501 and 502, the codes of the two elements added below for station 1.
    const int codes[16] = {501, 502, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    r.SetChannelElements(codes);
    f.AddSaved(r);
    f.AddUserElement(1, 501, 101, u"T1"_s);
    f.AddUserElement(1, 502, 102, u"H2"_s);
    CSheetModifyDev sheet(LoadResString(RegistryIds::kStrDeviceSheet), f.host);
    QVERIFY(ShowOn(f, sheet, 1));
    sheet.Tabs()->setCurrentIndex(1);
    CComboListCtrl* list = sheet.ElementPage()->List();
    QCOMPARE(list->ItemData(1), 502);

    WhenModal<CPageEleDef>([](CPageEleDef* dlg) {
        dlg->Elements()->setCurrentCell(0, 0);
        dlg->OnDelete();
        dlg->OnOK();
    });
    // Deleting T1 (501) renumbers H2 from 502 to 501; channel 1 falls back to 100 and channel 2
    // must follow H2 to 501, or a Save would store a code that no longer names H2.
    sheet.ElementPage()->OnCustom();
    // H2 is 501 now, and the list says so: a Save keeps the channel on H2.
    QCOMPARE(list->ItemData(0), 100);
    QCOMPARE(list->ItemData(1), 501);
    QCOMPARE(list->ItemText(1, 1), u"H2"_s);
    QTest::mouseClick(sheet.ElementPage()->SaveButton(), Qt::LeftButton);
    CStationRecord stored;
    QVERIFY(f.state.GetDeviceByIndex(1, stored));
    int saved[16];
    stored.GetChannelElements(saved, 16);
    QCOMPARE(saved[0], 100);
    QCOMPARE(saved[1], 501);
}

void TestSheetModifyDev::typedValuesSurvivePagesAndEverySave_data()
{
    // The value is the tab index of the page whose Save button is used.
    QTest::addColumn<int>("page");
    QTest::newRow("Save on the Elements page") << 1;
    QTest::newRow("Save on the Sensor page") << 2;
    QTest::newRow("Save on the Communication page") << 3;
}

// A new station typed on the Device page, the pages looked at in between,
// saved from another page: the stored station is the one the pages show.
void TestSheetModifyDev::typedValuesSurvivePagesAndEverySave()
{
    QFETCH(int, page);
    SheetFixture f;
    QVERIFY(f.app.isValid());
    CSheetModifyDev sheet(LoadResString(RegistryIds::kStrDeviceSheet), f.host);
    QVERIFY(ShowNew(sheet));
    CPageDevice* device = sheet.DevicePage();
    CComboListCtrl* elements = sheet.ElementPage()->List();
    device->GroupCombo()->setEditText(u"North"_s);
    // selectAll so the typed name replaces the generated one.
    device->NameEdit()->selectAll();
    QTest::keyClicks(device->NameEdit(), u"Handheld 1"_s);
    device->TypeCombo()->setCurrentIndex(device->TypeCombo()->findData(2));
    device->AddressEdit()->setText(u"5"_s);

    // The Elements page shows the type chosen, and follows a change of it.
    sheet.Tabs()->setCurrentIndex(1);
    QCOMPARE(elements->rowCount(), 16);
    QVERIFY(elements->IsComboCell(0, 1));
    sheet.Tabs()->setCurrentIndex(0);
    QCOMPARE(device->TypeCombo()->currentData().toInt(), 2);
    // Type data 3 rebuilds the Elements page: four rows with fixed elements and no drop-down,
    // where type 2 had 16 rows with drop-downs.
    device->TypeCombo()->setCurrentIndex(device->TypeCombo()->findData(3));
    sheet.Tabs()->setCurrentIndex(1);
    QCOMPARE(elements->rowCount(), 4);
    QCOMPARE(elements->ItemText(0, 1), u"Air temperature"_s);
    QCOMPARE(elements->ItemData(3), 127);
    QVERIFY(!elements->IsComboCell(0, 1));

    // Everything typed is there when the Device page shows again.
    sheet.Tabs()->setCurrentIndex(0);
    QCOMPARE(device->GroupCombo()->currentText(), u"North"_s);
    QCOMPARE(device->NameEdit()->text(), u"Handheld 1"_s);
    QCOMPARE(device->TypeCombo()->currentData().toInt(), 3);
    QCOMPARE(device->AddressEdit()->text(), u"5"_s);

    // A Save elsewhere checks the Device page: an emptied name is refused there.
    device->NameEdit()->clear();
    sheet.Tabs()->setCurrentIndex(page);
    // The current tab's widget is cast to SheetPage to reach that page's own Save button.
    SheetPage* saving = qobject_cast<SheetPage*>(sheet.Tabs()->currentWidget());
    QVERIFY(saving);
    QTest::mouseClick(saving->SaveButton(), Qt::LeftButton);
    QCOMPARE(f.Texts(), QStringList{u"Please enter the device's name!"_s});
    QVERIFY(f.published.isEmpty());
    // The refusal brings the Device tab forward and puts the focus in the name box, where the
    // keyClicks below type.
    QCOMPARE(sheet.Tabs()->currentIndex(), 0);
    QCOMPARE(QApplication::focusWidget(), device->NameEdit());
    QTest::keyClicks(device->NameEdit(), u"Handheld 1"_s);

    sheet.Tabs()->setCurrentIndex(page);
    // Row 0, column 1 of the Sensor page is channel 1's calibration, read back as offsets[0].
    if (page == 2)
        QVERIFY(TypeInCell(sheet.SensorPage()->List(), 0, 1, u"0.5"_s));
    if (page == 3)
        sheet.IOPage()->TimeOutEdit()->setText(u"4"_s);
    QTest::mouseClick(saving->SaveButton(), Qt::LeftButton);
    QCOMPARE(f.published.first(), STATION_ADD);
    QCOMPARE(f.state.GetStationCount(), 1);
    CStationRecord stored;
    QVERIFY(f.state.GetDeviceByIndex(1, stored));
    QCOMPARE(stored.FacName, u"Handheld 1"_s);
    QCOMPARE(stored.Wele, u"North"_s);
    QCOMPARE(stored.FacType, 3);
    QCOMPARE(stored.FacAddress, 5);
    int codes[16];
    stored.GetChannelElements(codes, 16);
    // The first four codes are type 3's fixed elements as the Elements page listed them; channel 5
    // keeps 100.
    QCOMPARE(QList<int>(codes, codes + 5), (QList<int>{101, 102, 108, 127, 100}));
    QCOMPARE(stored.rangeMin[0], -50.0);
    QCOMPARE(stored.rangeMax[0], 50.0);
    double offsets[16];
    stored.GetCalibrations(offsets, 16);
    // Only the row that typed on its page changes that value; the others keep 0.0 and the time-out
    // 10.
    QCOMPARE(offsets[0], page == 2 ? 0.5 : 0.0);
    QCOMPARE(stored.TimeOut, page == 3 ? 4 : 10);
}

// Elements of its own made for a station that was never saved are stored
// with it, and its channels keep them.
void TestSheetModifyDev::customElementsOfANewStationAreStored()
{
    SheetFixture f;
    QVERIFY(f.app.isValid());
    CSheetModifyDev sheet(LoadResString(RegistryIds::kStrDeviceSheet), f.host);
    QVERIFY(ShowNew(sheet));
    sheet.DevicePage()->GroupCombo()->setEditText(u"North"_s);
    sheet.DevicePage()->TypeCombo()->setCurrentIndex(sheet.DevicePage()->TypeCombo()->findData(2));
    sheet.Tabs()->setCurrentIndex(1);
    QVERIFY(sheet.ElementPage()->CustomButton()->isVisible());

    // Gust under Wind speed; the new element takes code 501 and the range of its parent.
    AddCustomElement(sheet, u"Gust"_s, u"Wind speed"_s);
    CComboListCtrl* list = sheet.ElementPage()->List();
    QVERIFY(ChooseElement(list, 0, u"Gust"_s));
    QCOMPARE(list->ItemData(0), 501);
    // The parent's range, 0 to 60 m/s, which is stored as rangeMax 60 below.
    QCOMPARE(list->ItemText(0, 2), u"0m/s-60m/s"_s);
    // The station's name and group come from the Device page, left as they were.
    QTest::mouseClick(sheet.ElementPage()->SaveButton(), Qt::LeftButton);
    QCOMPARE(f.state.GetStationCount(), 1);
    // One row for station 1: code 501, parent code 108, name Gust.
    QCOMPARE(f.ElementRows(), QStringList{u"1:501:108:Gust"_s});
    CStationRecord stored;
    QVERIFY(f.state.GetDeviceByIndex(1, stored));
    int codes[16];
    stored.GetChannelElements(codes, 16);
    QCOMPARE(codes[0], 501);
    QCOMPARE(stored.rangeMax[0], 60.0);
    // The frame's current station knows its element too.
    CUserDefEle gust;
    // Found under station 1, the index the never-saved station received.
    QVERIFY(f.state.Registry().FindUserElement(501, 1, gust));
    QCOMPARE(f.state.Status().CurStation().FacIndex, 1);
}

// An evaporation station made with an element of its own on a spare
// channel, opened again after a restart and renamed: the channel keeps it.
void TestSheetModifyDev::evaporationStationKeepsItsOwnChannel()
{
    SheetFixture f;
    QVERIFY(f.app.isValid());
    {
        CSheetModifyDev sheet(LoadResString(RegistryIds::kStrDeviceSheet), f.host);
        QVERIFY(ShowNew(sheet));
        CPageDevice* device = sheet.DevicePage();
        device->GroupCombo()->setEditText(u"North"_s);
        device->NameEdit()->setText(u"Pan"_s);
        // Type data 9 is the pan; its list has 16 rows and the custom element goes on row 8,
        // channel 9.
        device->TypeCombo()->setCurrentIndex(device->TypeCombo()->findData(9));
        sheet.Tabs()->setCurrentIndex(1);
        QVERIFY(sheet.ElementPage()->CustomButton()->isVisible());
        AddCustomElement(sheet, u"PanTemp"_s, u"Air temperature"_s);
        CComboListCtrl* list = sheet.ElementPage()->List();
        QCOMPARE(list->rowCount(), 16);
        QVERIFY(ChooseElement(list, 8, u"PanTemp"_s));
        QTest::mouseClick(sheet.ElementPage()->SaveButton(), Qt::LeftButton);
        QCOMPARE(f.Texts().last(), u"Save finished!"_s);
    }
    CStationRecord stored;
    QVERIFY(f.state.GetDeviceByIndex(1, stored));
    int codes[16];
    stored.GetChannelElements(codes, 16);
    const QList<int> saved(std::begin(codes), std::end(codes));
    // Channels 1 to 8 keep the type's fixed codes, channel 9 holds 501 and channel 10 stays 100.
    QCOMPARE(saved.mid(0, 10), (QList<int>{155, 171, 164, 161, 163, 160, 162, 159, 501, 100}));

    // Reloads the station data into the state, as after a restart, before the sheet opens again.
    f.state.InitEquInfo();
    CSheetModifyDev sheet(LoadResString(RegistryIds::kStrDeviceSheet), f.host);
    QVERIFY(ShowOn(f, sheet, 1));
    sheet.Tabs()->setCurrentIndex(1);
    CComboListCtrl* list = sheet.ElementPage()->List();
    QCOMPARE(list->ItemData(8), 501);
    QCOMPARE(list->ItemText(8, 1), u"PanTemp"_s);
    sheet.Tabs()->setCurrentIndex(0);
    sheet.DevicePage()->NameEdit()->setText(u"Pan 2"_s);
    // A rename saved from the Device page must write the channel codes back unchanged, 501 on
    // channel 9 included, and leave the list showing PanTemp.
    QTest::mouseClick(sheet.DevicePage()->SaveButton(), Qt::LeftButton);
    QVERIFY(f.state.GetDeviceByIndex(1, stored));
    QCOMPARE(stored.FacName, u"Pan 2"_s);
    stored.GetChannelElements(codes, 16);
    QCOMPARE(QList<int>(std::begin(codes), std::end(codes)), saved);
    QCOMPARE(list->ItemText(8, 1), u"PanTemp"_s);
}

void TestSheetModifyDev::screenshots_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

void TestSheetModifyDev::screenshots()
{
    QFETCH(int, language);
    // Switched before the fixture and the sheet are made, so both are built in the row's language.
    CCorvaneApp::ApplyLanguage(language);
    SheetFixture f(language);
    QVERIFY(f.app.isValid());
    const QString suffix = language == 0 ? u"_zh"_s : u"_en"_s;
    CStationRecord r;
    r.FacName = language == 0 ? u"北郊站"_s : u"North"_s;
    r.Wele = language == 0 ? u"城北"_s : u"Hills"_s;
    r.ord = 1;
    // Channel 4 carries 501, the element added below with parent code 103 under a name in the
    // row's language.
    const int codes[16] = {101, 102, 110, 501, 108, 109, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    r.SetChannelElements(codes);
    f.AddSaved(r);
    f.AddUserElement(1, 501, 103, language == 0 ? u"露点二"_s : u"Dew two"_s);
    CSheetModifyDev sheet(LoadResString(RegistryIds::kStrDeviceSheet), f.host);
    QVERIFY(ShowOn(f, sheet, 1));
    // File names for the five tabs, in tab order 0 to 4.
    const char* pages[] = {"device", "elements", "sensor", "communication", "file"};
    for (int i = 0; i < 5; ++i) {
        sheet.Tabs()->setCurrentIndex(i);
        // Lets the newly shown tab paint before the sheet is grabbed.
        QCoreApplication::processEvents();
        QVERIFY(SaveScreenshot(&sheet, u"sheet_"_s + QString::fromLatin1(pages[i]) + suffix));
    }
    // The element list with its drop-down open on channel 5.
    sheet.Tabs()->setCurrentIndex(1);
    CComboListCtrl* list = sheet.ElementPage()->List();
    // Row 4, column 1 is channel 5's element cell; the click leaves its drop-down open for the
    // picture.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(4, 1)).center());
    QVERIFY(qobject_cast<QComboBox*>(list->Editor()));
    QVERIFY(SaveScreenshot(&sheet, u"sheet_elements_combo"_s + suffix));
    // The sensor list with the evaporation row's button.
    sheet.Tabs()->setCurrentIndex(2);
    CComboListCtrl* sensors = sheet.SensorPage()->List();
    QTest::mouseClick(sensors->viewport(), Qt::LeftButton, {},
                      sensors->visualRect(sensors->model()->index(2, 1)).center());
    // Row 2 of the sensor list opens a button as its editor, not a combo box or an edit.
    QVERIFY(qobject_cast<QPushButton*>(sensors->Editor()));
    QVERIFY(SaveScreenshot(&sheet, u"sheet_sensor_button"_s + suffix));

    {
        CSerialSetDlg dlg(&sheet);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.List(1)->currentText(), u"9600"_s);
        QVERIFY(SaveScreenshot(&dlg, u"sheet_serial"_s + suffix));
    }
    {
        CNetWorkDlg dlg(&sheet);
        // Set before show, these members fill the dialog; with them the IP box is disabled and the
        // port box enabled.
        dlg.m_kind = 3;
        dlg.m_port = 5000;
        dlg.m_ip = u"127.0.0.1"_s;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(!dlg.IpEdit()->isEnabled());
        QVERIFY(dlg.PortEdit()->isEnabled());
        QVERIFY(SaveScreenshot(&dlg, u"sheet_network"_s + suffix));
    }
    {
        // Built on the sheet's elements, the dialog lists the one element added above; selecting
        // it fills four attribute rows.
        CPageEleDef dlg(sheet.Elements(), &sheet);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.Elements()->rowCount(), 1);
        dlg.Elements()->selectRow(0);
        QCOMPARE(dlg.Attributes()->rowCount(), 4);
        QVERIFY(SaveScreenshot(&dlg, u"sheet_custom"_s + suffix));
    }
}

CORVANE_TEST(TestSheetModifyDev)
#include "tst_sheetmodifydev.moc"
