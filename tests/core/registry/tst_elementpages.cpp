/*
 * Drives the Elements page, the custom-element dialog, the Sensor page and parts of the Device
 * page through their models, with a fresh fixture for each test function. Most tests seed station
 * 1 in storage, open it in the sheet and edit rows as row and column indices plus text. They check
 * three places a change can land: the sheet's m_station, the rows in the database and the frame's
 * published codes and current station. Message boxes are recorded, not shown, so the tests read
 * what the operator would see.
 */
#include "SheetFixture.h"
#include "TestRegistry.h"

#include "core/registry/ElementPagesModel.h"
#include "core/registry/StationSheetModel.h"
#include "core/shell/ShellGlobals.h"

#include <QMap>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

// The Elements page, the custom-element dialog and the Sensor page without
// their windows, over the real frame state and station database.
class TestElementPages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void choicesAndElementChoice();
    void duplicateRefusedAndEmptyClears();
    void userElementTakesParentRange();
    void customButtonByType_data();
    void customButtonByType();
    void customOkRenumbersAndRemaps();
    void customRowWithoutParentStaysOpen();
    void calibrations();
    void sensorSaveAddsANewStation();
    void customElementsOfANewStation();
    void saveWithoutAnyElementSaysWhichPage();
    void channelsFollowTheDeviceType();
    void ownElementKeptThroughReopenAndRename_data();
    void ownElementKeptThroughReopenAndRename();
    void channelsWithoutARowKeepTheirElement();

private:
    // Station 1: type 2, channels air temperature, humidity, evaporation,
    // user elements 501 … 503 on channels 4 … 6 in the order 501, 503, 502.
    void StationWithUserElements();
    // Rebuilt by init for every test function: sheet is built on f's host and pages on sheet,
    // which is why cleanup drops them in reverse order.
    std::unique_ptr<SheetFixture> f;
    std::unique_ptr<StationSheetModel> sheet;
    std::unique_ptr<ElementPagesModel> pages;
};

void TestElementPages::init()
{
    f = std::make_unique<SheetFixture>();
    QVERIFY(f->app.isValid());
    sheet = std::make_unique<StationSheetModel>(f->host);
    pages = std::make_unique<ElementPagesModel>(*sheet);
}

void TestElementPages::cleanup()
{
    // pages refers to sheet, and sheet to the fixture's host, so each is dropped before the object
    // it was built on.
    pages.reset();
    sheet.reset();
    f.reset();
}

