/*
 * Tests how DeviceTypeSet turns a type number into a device object, and the behaviour all device
 * types share: reply lengths, request frames, the failure paths of parsing and the rows of the
 * element list. Each test builds its own DeviceTypeSet, either without a station lookup or over a
 * FakeStationLookup that holds station kStation. It picks a device by number and compares the
 * device's output with fixtures. Tests that switch the session language set it back to 1 before
 * their checks run.
 */
#include "TestRegistry.h"

#include "FakeStationLookup.h"
#include "Fixtures.h"
#include "SampleCheck.h"
#include "core/common/Session.h"

#include "core/acquisition/DeviceType.h"
#include "core/acquisition/devices/AWS16Modbus.h"
#include "core/acquisition/devices/AutoRain.h"
#include "core/acquisition/devices/DeviceTypeSet.h"
#include "core/acquisition/devices/FsFxKardo.h"
#include "core/acquisition/devices/HandlerWS.h"
#include "core/acquisition/devices/HandlerWS_Menvi.h"
#include "core/acquisition/devices/PortableWS.h"
#include "core/acquisition/devices/SoilTilth.h"
#include "core/acquisition/devices/TwoModbus.h"
#include "core/acquisition/devices/ZDZFZ.h"
#include "core/common/ResStrings.h"
#include "core/registry/StationRecord.h"

#include <QTest>

#include <typeinfo>

using namespace Qt::StringLiterals;
using namespace fixtures;

namespace {

// The only station registered in the fake lookups here; noStation asks for kStation + 1, which no
// lookup holds.
constexpr int kStation = 4;

// A good real-time and history reply of each type, by device type.
QByteArray GoodRealtime(int type)
{
    // Types 1, 6 and 8 share one reply. Types 2 and 9, and any other number, fall to the default
    // B70.
    switch (type) {
    case 1: case 6: case 8: return ART();
    case 3: return HandlerRT();
    case 4: return PortableRT1();
    case 5: return MenviRT();
    case 7: return SoilRT();
    default: return B70();
    }
}

QByteArray GoodHistory(int type)
{
    // Grouped like GoodRealtime, so every type from 1 to 9 has a history reply that decodes.
    switch (type) {
    case 1: case 6: case 8: return AHistory1();
    case 3: return HandlerHistory();
    case 4: return PortableHistory();
    case 5: return MenviHistory24();
    case 7: return SoilHistory();
    default: return BHistory3();
    }
}

} // namespace

class TestDeviceTypes : public QObject
{
    Q_OBJECT

private slots:

    void selectDeviceType_data();
    void selectDeviceType();
    void replyLengths_data();
    void replyLengths();
    void requestFrames_data();
    void requestFrames();
    void crcError_data();
    void crcError();
    void withoutLookup();
    void noStation();
    void elementRows_data();
    void elementRows();
    void elementColumns();

private:
    EnglishTexts m_english;
};

// Types 1 to 9 each map to their own class. 0, 10 and -1 fall back to CAWS16Modbus, the same class
// as type 2.
void TestDeviceTypes::selectDeviceType_data()
{
    QTest::addColumn<int>("FacType");
    QTest::addColumn<QByteArray>("className");

    QTest::newRow("1") << 1 << QByteArray(typeid(CFsFxKardo).name());
    QTest::newRow("2") << 2 << QByteArray(typeid(CAWS16Modbus).name());
    QTest::newRow("3") << 3 << QByteArray(typeid(CHandlerWS).name());
    QTest::newRow("4") << 4 << QByteArray(typeid(CPortableWS).name());
    QTest::newRow("5") << 5 << QByteArray(typeid(CHandlerWS_Menvi).name());
    QTest::newRow("6") << 6 << QByteArray(typeid(CAutoRain).name());
    QTest::newRow("7") << 7 << QByteArray(typeid(CSoilTilth).name());
    QTest::newRow("8") << 8 << QByteArray(typeid(CTwoModbus).name());
    QTest::newRow("9") << 9 << QByteArray(typeid(CZDZFZ).name());
    QTest::newRow("0") << 0 << QByteArray(typeid(CAWS16Modbus).name());
    QTest::newRow("10") << 10 << QByteArray(typeid(CAWS16Modbus).name());
    QTest::newRow("-1") << -1 << QByteArray(typeid(CAWS16Modbus).name());
}

