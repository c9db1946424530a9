/*
 * Drives StationSheetModel, and ElementPagesModel built over it, against a fresh SheetFixture per
 * test, with no windows. Each model is created over the fixture's host and begins with BeginAdd or
 * BeginModify before any save. The tests check which validation fails first and which message
 * boxes appear, plus which station events are published and what the station database then holds.
 * Device and Communication input kept with KeepDevice and KeepIo is checked and stored by
 * whichever page saves next.
 */
#include "SheetFixture.h"
#include "TestRegistry.h"

#include "core/registry/ElementPagesModel.h"
#include "core/registry/StationSheetModel.h"
#include "core/shell/ShellGlobals.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The Device and Communication pages and the setting dialogs without their
// windows, over the real frame state and station database.
class TestStationSheet : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void deviceChecksInOrder_data();
    void deviceChecksInOrder();
    void addThenSecondSaveModifies();
    void groupsByNameOrFreeId();
    void serialSettingsStoredAtOnce();
    void networkChecks_data();
    void networkChecks();
    void communicationPage_data();
    void communicationPage();
    void everySaveChecksWhatThePagesKeep_data();
    void everySaveChecksWhatThePagesKeep();

private:
    // Input that passes every device check: a group text, a name, type 2, comm 1 and address "7".
    StationSheetModel::DeviceInput Valid() const;
    // Recreated in init and dropped in cleanup, so every test starts with an empty station
    // database and no recorded boxes or events.
    std::unique_ptr<SheetFixture> f;
};

void TestStationSheet::init()
{
    f = std::make_unique<SheetFixture>();
    // Stops the test at once if the fixture's application state could not be set up.
    QVERIFY(f->app.isValid());
}

void TestStationSheet::cleanup()
{
    f.reset();
}

StationSheetModel::DeviceInput TestStationSheet::Valid() const
{
    StationSheetModel::DeviceInput in;
    in.groupText = u"North"_s;
    in.name = u"N1"_s;
    in.type = 2;
    in.comm = 1;
    in.address = u"7"_s;
    return in;
}

// Type 0 and comm 0 count as nothing selected. The address is refused when empty, when above 255,
// and when, like 99999999999, it exceeds the int range.
void TestStationSheet::deviceChecksInOrder_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("comm");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("message");
    using F = StationSheetModel::SheetField;
    // Each row breaks the check it names and every later one: the first wins.
    QTest::newRow("group") << "" << "" << 0 << 0 << "" << int(F::Group) << "Please select a device group";
    QTest::newRow("name") << "G" << "" << 0 << 0 << "" << int(F::Name) << "Please enter the device's name!";
    QTest::newRow("type") << "G" << "N" << 0 << 0 << "" << int(F::Type) << "Please select a device type!";
    QTest::newRow("mode") << "G" << "N" << 2 << 0 << "" << int(F::Comm) << "Please select a communication mode!";
    QTest::newRow("address empty") << "G" << "N" << 2 << 1 << "" << int(F::Address)
                                   << "Please set the hardware address!";
    QTest::newRow("address 256") << "G" << "N" << 2 << 1 << "256" << int(F::Address)
                                 << "Please set the hardware address!";
    QTest::newRow("address huge") << "G" << "N" << 2 << 1 << "99999999999" << int(F::Address)
                                  << "Please set the hardware address!";
}

void TestStationSheet::deviceChecksInOrder()
{
    QFETCH(QString, group);
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(int, comm);
    QFETCH(QString, address);
    QFETCH(int, field);
    QFETCH(QString, message);
    StationSheetModel model(f->host);
    model.BeginAdd();
    // The -1 marks that no group row is selected, so only the group text counts.
    StationSheetModel::DeviceInput in{group, -1, name, type, comm, address};
    // The result names the first check that failed. The model shows one "Prompt" box, publishes
    // nothing, stores nothing and keeps treating the station as new.
    QCOMPARE(int(model.SaveDevice(in)), field);
    QCOMPARE(f->Texts(), QStringList{message});
    QCOMPARE(f->boxes.last().caption, u"Prompt"_s);
    QVERIFY(f->published.isEmpty());
    QCOMPARE(f->state.GetStationCount(), 0);
    QVERIFY(model.m_bNewStation);
}