void TestElementPages::StationWithUserElements()
{
    CStationRecord r;
    r.FacName = u"S1"_s;
    // Code 100 marks a channel with no element; channels 4 to 6 hold the user elements,
    // deliberately out of numeric order.
    const int codes[16] = {101, 102, 110, 501, 503, 502, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    r.SetChannelElements(codes);
    // Nonzero offsets only on channels 1, 2 and 4; the calibrations test reads these back.
    const double offsets[16] = {0.5, -1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    r.SetCalibrations(offsets);
    // On a fresh database this station gets number 1, which the AddUserElement calls below assume.
    f->AddSaved(r);
    f->AddUserElement(1, 501, 103, u"Dew A"_s);
    f->AddUserElement(1, 502, 102, u"Hum B"_s);
    f->AddUserElement(1, 503, 101, u"Temp C"_s);
    CStationRecord stored;
    // The sheet opens the copy read back from the state, not r, so it sees what storage holds.
    QVERIFY(f->state.GetDeviceByIndex(1, stored));
    sheet->BeginModify(stored);
}

void TestElementPages::choicesAndElementChoice()
{
    StationWithUserElements();
    // Type 2 gives one row per channel, 16 in all, whether or not the channel holds an element.
    QVERIFY(pages->FillElements());
    QCOMPARE(pages->ElementRows().size(), 16);
    QCOMPARE(pages->ElementRows().at(3).name, u"Dew A"_s);
    const QStringList choices = pages->ElementChoices();
    // An empty first choice lets a row be cleared.
    QCOMPARE(choices.first(), QString());
    QCOMPARE(choices.at(1), u"Air temperature"_s);
    QCOMPARE(choices.mid(choices.size() - 3), (QStringList{u"Dew A"_s, u"Hum B"_s, u"Temp C"_s}));

    // Row 6 is channel 7; choosing by name fills the code and range from the catalogue and writes
    // rangeMax into m_station at once.
    QVERIFY(pages->ElementEditEnd(6, 1, u"Wind speed"_s));
    const ElementListRow& row = pages->ElementRows().at(6);
    QCOMPARE(row.code, 108);
    QCOMPARE(row.range, u"0m/s-60m/s"_s);
    QCOMPARE(sheet->m_station.rangeMax[6], 60.0);
    // Save publishes once, and the fixture's handler stores the station and makes it current.
    pages->SaveElements();
    QCOMPARE(f->published, QList<int>{STATION_MODIFY});
    CStationRecord stored;
    QVERIFY(f->state.GetDeviceByIndex(1, stored));
    int codes[16];
    stored.GetChannelElements(codes, 16);
    QCOMPARE(codes[6], 108);
    // The user element on channel 4 survives a save that only changed channel 7.
    QCOMPARE(codes[3], 501);
    QCOMPARE(f->Texts(), QStringList{u"Save finished!"_s});
}

void TestElementPages::duplicateRefusedAndEmptyClears()
{
    StationWithUserElements();
    QVERIFY(pages->FillElements());
    // Air temperature already sits on row 0, so row 7 is refused and keeps the empty name and code
    // 100.
    QVERIFY(!pages->ElementEditEnd(7, 1, u"Air temperature"_s));
    QCOMPARE(pages->ElementRows().at(7).name, QString());
    QCOMPARE(pages->ElementRows().at(7).code, 100);
    QCOMPARE(f->boxes.last().text, u"You cannot add the same element twice. Please select again!"_s);
    QCOMPARE(f->boxes.last().type, MB_OK | MB_ICONINFORMATION);

    // An empty text clears the row and succeeds.
    QVERIFY(pages->ElementEditEnd(1, 1, QString()));
    const ElementListRow& cleared = pages->ElementRows().at(1);
    QCOMPARE(cleared.code, 100);
    QVERIFY(cleared.name.isEmpty() && cleared.range.isEmpty() && cleared.accuracy.isEmpty()
            && cleared.compensation.isEmpty());
    QCOMPARE(sheet->m_station.rangeMax[1], 100.0);   // untouched until Save
    pages->SaveElements();
    int codes[16];
    sheet->m_station.GetChannelElements(codes, 16);
    QCOMPARE(codes[1], 100);
}

void TestElementPages::userElementTakesParentRange()
{
    StationWithUserElements();
    QVERIFY(pages->FillElements());
    // Row 4 holds 503 and is cleared first; otherwise placing 503 on row 8 would be refused as a
    // duplicate.
    QVERIFY(pages->ElementEditEnd(4, 1, QString()));
    QVERIFY(pages->ElementEditEnd(8, 1, u"Temp C"_s));
    QCOMPARE(pages->ElementRows().at(8).code, 503);
    // A user element takes the range of its parent base element.
    QCOMPARE(sheet->m_station.rangeMin[8], -50.0);
    pages->SaveElements();
    QCOMPARE(sheet->m_station.rangeMin[3], -50.0);   // 501 derives from dew point
    QCOMPARE(sheet->m_station.rangeMax[3], 50.0);
    // The frame's current station carries the saved range as well.
    QCOMPARE(f->state.Status().CurStation().rangeMin[8], -50.0);
}

void TestElementPages::customButtonByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("shown");
    // The custom button is expected for types 2, 8 and 9 only.
    for (int type = 1; type <= 9; ++type)
        QTest::addRow("type %d", type) << type << (type == 2 || type == 8 || type == 9);
}

void TestElementPages::customButtonByType()
{
    QFETCH(int, type);
    QFETCH(bool, shown);
    // Only FacType is set and no station is loaded, so the button depends on the type alone.
    sheet->m_station.FacType = type;
    QCOMPARE(pages->ShowCustomButton(), shown);
}

void TestElementPages::customOkRenumbersAndRemaps()
{
    StationWithUserElements();
    pages->LoadCustom();
    QCOMPARE(pages->CustomRows().size(), 3);
    // The first attribute of row 0 carries the unit of that row's parent element.
    QCOMPARE(pages->CustomAttributes(0).at(0).second, u"℃"_s);
    pages->DeleteCustom(0);   // "Dew A", 501
    pages->AddCustom();
    // After the delete two rows remain, so the new row is the third and is named user3.
    QCOMPARE(pages->CustomRows().last().name, u"user3"_s);
    // Column 1 holds the parent; choosing Wind speed makes 108 the parent, as the stored rows
    // below show.
    pages->CustomEditEnd(2, 1, u"Wind speed"_s);
    QVERIFY(pages->CustomOk());

    // 502 → 501, 503 → 502, the new one 503; channel 4's element went.
    QCOMPARE(f->ElementRows(), (QStringList{u"1:501:102:Hum B"_s, u"1:502:101:Temp C"_s, u"1:503:108:user3"_s}));
    // Channels 5 and 6 held 503 and 502 and now hold 502 and 501 under the new numbers, and
    // channel 4 held the deleted 501 and now holds 100.
    const QString expected = u"ReH=0,EAA=101/102/110/100/502/501/100/100/100/100/100/100/100/100/100/100-"_s;
    // Only the prefix is compared, since the stored command goes on past the channel list.
    QVERIFY2(f->StoredResCmd(1).startsWith(expected), qPrintable(f->StoredResCmd(1)));
    CStationRecord stored;
    QVERIFY(f->state.GetDeviceByIndex(1, stored));
    // The stored row, the state's copy and the sheet's copy must all carry the same command.
    QVERIFY(stored.ResCmd.startsWith(expected));
    QVERIFY(sheet->m_station.ResCmd.startsWith(expected));
    CUserDefEle e;
    QVERIFY(f->state.Registry().FindUserElement(502, 1, e));
    QCOMPARE(e.UserDefName, u"Temp C"_s);
    QCOMPARE(f->state.Registry().Catalogue().CountUserDefEle(1), 3);
}

void TestElementPages::customRowWithoutParentStaysOpen()
{
    StationWithUserElements();
    pages->LoadCustom();
    pages->AddCustom();
    // A row without a parent is refused, the dialog stays open and elepro keeps its three rows.
    QVERIFY(!pages->CustomOk());
    QCOMPARE(f->boxes.last().text, u"Cannot be set to empty. Please set a value!"_s);
    QCOMPARE(f->boxes.last().caption, u"Prompt"_s);
    QCOMPARE(f->ElementRows().size(), 3);
    // A name equal to a base element's makes it the parent.
    pages->CustomEditEnd(3, 0, u"Rainfall"_s);
    QCOMPARE(pages->CustomRows().last().parentCode, 104);
    QVERIFY(pages->CustomOk());
    // The new element is numbered 504, the next code after the station's 503.
    QCOMPARE(f->ElementRows().last(), u"1:504:104:Rainfall"_s);
}

void TestElementPages::calibrations()
{
    StationWithUserElements();
    // Channel 10 has no element, so no row; what it carries stays.
    double kept[16];
    sheet->m_station.GetCalibrations(kept, 16);
    // Index 9 is channel 10, which holds code 100.
    kept[9] = 7;
    sheet->m_station.SetCalibrations(kept);
    // The frame's current station is given the same offsets as the sheet before the page fills.
    f->state.Status().SetCurStation(sheet->m_station);
    pages->FillSensors();
    const auto& rows = pages->SensorRows();
    // Six rows: one for each of channels 1 to 6, the ones with an element.
    QCOMPARE(rows.size(), 6);
    QCOMPARE(rows.at(0).value, u"0.5"_s);
    // Row 2 is channel 3, whose row is a button for water added instead of an offset field.
    QCOMPARE(rows.at(2).value, u"Click to enter water added"_s);
    QVERIFY(rows.at(2).button);
    QCOMPARE(rows.at(3).name, u"Dew A"_s);
    // A user element's row shows its parent's code as the base.
    QCOMPARE(rows.at(3).baseCode, 103);
    QCOMPARE(rows.at(3).value, u"2"_s);

    // The text is accepted and stored as 1.25, so the trailing x is dropped.
    QVERIFY(pages->SensorEditEnd(0, u"1.25x"_s));
    // An empty value reads as 0.
    QVERIFY(pages->SensorEditEnd(1, QString()));
    QCOMPARE(pages->SensorRows().at(1).value, u"0"_s);
    // Exponent form is accepted: -3e1 is stored as -30.
    QVERIFY(pages->SensorEditEnd(4, u"-3e1"_s));
    pages->SaveSensors();
    double offsets[16];
    CStationRecord stored;
    QVERIFY(f->state.GetDeviceByIndex(1, stored));
    stored.GetCalibrations(offsets, 16);
    QCOMPARE(offsets[0], 1.25);
    QCOMPARE(offsets[1], 0.0);
    // Channel 3's button row stores 0 as its offset.
    QCOMPARE(offsets[2], 0.0);
    QCOMPARE(offsets[3], 2.0);
    QCOMPARE(offsets[4], -30.0);
    // Channel 10 has no row and keeps the 7 it carried.
    QCOMPARE(offsets[9], 7.0);
    f->state.Status().CurStation().GetCalibrations(offsets, 16);
    QCOMPARE(offsets[0], 1.25);
    QCOMPARE(f->published, QList<int>{STATION_MODIFY});
    QCOMPARE(f->Texts(), QStringList{u"Save finished!"_s});
}

// The Sensor page's Save stores what the pages show like every other Save:
// a station never saved is added with its offsets.
void TestElementPages::sensorSaveAddsANewStation()
{
    StationWithUserElements();
    // BeginAdd starts a new station after station 1 was opened, so the pages now edit a station
    // that has not been saved.
    sheet->BeginAdd();
    const int codes[16] = {101, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    sheet->m_station.SetChannelElements(codes);
    pages->FillSensors();
    QVERIFY(pages->SensorEditEnd(0, u"4"_s));
    // None means no field had to be pointed out, so the save went through.
    QCOMPARE(pages->SaveSensors(), ElementPagesModel::SheetField::None);
    QCOMPARE(f->published, QList<int>{STATION_ADD});
    // The new station is stored as number 2, after the seeded station 1.
    QCOMPARE(f->state.GetStationCount(), 2);
    CStationRecord stored;
    QVERIFY(f->state.GetDeviceByIndex(2, stored));
    double offsets[16];
    stored.GetCalibrations(offsets, 16);
    QCOMPARE(offsets[0], 4.0);
}

// Elements made for a station never saved: the pages offer and show them
// before it exists, and its first publication stores them under its number.
void TestElementPages::customElementsOfANewStation()
{
    StationWithUserElements();
    sheet->BeginAdd();
    pages->LoadCustom();
    // A new station starts with no custom rows, even though station 1 has three.
    QVERIFY(pages->CustomRows().isEmpty());
    pages->AddCustom();
    pages->CustomEditEnd(0, 0, u"Gust"_s);
    pages->CustomEditEnd(0, 1, u"Wind speed"_s);
    QVERIFY(pages->CustomOk());
    // OK keeps the element in the sheet only, since the station has no number yet, so elepro still
    // has three rows.
    QCOMPARE(f->ElementRows().size(), 3);
    QVERIFY(pages->ElementChoices().contains(u"Gust"_s));
    // Station 1's own elements are not the new station's.
    QVERIFY(!pages->ElementChoices().contains(u"Dew A"_s));
    QVERIFY(pages->FillElements());
    QVERIFY(pages->ElementEditEnd(1, 1, u"Gust"_s));
    // Numbering starts at 501 for each station, so Gust takes 501 even though station 1 already
    // uses it.
    QCOMPARE(pages->ElementRows().at(1).code, 501);
    // KeepElements writes the page's rows into the sheet, so the next FillElements shows Gust
    // again.
    pages->KeepElements();
    QVERIFY(pages->FillElements());
    QCOMPARE(pages->ElementRows().at(1).name, u"Gust"_s);
    QCOMPARE(pages->ElementRows().at(1).range, u"0m/s-60m/s"_s);
    pages->FillSensors();
    // Gust's row is the only one on the Sensor page.
    QCOMPARE(pages->SensorRows().size(), 1);
    QCOMPARE(pages->SensorRows().at(0).name, u"Gust"_s);

    QCOMPARE(pages->SaveElements(), ElementPagesModel::SheetField::None);
    QCOMPARE(f->state.GetStationCount(), 2);
    QCOMPARE(f->ElementRows().last(), u"2:501:108:Gust"_s);
    CStationRecord stored;
    QVERIFY(f->state.GetDeviceByIndex(2, stored));
    int codes[16];
    stored.GetChannelElements(codes, 16);
    QCOMPARE(codes[1], 501);
    QCOMPARE(stored.rangeMax[1], 60.0);
    // Told once more, now that the station's element exists.
    QCOMPARE(f->published, (QList<int>{STATION_ADD, STATION_MODIFY}));
}

// Saved all the same, but the operator learns that the channels have no
// element and where to choose them.
void TestElementPages::saveWithoutAnyElementSaysWhichPage()
{
    CStationRecord r;
    r.FacName = u"Bare"_s;
    // Type 2 with no channel codes set, so no channel holds an element.
    r.FacType = 2;
    f->AddSaved(r);
    CStationRecord stored;
    QVERIFY(f->state.GetDeviceByIndex(1, stored));
    sheet->BeginModify(stored);
    QVERIFY(pages->FillElements());
    // The save still stores and publishes the station.
    pages->SaveElements();
    QCOMPARE(f->published, QList<int>{STATION_MODIFY});
    // Exactly one box: a notice naming the Elements page, and no Save finished box.
    QCOMPARE(f->boxes.count(), 1);
    const QString text = f->boxes.last().text;
    QVERIFY2(text.contains(u"\"Elements\""_s), qPrintable(text));
    QVERIFY(text != u"Save finished!"_s);

    // Once a channel holds an element, the same save reports Save finished.
    QVERIFY(pages->ElementEditEnd(2, 1, u"Air temperature"_s));
    pages->SaveElements();
    QCOMPARE(f->Texts().last(), u"Save finished!"_s);
}

// The Device page left with another type: the channels take that type's
// elements at once, so a Save from any page stores them; left with the same
// type, the channels chosen on the Elements page stay.
void TestElementPages::channelsFollowTheDeviceType()
{
    StationWithUserElements();
    QVERIFY(pages->FillElements());
    // Channel 1 is cleared and kept in the sheet before the Device page is left.
    QVERIFY(pages->ElementEditEnd(0, 1, QString()));
    pages->KeepElements();
    StationSheetModel::DeviceInput input;
    // Type 2 again: the channels keep the cleared channel 1 instead of taking the type's own
    // elements.
    input.type = 2;
    pages->KeepDevice(input);
    int codes[16];
    sheet->m_station.GetChannelElements(codes, 16);
    QCOMPARE(QList<int>(codes, codes + 8), (QList<int>{100, 102, 110, 501, 503, 502, 100, 100}));

    // Another type replaces the channels with type 3's fixed set and the ranges of those elements,
    // and the page then has four rows.
    input.type = 3;
    pages->KeepDevice(input);
    QCOMPARE(sheet->m_station.FacType, 3);
    sheet->m_station.GetChannelElements(codes, 16);
    QCOMPARE(QList<int>(codes, codes + 5), (QList<int>{101, 102, 108, 127, 100}));
    QCOMPARE(sheet->m_station.rangeMin[0], -50.0);
    QCOMPARE(sheet->m_station.rangeMax[0], 50.0);
    QCOMPARE(pages->ElementRows().size(), 4);
}

namespace {

QList<int> StoredCodes(SheetFixture& f, int FacIndex)
{
    CStationRecord stored;
    int codes[16];
    // Zero-filled so that a station that is missing shows as sixteen zeros, which differ from the
    // empty code 100.
    std::fill(std::begin(codes), std::end(codes), 0);
    if (f.state.GetDeviceByIndex(FacIndex, stored))
        stored.GetChannelElements(codes, 16);
    return QList<int>(std::begin(codes), std::end(codes));
}

} // namespace

void TestElementPages::ownElementKeptThroughReopenAndRename_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("channel");   // the channel that takes the custom element; 0: the type fixes every row
    // The types whose rows the operator chooses, and how many rows they have.
    const QMap<int, int> chosen{{2, 16}, {8, 2}, {9, 16}};
    // Six types with fixed rows give one row each; types 2, 8 and 9 give 16, 2 and 16 rows, so 40
    // rows in all.
    for (int type = 1; type <= 9; ++type) {
        if (!chosen.contains(type))
            QTest::addRow("type %d", type) << type << 0;
        for (int channel = 1; channel <= chosen.value(type); ++channel)
            QTest::addRow("type %d channel %02d", type, channel) << type << channel;
    }
}

// A station made in the sheet with an element of its own on a channel, saved,
// opened again (after a restart) and only renamed: the page shows the
// element, and neither Save changes a channel.
void TestElementPages::ownElementKeptThroughReopenAndRename()
{
    QFETCH(int, type);
    QFETCH(int, channel);
    sheet->BeginAdd();
    sheet->FillGroups();
    StationSheetModel::DeviceInput input;
    input.groupText = u"North"_s;
    input.name = u"Pan"_s;
    input.type = type;
    input.comm = 1;
    input.address = u"1"_s;
    // Leaving the Device page with the type sets the channels that type gives.
    pages->KeepDevice(input);
    pages->LoadCustom();
    pages->AddCustom();
    pages->CustomEditEnd(0, 0, u"PanTemp"_s);
    // The custom element gets Air temperature as its parent, stored below as 101.
    pages->CustomEditEnd(0, 1, u"Air temperature"_s);
    QVERIFY(pages->CustomOk());
    QVERIFY(pages->FillElements());
    if (channel > 0) {
        // Only a drop-down row lets the operator choose an element.
        QVERIFY(pages->ElementRows().at(channel - 1).dropDown);
        QVERIFY(pages->ElementEditEnd(channel - 1, 1, u"PanTemp"_s));
    }
    // The first save adds the new station, which is number 1 on a fresh database.
    QCOMPARE(pages->SaveElements(), ElementPagesModel::SheetField::None);
    const QList<int> saved = StoredCodes(*f, 1);
    if (channel > 0)
        QCOMPARE(saved.at(channel - 1), 501);
    // The one custom element is stored under station 1 as 501.
    QCOMPARE(f->ElementRows(), QStringList{u"1:501:101:PanTemp"_s});

    // The Setting command after a restart: a sheet on the stored station.
    f->state.InitEquInfo();
    CStationRecord stored;
    QVERIFY(f->state.GetDeviceByIndex(1, stored));
    // A separate sheet and pages model open the stored station, as a new Setting command would.
    StationSheetModel reopened(f->host);
    ElementPagesModel reopenedPages(reopened);
    reopened.BeginModify(stored);
    QVERIFY(reopenedPages.FillElements());
    const QList<ElementListRow>& rows = reopenedPages.ElementRows();
    // Each row shows the code the first save stored on that channel.
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(rows.at(i).code, saved.at(i));
    if (channel > 0) {
        QCOMPARE(rows.at(channel - 1).name, u"PanTemp"_s);
        // The range comes from the parent, Air temperature.
        QCOMPARE(rows.at(channel - 1).range, u"-50℃-50℃"_s);
    }

    // Renamed and saved on the Device page, which saves the Elements page too.
    reopened.FillGroups();
    // The group is chosen again from the reopened sheet's list so the rename keeps the station's
    // group.
    input.selectedGroup = reopened.SelectedGroupRow();
    input.name = u"Pan 2"_s;
    QCOMPARE(reopenedPages.SaveDevice(input), ElementPagesModel::SheetField::None);
    QVERIFY(reopenedPages.FillElements());
    QCOMPARE(reopenedPages.SaveElements(), ElementPagesModel::SheetField::None);
    QVERIFY(f->state.GetDeviceByIndex(1, stored));
    QCOMPARE(stored.FacName, u"Pan 2"_s);
    QCOMPARE(stored.FacType, type);
    // Neither the Device save nor the Elements save changed any channel code.
    QCOMPARE(StoredCodes(*f, 1), saved);
}

// A channel the type has no row for is not the page's: a Save keeps what it
// carries, until the station takes another type.
void TestElementPages::channelsWithoutARowKeepTheirElement()
{
    CStationRecord r;
    r.FacName = u"Two"_s;
    r.FacType = 8;
    // Channel 5 holds 104, outside type 8's two rows, and carries rangeMax 200.
    const int codes[16] = {101, 102, 100, 100, 104, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    r.SetChannelElements(codes);
    r.rangeMax[4] = 200;
    f->AddSaved(r);
    CStationRecord stored;
    QVERIFY(f->state.GetDeviceByIndex(1, stored));
    sheet->BeginModify(stored);
    QVERIFY(pages->FillElements());
    // Type 8 gives two rows, for channels 1 and 2.
    QCOMPARE(pages->ElementRows().size(), 2);
    QVERIFY(pages->ElementEditEnd(1, 1, u"Wind speed"_s));
    QCOMPARE(pages->SaveElements(), ElementPagesModel::SheetField::None);
    // Channel 2 now holds 108, and channel 5 still holds 104 after the save.
    QCOMPARE(StoredCodes(*f, 1).mid(0, 6), (QList<int>{101, 108, 100, 100, 104, 100}));
    QCOMPARE(sheet->m_station.rangeMax[4], 200.0);

    StationSheetModel::DeviceInput input;
    input.type = 1;
    // A new type resets every channel: type 1's fixed pair goes on channels 1 and 2, the rest
    // become 100, and channel 5's range returns to 100.
    pages->KeepDevice(input);
    int now[16];
    sheet->m_station.GetChannelElements(now, 16);
    QCOMPARE(QList<int>(now, now + 6), (QList<int>{108, 109, 100, 100, 100, 100}));
    QCOMPARE(sheet->m_station.rangeMax[4], 100.0);
}

CORVANE_TEST(TestElementPages)
#include "tst_elementpages.moc"