void TestDeviceTypes::selectDeviceType()
{
    QFETCH(int, FacType);
    QFETCH(QByteArray, className);

    // A null lookup is enough for selection; only parsing needs the lookup.
    DeviceTypeSet set(nullptr);
    ICDeviceType* device = set.SelectDeviceType(FacType);
    QVERIFY(device);
    // typeid on the dereferenced pointer gives the dynamic class, so the row checks the concrete
    // device rather than ICDeviceType.
    QCOMPARE(QByteArray(typeid(*device).name()), className);
    // One object per type, the same every time.
    QCOMPARE(set.SelectDeviceType(FacType), device);
}

// Each list holds, in order, the real-time, history, read-parameter and write-parameter reply
// lengths. Types 1, 6 and 8 share one set, and so do 2 and 9.
void TestDeviceTypes::replyLengths_data()
{
    QTest::addColumn<int>("FacType");
    QTest::addColumn<QList<int>>("lengths");

    QTest::newRow("wind") << 1 << QList<int>{10, 511, 15, 6};
    QTest::newRow("16-channel") << 2 << QList<int>{70, 1044, 14, 8};
    QTest::newRow("handheld") << 3 << QList<int>{13, 501, 13, 9};
    QTest::newRow("portable") << 4 << QList<int>{31, 503, 13, 9};
    QTest::newRow("handheld variant") << 5 << QList<int>{21, 511, 13, 9};
    QTest::newRow("rain") << 6 << QList<int>{10, 511, 15, 6};
    QTest::newRow("soil") << 7 << QList<int>{9, 511, 13, 9};
    QTest::newRow("two-channel") << 8 << QList<int>{10, 511, 15, 6};
    QTest::newRow("evaporation") << 9 << QList<int>{70, 1044, 14, 8};
}

void TestDeviceTypes::replyLengths()
{
    QFETCH(int, FacType);
    QFETCH(QList<int>, lengths);

    DeviceTypeSet set(nullptr);
    const ICDeviceType* d = set.SelectDeviceType(FacType);
    // Building the four lengths in that order lets one comparison cover all of them.
    QCOMPARE((QList<int>{d->RealtimeReplyLength(), d->HistoryReplyLength(), d->ReadParamReplyLength(),
                         d->WriteParamReplyLength()}),
             lengths);
}

// Three frame shapes are covered: 4 bytes for types 1, 6 and 8, 6 bytes for 2 and 9, and 8 bytes
// for 3, 4, 5 and 7. The first byte is the address, and the last two bytes change with it. For
// example, address 0x112 sends 0x12.
void TestDeviceTypes::requestFrames_data()
{
    QTest::addColumn<int>("FacType");
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("realtime");
    QTest::addColumn<QByteArray>("history");

    for (int type : {1, 6, 8})
        QTest::addRow("type %d, address 1", type) << type << 1 << Hex("0101C1E0") << Hex("01034021");
    for (int type : {2, 9})
        QTest::addRow("type %d, address 1", type) << type << 1 << Hex("01030000F1D8") << Hex("01030037B00E");
    for (int type : {3, 4, 5, 7})
        QTest::addRow("type %d, address 1", type) << type << 1 << Hex("0103000000044409")
                                                  << Hex("010300080000C408");
    // Only the low eight bits of the station's address go out.
    QTest::newRow("family A, address 0x112") << 1 << 0x112 << Hex("1201CCD0") << Hex("12034D11");
    // 247 and 0 test the top and bottom of the single address byte.
    QTest::newRow("family B, address 247") << 2 << 247 << Hex("F7030000C250") << Hex("F70300378386");
    QTest::newRow("family C, address 0") << 3 << 0 << Hex("00030000000445D8") << Hex("000300080000C5D9");
}