// The station saved beforehand gives FillGroups one row, selected at 0, and makes the new
// station's FacIndex 2.
void TestStationSheet::addThenSecondSaveModifies()
{
    CStationRecord other;
    other.FacName = u"Old"_s;
    other.ord = 1;
    other.Wele = u"South"_s;
    f->AddSaved(other);

    StationSheetModel model(f->host);
    ElementPagesModel elements(model);
    model.BeginAdd();
    model.FillGroups();
    QCOMPARE(model.SelectedGroupRow(), 0);
    QCOMPARE(model.SaveDevice(Valid()), StationSheetModel::SheetField::None);
    QCOMPARE(f->published, QList<int>{STATION_ADD});
    QCOMPARE(model.m_station.FacIndex, 2);
    // After the first successful save the station is no longer new. So the element save publishes
    // STATION_MODIFY and the renamed save updates index 2 instead of adding a third station.
    QVERIFY(!model.m_bNewStation);
    // The page goes on with the element list of the chosen type.
    QVERIFY(elements.FillElements());
    elements.SaveElements();
    QCOMPARE(f->published, (QList<int>{STATION_ADD, STATION_MODIFY}));
    QCOMPARE(f->state.GetStationCount(), 2);
    QCOMPARE(f->state.Status().CurStation().FacIndex, 2);

    StationSheetModel::DeviceInput in = Valid();
    in.name = u"Renamed"_s;
    QCOMPARE(model.SaveDevice(in), StationSheetModel::SheetField::None);
    QCOMPARE(f->state.GetStationCount(), 2);
    CStationRecord stored;
    QVERIFY(f->state.GetDeviceByIndex(2, stored));
    QCOMPARE(stored.FacName, u"Renamed"_s);
    QCOMPARE(stored.FacAddress, 7);
    // The element list saved without any element says where to choose them.
    QCOMPARE(f->Texts().filter(u"\"Elements\" page"_s).size(), 1);
}

// Stations in groups 1 and 3 leave 2 as the free id. A new group name takes it, while an existing
// name such as "C" reuses that group's ord 3.
void TestStationSheet::groupsByNameOrFreeId()
{
    for (const auto& [ord, group] : {std::pair{1, u"A"_s}, std::pair{3, u"C"_s}}) {
        CStationRecord r;
        r.ord = ord;
        r.Wele = group;
        f->AddSaved(r);
    }
    StationSheetModel model(f->host);
    model.BeginAdd();
    model.FillGroups();
    QCOMPARE(model.Groups().size(), 2);
    StationSheetModel::DeviceInput in = Valid();
    in.groupText = u"New"_s;
    QCOMPARE(model.SaveDevice(in), StationSheetModel::SheetField::None);
    QCOMPARE(model.m_station.ord, 2);
    QCOMPARE(model.m_station.Wele, u"New"_s);
    QCOMPARE(model.Groups().last().id, 2);

    // Typing an existing group's name joins it.
    StationSheetModel second(f->host);
    second.BeginAdd();
    second.FillGroups();
    in.groupText = u"C"_s;
    QCOMPARE(second.SaveDevice(in), StationSheetModel::SheetField::None);
    QCOMPARE(second.m_station.ord, 3);

    // An existing station keeps its group when the list is untouched.
    StationSheetModel modify(f->host);
    CStationRecord first;
    QVERIFY(f->state.GetDeviceByIndex(1, first));
    // Reopening station 1 selects its group row. Sending that row and its name back keeps ord 1,
    // and no station is added, so the count stays at four.
    modify.BeginModify(first);
    modify.FillGroups();
    const int row = modify.SelectedGroupRow();
    QCOMPARE(modify.Groups().at(row).id, 1);
    in.groupText = modify.Groups().at(row).name;
    in.selectedGroup = row;
    QCOMPARE(modify.SaveDevice(in), StationSheetModel::SheetField::None);
    QCOMPARE(modify.m_station.ord, 1);
    QCOMPARE(f->state.GetStationCount(), 4);
}

// ApplySerial writes port and baud straight into the stored station without publishing. The baud
// is spliced into the default CommSet, giving "19200,0,8,0".
void TestStationSheet::serialSettingsStoredAtOnce()
{
    f->AddSaved(CStationRecord());
    StationSheetModel model(f->host);
    CStationRecord station;
    QVERIFY(f->state.GetDeviceByIndex(1, station));
    model.BeginModify(station);
    StationSheetModel::SerialSettings s = model.SerialFromStation();
    QCOMPARE(s.port, 1);
    QCOMPARE(s.baud, 9600);
    s.port = 3;
    s.baud = 19200;
    model.ApplySerial(s);
    QVERIFY(f->state.GetDeviceByIndex(1, station));
    QCOMPARE(station.CommPort, 3);
    QCOMPARE(station.CommSet, u"19200,0,8,0"_s);
    QVERIFY(f->published.isEmpty());

    // A station that was never published has nothing to store.
    StationSheetModel adding(f->host);
    adding.BeginAdd();
    adding.ApplySerial(s);
    QCOMPARE(f->state.GetStationCount(), 1);
    QCOMPARE(adding.m_station.CommPort, 3);
}

// Ports must be 1 to 65535, and an empty port fails too. An address needs four parts of at most
// 255 each. Kind 3 passes with an empty address, so its address is not checked.
void TestStationSheet::networkChecks_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("field");
    using F = StationSheetModel::NetworkField;
    QTest::newRow("fine") << "5000" << "192.168.1.10" << 2 << int(F::None);
    QTest::newRow("port 0") << "0" << "127.0.0.1" << 2 << int(F::Port);
    QTest::newRow("port 65536") << "65536" << "127.0.0.1" << 2 << int(F::Port);
    QTest::newRow("port empty") << "" << "127.0.0.1" << 2 << int(F::Port);
    QTest::newRow("ip part 256") << "1" << "127.0.0.256" << 2 << int(F::Ip);
    QTest::newRow("ip short") << "1" << "127.0.1" << 2 << int(F::Ip);
    QTest::newRow("server ignores ip") << "65535" << "" << 3 << int(F::None);
}

void TestStationSheet::networkChecks()
{
    QFETCH(QString, port);
    QFETCH(QString, ip);
    QFETCH(int, kind);
    QFETCH(int, field);
    QCOMPARE(int(StationSheetModel::CheckNetwork(port, ip, kind)), field);
    // Each failure shows exactly one message box and a passing check shows none.
    QCOMPARE(f->boxes.count(), field == 0 ? 0 : 1);
}

// A zero reload count passes but a zero time-out fails. 2147484 is the smallest whole number whose
// thousandfold exceeds the int maximum 2147483647. 2147483648 is that maximum plus one.
void TestStationSheet::communicationPage_data()
{
    QTest::addColumn<QString>("timeOut");
    QTest::addColumn<QString>("reload");
    QTest::addColumn<int>("field");
    using F = StationSheetModel::SheetField;
    QTest::newRow("fine") << "4" << "0" << int(F::None);
    QTest::newRow("empty time-out") << "" << "3" << int(F::TimeOut);
    QTest::newRow("zero time-out") << "0" << "3" << int(F::TimeOut);
    QTest::newRow("time-out past a timer") << "2147484" << "3" << int(F::TimeOut);
    QTest::newRow("empty count") << "5" << "" << int(F::ReLoad);
    QTest::newRow("count past int") << "5" << "2147483648" << int(F::ReLoad);
}