void TestDeviceTypes::requestFrames()
{
    QFETCH(int, FacType);
    QFETCH(int, address);
    QFETCH(QByteArray, realtime);
    QFETCH(QByteArray, history);

    DeviceTypeSet set(nullptr);
    const ICDeviceType* d = set.SelectDeviceType(FacType);
    // The buffer starts with text in it. The expected hex has none of that text, so the Build
    // calls replace the buffer rather than append to it.
    QByteArray out = "left over"_ba;
    d->BuildRealtimeRequest(out, address);
    QCOMPARE(out.toHex(), realtime.toHex());
    // The same buffer is reused, so the history frame must also overwrite the real-time one.
    d->BuildHistoryRequest(out, address);
    QCOMPARE(out.toHex(), history.toHex());
}

// Every type is tested for both reply kinds in English (language 1). One extra row checks the
// Chinese caption (language 0) for type 2 history.
void TestDeviceTypes::crcError_data()
{
    QTest::addColumn<int>("FacType");
    QTest::addColumn<bool>("history");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");

    const QString english = u"Download real-time data-Data check error"_s;
    for (int type = 1; type <= 9; ++type) {
        QTest::addRow("type %d, real time", type) << type << false << 1 << english;
        // The history reply reports the real-time caption too.
        QTest::addRow("type %d, history", type) << type << true << 1 << english;
    }
    QTest::newRow("Chinese") << 2 << true << 0 << u"下载实时数据-数据校验错误"_s;
}

void TestDeviceTypes::crcError()
{
    QFETCH(int, FacType);
    QFETCH(bool, history);
    QFETCH(int, language);
    QFETCH(QString, text);

    // The language only affects the caption that the parser posts to the lookup.
    const Session::Scope session(Session::WithLanguage(language));
    FakeStationLookup lookup;
    lookup.AddStation(kStation);
    DeviceTypeSet set(&lookup);
    ICDeviceType* d = set.SelectDeviceType(FacType);

    // A corrupted copy of a good reply. The final check parses the uncorrupted reply and shows
    // that it decodes.
    QByteArray reply = Corrupt(history ? GoodHistory(FacType) : GoodRealtime(FacType));
    // out starts with three entries, so an empty list afterwards proves the parser cleared it.
    QList<COneData> out(3);
    ParseStatus status = ParseStatus::Decoded;
    const bool ok = history ? d->ParseHistory(reply, out, kStation, &status)
                            : d->ParseRealtime(reply, out, kStation, &status);
    // Set back to English before any check can fail and return early, so that later tests do not
    // run in language 0.
    Session::Set(Session::WithLanguage(1));
    QVERIFY(!ok);
    QCOMPARE(status, ParseStatus::CrcError);
    // On a CRC error the output is cleared and the reply buffer is emptied. Exactly one status
    // text is posted, for the station being parsed.
    QVERIFY(out.isEmpty());
    QVERIFY(reply.isEmpty());
    QCOMPARE(lookup.statusTexts.size(), 1);
    QCOMPARE(lookup.statusTexts.first().FacIndex, kStation);
    QCOMPARE(lookup.statusTexts.first().text, text);

    // The good replies themselves decode, so the CRC alone made the difference.
    reply = history ? GoodHistory(FacType) : GoodRealtime(FacType);
    // The status pointer is left out here, so the parsers must accept a call without one.
    QVERIFY(history ? d->ParseHistory(reply, out, kStation) : d->ParseRealtime(reply, out, kStation));
}

void TestDeviceTypes::withoutLookup()
{
    // Without a station list nothing is decoded and nothing is touched.
    DeviceTypeSet set(nullptr);
    // The reply is compared with a fresh Corrupt(good), so Corrupt must give the same bytes each
    // time for this test to pass.
    for (int type = 1; type <= 9; ++type) {
        ICDeviceType* d = set.SelectDeviceType(type);
        for (bool history : {false, true}) {
            const QByteArray good = history ? GoodHistory(type) : GoodRealtime(type);
            QByteArray reply = Corrupt(good);
            QList<COneData> out(1);
            ParseStatus status = ParseStatus::Decoded;
            QVERIFY(!(history ? d->ParseHistory(reply, out, kStation, &status)
                              : d->ParseRealtime(reply, out, kStation, &status)));
            // NoLookup is reported even though the reply is corrupt, and the reply stays
            // unchanged. Compare crcError, where the buffer is emptied.
            QCOMPARE(status, ParseStatus::NoLookup);
            QCOMPARE(reply, Corrupt(good));
            QVERIFY(out.isEmpty());
        }
    }
}

// The replies are good, so an unknown station is the only reason to refuse. The reply is emptied
// and out is cleared.
void TestDeviceTypes::noStation()
{
    FakeStationLookup lookup;
    lookup.AddStation(kStation);
    DeviceTypeSet set(&lookup);
    for (int type = 1; type <= 9; ++type) {
        QByteArray reply = GoodRealtime(type);
        QList<COneData> out(1);
        ParseStatus status = ParseStatus::Decoded;
        QVERIFY(!set.SelectDeviceType(type)->ParseRealtime(reply, out, kStation + 1, &status));
        QCOMPARE(status, ParseStatus::NoStation);
        QVERIFY(reply.isEmpty());
        QVERIFY(out.isEmpty());
    }
}

// start holds the codes a type fills in when no station record is given, and its length is the
// number of rows. Code 100 fills the channels that have no default. dropDown is true only for
// types 2, 8 and 9.
void TestDeviceTypes::elementRows_data()
{
    QTest::addColumn<int>("FacType");
    QTest::addColumn<QList<int>>("start");   // the codes a station of the type starts with
    QTest::addColumn<bool>("dropDown");

    const QList<int> none(16, 100);
    QTest::newRow("wind") << 1 << QList<int>{108, 109} << false;
    QTest::newRow("16-channel") << 2 << none << true;
    QTest::newRow("handheld") << 3 << QList<int>{101, 102, 108, 127} << false;
    QTest::newRow("portable") << 4 << QList<int>{101, 102, 109, 108, 129, 130, 127, 131, 132, 133} << false;
    QTest::newRow("handheld variant") << 5 << QList<int>{101, 102, 100, 127, 108, 129, 130, 109} << false;
    QTest::newRow("rain") << 6 << QList<int>{104} << false;
    QTest::newRow("soil") << 7 << QList<int>{107, 101} << false;
    // Two-channel starts with two rows of 100.
    QTest::newRow("two-channel") << 8 << none.mid(0, 2) << true;
    QTest::newRow("evaporation") << 9 << QList<int>{155, 171, 164, 161, 163, 160, 162, 159, 100, 100, 100, 100, 100,
                                                     100, 100, 100}
                                 << true;
}

// A station's rows carry what it stored, whatever the type starts with.
void TestDeviceTypes::elementRows()
{
    QFETCH(int, FacType);
    QFETCH(QList<int>, start);
    QFETCH(bool, dropDown);

    CStationRecord station;
    // The station's own codes are 150 to 165, none of which is a default, so each row shows which
    // source it came from.
    int own[16];
    for (int i = 0; i < 16; ++i)
        own[i] = 150 + i;
    station.SetChannelElements(own);
    station.FacIndex = kStation;

    DeviceTypeSet set(nullptr);
    const ICDeviceType* type = set.SelectDeviceType(FacType);
    // A null row list is refused, even with a valid station.
    QVERIFY(!type->FillElementList(&station, nullptr));
    // Runs once with the station and once with no station, which gives the type's defaults.
    const CStationRecord* const stations[] = {&station, nullptr};
    for (const CStationRecord* of : stations) {
        // The list starts with one stray row, so the size check shows the list was replaced.
        QList<ElementListRow> rows{ElementListRow{}};
        QVERIFY(type->FillElementList(of, &rows));
        QCOMPARE(rows.size(), start.size());
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].code, of ? own[i] : start[i]);
            QCOMPARE(rows[i].dropDown, dropDown);
            // Labels are numbered from 1 and padded to two digits: row 0 is "Channel 01".
            QCOMPARE(rows[i].label, u"Channel %1"_s.arg(i + 1, 2, 10, QChar(u'0')));
            QVERIFY(rows[i].name.isEmpty()); // without a catalogue no element is known
        }
    }
}