void TestStationSheet::communicationPage()
{
    QFETCH(QString, timeOut);
    QFETCH(QString, reload);
    QFETCH(int, field);
    f->AddSaved(CStationRecord());
    StationSheetModel model(f->host);
    CStationRecord station;
    QVERIFY(f->state.GetDeviceByIndex(1, station));
    model.BeginModify(station);
    QCOMPARE(int(model.SaveIo(timeOut, reload)), field);
    QVERIFY(f->state.GetDeviceByIndex(1, station));
    // On success the values are stored and STATION_MODIFY is published. On any failure nothing is
    // published, the stored time-out keeps its default 10, and the same message appears whichever
    // check failed.
    if (field == 0) {
        QCOMPARE(f->published, QList<int>{STATION_MODIFY});
        QCOMPARE(station.TimeOut, 4);
        QCOMPARE(station.ReLoad, 0);
        QCOMPARE(f->Texts(), QStringList{u"Save finished!"_s});
    } else {
        QVERIFY(f->published.isEmpty());
        QCOMPARE(station.TimeOut, 10);
        QCOMPARE(f->Texts(), QStringList{u"Cannot be set to empty. Please set a value!"_s});
    }
}

void TestStationSheet::everySaveChecksWhatThePagesKeep_data()
{
    QTest::addColumn<int>("page");
    // 1 and 2 pick the element and sensor saves, 3 the Communication page's SaveIo.
    QTest::newRow("Elements") << 1;
    QTest::newRow("Sensor") << 2;
    QTest::newRow("Communication") << 3;
}

// Texts the Device and Communication pages kept when they were left are
// checked by the Save of any page, and stored by it.
void TestStationSheet::everySaveChecksWhatThePagesKeep()
{
    QFETCH(int, page);
    StationSheetModel model(f->host);
    ElementPagesModel elements(model);
    model.BeginAdd();
    model.FillGroups();
    QVERIFY(elements.FillElements());
    elements.FillSensors();
    // Runs the chosen page's Save. Page 3 passes its own valid time-out and count, so the kept I/O
    // texts are only tested for the other pages.
    const auto save = [&] {
        switch (page) {
        case 1:
            return elements.SaveElements();
        case 2:
            return elements.SaveSensors();
        default:
            return model.SaveIo(u"7"_s, u"2"_s);
        }
    };
    using F = StationSheetModel::SheetField;
    StationSheetModel::DeviceInput in = Valid();
    in.name.clear();
    // A kept device with an empty name fails on every page before any other check, with the device
    // page's own message.
    model.KeepDevice(in);
    QCOMPARE(save(), F::Name);
    QCOMPARE(f->Texts(), QStringList{u"Please enter the device's name!"_s});
    in.name = u"N1"_s;
    model.KeepDevice(in);
    if (page != 3) {
        model.KeepIo(QString(), u"2"_s);
        QCOMPARE(save(), F::TimeOut);
        QCOMPARE(f->Texts().last(), u"Cannot be set to empty. Please set a value!"_s);
        model.KeepIo(u"7"_s, u"2"_s);
    }
    QVERIFY(f->published.isEmpty());
    // The first save that passes adds the station. The stored record combines the kept device
    // input (group North, name N1, address 7) and the time-out 7 and count 2.
    QCOMPARE(save(), F::None);
    QCOMPARE(f->published, QList<int>{STATION_ADD});
    CStationRecord stored;
    QVERIFY(f->state.GetDeviceByIndex(1, stored));
    QCOMPARE(stored.FacName, u"N1"_s);
    QCOMPARE(stored.Wele, u"North"_s);
    QCOMPARE(stored.FacAddress, 7);
    QCOMPARE(stored.TimeOut, 7);
    QCOMPARE(stored.ReLoad, 2);
    // A successful save also clears both kept inputs.
    QVERIFY(!model.KeptDevice() && !model.KeptIo());
}

CORVANE_TEST(TestStationSheet)
#include "tst_stationsheet.moc"