// Checks the name, range, accuracy and compensation columns that the lookup fills in. There are
// two base elements, 101 and 109, and two user elements: 512 belongs to this station and 513 to
// station kStation + 1. The station's codes mix these with 100, 500, 777 and 0, which match
// nothing.
void TestDeviceTypes::elementColumns()
{
    FakeStationLookup lookup;
    CEleProInfo temperature;
    temperature.code = 101;
    temperature.name = u"Air temperature"_s;
    temperature.unit = u"℃"_s;
    temperature.min = -50;
    temperature.max = 50;
    temperature.prec = u"0.1"_s;
    temperature.offset = 0.5;
    lookup.AddBaseElement(temperature);
    CEleProInfo direction = temperature;
    direction.code = 109;
    direction.name = u"Wind direction"_s;
    direction.unit = u"°"_s;
    direction.min = 0;
    direction.max = 360;
    direction.prec = u"1"_s;
    direction.offset = 0;
    lookup.AddBaseElement(direction);
    CUserDefEle mast;
    // Copies only the CEleProInfo part, so the user element takes the direction's unit, range and
    // precision.
    static_cast<CEleProInfo&>(mast) = direction;
    mast.FacIndex = kStation;
    mast.UserEle = 512;
    mast.UserDefName = u"Mast direction"_s;
    lookup.AddUserElement(mast);
    CUserDefEle otherStation = mast;
    otherStation.FacIndex = kStation + 1;
    otherStation.UserEle = 513;
    lookup.AddUserElement(otherStation);

    CStationRecord station;
    station.FacIndex = kStation;
    const int codes[16] = {101, 512, 513, 100, 500, 109, 777, 0, 100, 100, 100, 100, 100, 100, 100, 100};
    station.SetChannelElements(codes);

    DeviceTypeSet set(&lookup);
    QList<ElementListRow> rows;
    QVERIFY(set.SelectDeviceType(2)->FillElementList(&station, &rows));
    QCOMPARE(rows.size(), 16);
    QCOMPARE(rows[0].name, u"Air temperature"_s);
    // Range is min and unit, a dash, then max and unit. Accuracy is the precision with the unit,
    // and compensation is the offset as text.
    QCOMPARE(rows[0].range, u"-50℃-50℃"_s);
    QCOMPARE(rows[0].accuracy, u"0.1℃"_s);
    QCOMPARE(rows[0].compensation, u"0.5"_s);
    // The user element shows its own name, UserDefName, not the name it copied from direction.
    QCOMPARE(rows[1].name, u"Mast direction"_s);
    QCOMPARE(rows[1].range, u"0°-360°"_s);
    QCOMPARE(rows[5].name, u"Wind direction"_s);
    // Another station's user element, the empty codes and an unknown code show nothing.
    for (int i : {2, 3, 4, 6, 7}) {
        QVERIFY2(rows[i].name.isEmpty() && rows[i].range.isEmpty() && rows[i].accuracy.isEmpty()
                     && rows[i].compensation.isEmpty(),
                 qPrintable(QString::number(i)));
        QCOMPARE(rows[i].code, codes[i]);
    }

    // Rows the operator does not choose show the station's elements all the same.
    QVERIFY(set.SelectDeviceType(1)->FillElementList(&station, &rows));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].name, u"Air temperature"_s);
    QCOMPARE(rows[1].name, u"Mast direction"_s);

    // Language 0 applies only to this call. It is set back to English before the comparison, so a
    // failure cannot leave it switched.
    Session::Set(Session::WithLanguage(0));
    QVERIFY(set.SelectDeviceType(6)->FillElementList(&station, &rows));
    Session::Set(Session::WithLanguage(1));
    QCOMPARE(rows.first().label, u"通道号01"_s);
}

CORVANE_TEST(TestDeviceTypes)
#include "tst_devicetypes.moc"
