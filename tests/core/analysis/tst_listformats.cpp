/*
 * Checks the pure helpers behind list views and backups, then the per-station channel descriptors
 * built from a station list and a catalogue lookup. The first class is table-driven: each *_data
 * slot declares columns and rows, and its partner slot fetches one row at a time and compares a
 * helper's result with the expected text or number. The second class builds a fresh fixture in
 * each slot. The fixture holds a fake catalogue of base and user elements, three stations with
 * sixteen channel codes each, and per-station scaling. The slots then inspect what
 * BuildStationEquList keeps, in what order, and whether copies share state.
 */
#include "FakeStationLookup.h"
#include "TestRegistry.h"

#include "core/analysis/CellFormat.h"
#include "core/registry/ChannelElementText.h"
#include "core/analysis/DataRows.h"
#include "core/analysis/ListBackup.h"
#include "core/common/Session.h"
#include "core/registry/StationEqu.h"
#include "core/registry/StationRecord.h"

#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

// The texts of list cells, the collapsing of repeated times and the numbers a
// backup takes from cells: pure functions.
class TestListFormats : public QObject
{
    Q_OBJECT

private slots:
    void cells_data();
    void cells();
    void elementHeadings_data();
    void elementHeadings();
    void packedTimes();
    void duplicateTimes_data();
    void duplicateTimes();
    void cellNumbers_data();
    void cellNumbers();
};

void TestListFormats::cells_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("dots");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // 32767 marks a missing value. 32767.0009 still prints a dash, while 32766.998 and 32766.5
    // print their digits, so only values right next to 32767 count as missing.
    QTest::newRow("missing") << 32767.0 << 1 << 101 << u"-"_s;
    QTest::newRow("within 0.001 of missing") << 32767.0009 << 1 << 101 << u"-"_s;
    QTest::newRow("just outside") << 32766.998 << 3 << 101 << u"32766.998"_s;
    QTest::newRow("32766.5 keeps its decimals") << 32766.5 << 1 << 101 << u"32766.5"_s;
    QTest::newRow("missing wind speed has no force") << 32767.0 << 1 << 108 << u"-"_s;
    // dots sets the decimal places, so 12.6 at 0 dots rounds to 13.
    QTest::newRow("no decimals") << 12.6 << 0 << 102 << u"13"_s;
    QTest::newRow("two decimals") << -3.14159 << 2 << 101 << u"-3.14"_s;
    QTest::newRow("rounding half up at 2.25") << 2.25 << 1 << 101 << u"2.2"_s;   // binary 2.25 is exact: to even
    QTest::newRow("rounding 0.05") << 0.05 << 1 << 101 << u"0.1"_s;             // 0.05 is a hair above
    // Codes 108, 129, 130 and 143 append a bracketed integer to the number, codes 109 and 144
    // append a compass point, and code 104 appends nothing.
    QTest::newRow("calm 0.2 force 0") << 0.2 << 1 << 108 << u"0.2(0)"_s;
    QTest::newRow("10.8 force 6") << 10.8 << 1 << 108 << u"10.8(6)"_s;
    // The bracketed force comes from the unrounded value. 10.79 prints as 10.8 yet gets force 5,
    // while 10.8 itself gets 6, so the force boundary lies between them.
    QTest::newRow("10.79 shown 10.8 but force 5") << 10.79 << 1 << 108 << u"10.8(5)"_s;
    QTest::newRow("5.2 force 3") << 5.2 << 1 << 129 << u"5.2(3)"_s;
    QTest::newRow("13.9 force 7 (code 130)") << 13.9 << 1 << 130 << u"13.9(7)"_s;
    QTest::newRow("code 143") << 61.3 << 1 << 143 << u"61.3(18)"_s;
    QTest::newRow("ESE") << 123.0 << 1 << 109 << u"123.0(ESE)"_s;
    QTest::newRow("348.76 N") << 348.76 << 2 << 109 << u"348.76(N)"_s;
    // 11.25 still reads N while 11.26 turns NNE, so a boundary value stays in the sector below it.
    // 348.76 wraps round to N.
    QTest::newRow("11.25 N") << 11.25 << 2 << 144 << u"11.25(N)"_s;
    QTest::newRow("11.26 NNE") << 11.26 << 2 << 144 << u"11.26(NNE)"_s;
    QTest::newRow("other code no suffix") << 123.0 << 1 << 104 << u"123.0"_s;
}

void TestListFormats::cells()
{
    QFETCH(double, value);
    QFETCH(int, dots);
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(FormatCell(value, dots, code), text);
}

void TestListFormats::elementHeadings_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("heading");
    QTest::newRow("en pan evaporation") << 1 << u"Pan evaporation"_s << u"mm"_s << u"Pan evaporation (mm)"_s;
    QTest::newRow("en wind speed") << 1 << u"Wind speed"_s << u"m/s"_s << u"Wind speed (m/s)"_s;
    QTest::newRow("en without a unit") << 1 << u"Visibility class"_s << QString() << u"Visibility class"_s;
    QTest::newRow("zh as it always was") << 0 << u"蒸发量"_s << u"mm"_s << u"蒸发量mm"_s;
    QTest::newRow("zh temperature") << 0 << u"气温"_s << u"℃"_s << u"气温℃"_s;
}

void TestListFormats::elementHeadings()
{
    QFETCH(int, language);
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(QString, heading);
    // The scope switches the language only for this row's comparison. Language 1 gives "name
    // (unit)" and drops the brackets when the unit is empty, while language 0 appends the unit
    // straight after the name.
    const Session::Scope session(Session::WithLanguage(language));
    QCOMPARE(ElementHeading(name, unit), heading);
}

void TestListFormats::packedTimes()
{
    // PackTime writes the fields as decimal digits yyyyMMddhhmmss in one int64. So 2023-07-04
    // 09:05:01 becomes 20230704090501, and since the fields are fixed-width with the most
    // significant first, numeric order follows time order.
    const std::int64_t t = PackTime(2023, 7, 4, 9, 5, 1);
    QCOMPARE(t, std::int64_t(20230704090501));
    QCOMPARE(PackedTimeText(t), u"2023-07-04 09:05:01"_s);
    QCOMPARE(PackedTimeText(PackTime(1999, 12, 31, 23, 59, 59)), u"1999-12-31 23:59:59"_s);
    // From wall-clock seconds, across leap days and before 1970.
    QCOMPARE(PackWallSeconds(0), std::int64_t(19700101000000));
    // 951782400 plus 86399 is the last second of 29 February 2000, which checks leap days. The -1
    // case checks that a negative count steps back to the last second of 1969.
    QCOMPARE(PackWallSeconds(951782400 + 86399), std::int64_t(20000229235959));
    QCOMPARE(PackWallSeconds(-1), std::int64_t(19691231235959));
    QCOMPARE(PackWallSeconds(1709251199), std::int64_t(20240229235959));
    // Packed times order like the times.
    QVERIFY(PackTime(2023, 1, 1, 0, 0, 0) > PackTime(2022, 12, 31, 23, 59, 59));
}

void TestListFormats::duplicateTimes_data()
{
    QTest::addColumn<QList<int>>("times");
    QTest::addColumn<QList<int>>("kept");   // indices of the rows that stay
    // Only adjacent repeats collapse. The first row of each run survives, and a time equal to an
    // earlier but non-adjacent one stays.
    QTest::newRow("empty") << QList<int>{} << QList<int>{};
    QTest::newRow("no repeats") << QList<int>{1, 2, 3} << QList<int>{0, 1, 2};
    QTest::newRow("run keeps first") << QList<int>{1, 1, 1, 2} << QList<int>{0, 3};
    QTest::newRow("two runs") << QList<int>{5, 5, 6, 7, 7} << QList<int>{0, 2, 3};
    QTest::newRow("not adjacent stay") << QList<int>{1, 2, 1, 2} << QList<int>{0, 1, 2, 3};
    QTest::newRow("repeat at the end") << QList<int>{1, 2, 2} << QList<int>{0, 1};
}

void TestListFormats::duplicateTimes()
{
    QFETCH(QList<int>, times);
    QFETCH(QList<int>, kept);
    // Row i holds i*10 and i*10+1 across two columns, so after collapsing, each surviving row's
    // values reveal which original index it came from.
    DataRows rows;
    rows.columns = 2;
    for (int i = 0; i < times.size(); ++i) {
        rows.times.push_back(times[i]);
        rows.values.push_back(i * 10.0);
        rows.values.push_back(i * 10.0 + 1);
    }
    // The return value is the kept row count. values must shrink to kept rows times columns, with
    // each row's values still aligned with its time.
    QCOMPARE(CollapseDuplicateTimes(rows), std::size_t(kept.size()));
    QCOMPARE(rows.values.size(), std::size_t(kept.size() * 2));
    for (int k = 0; k < kept.size(); ++k) {
        QCOMPARE(rows.times[std::size_t(k)], std::int64_t(times[kept[k]]));
        QCOMPARE(rows.Value(std::size_t(k), 0), kept[k] * 10.0);
        QCOMPARE(rows.Value(std::size_t(k), 1), kept[k] * 10.0 + 1);
    }
}

void TestListFormats::cellNumbers_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("has");
    QTest::addColumn<double>("number");
    // CellNumber reads a leading number from the cell text, skipping leading blanks and ignoring a
    // trailing suffix such as "(3)". A dash, empty text, words or a lone point give no value.
    QTest::newRow("missing") << u"-"_s << false << 0.0;
    QTest::newRow("empty") << QString() << false << 0.0;
    QTest::newRow("words") << u"abc"_s << false << 0.0;
    QTest::newRow("lone point") << u".(N)"_s << false << 0.0;
    QTest::newRow("wind speed") << u"5.2(3)"_s << true << 5.2;
    QTest::newRow("direction") << u"123.0(ESE)"_s << true << 123.0;
    QTest::newRow("negative") << u"-3.5"_s << true << -3.5;
    QTest::newRow("leading point") << u".5"_s << true << 0.5;
    QTest::newRow("blanks first") << u"  42"_s << true << 42.0;
    // The exponent is read as part of the number, so 1.5e3 gives 1500 and only the trailing x is
    // dropped.
    QTest::newRow("exponent") << u"1.5e3x"_s << true << 1500.0;
}

void TestListFormats::cellNumbers()
{
    QFETCH(QString, cell);
    QFETCH(bool, has);
    QFETCH(double, number);
    const std::optional<double> got = ListBackup::CellNumber(cell);
    QCOMPARE(got.has_value(), has);
    // number is checked only when has is true; rows without a value carry 0.0 as filler.
    if (has)
        QCOMPARE(*got, number);
}

// The descriptors the Data-menu commands hand the dialogs.
class TestStationEqu : public QObject
{
    Q_OBJECT

private slots:
    void listsKnownChannelsInOrder();
    void specialKeepsRainAndEvaporation();
    void copiesAreIndependent();
};

namespace {

// min and max are derived from the code so each element's limits differ: code 101 gets -111 and
// 111.
CEleProInfo Element(int code, const QString& name, const QString& unit, int dots)
{
    CEleProInfo e;
    e.code = code;
    e.name = name;
    e.unit = unit;
    e.dots = dots;
    e.min = -10 - code;
    e.max = 10 + code;
    return e;
}

// Channels are numbered 1 to 16 and stored at index channel-1. Every channel not given keeps code
// 100; the Empty station, made only of 100s, lists no channels.
CStationRecord Station(const QString& name, const QList<std::pair<int, int>>& channels)
{
    CStationRecord s;
    s.FacName = name;
    int codes[16];
    std::fill(std::begin(codes), std::end(codes), 100);
    for (const auto& [channel, code] : channels)
        codes[channel - 1] = code;
    s.SetChannelElements(codes);
    return s;
}

// Each slot constructs its own Fixture, so changes made in one slot never reach another.
struct Fixture
{
    FakeStationLookup lookup;
    QList<CStationRecord> stations;

    Fixture()
    {
        lookup.AddBaseElement(Element(101, u"Air temperature"_s, u"℃"_s, 1));
        lookup.AddBaseElement(Element(104, u"Rainfall"_s, u"mm"_s, 1));
        lookup.AddBaseElement(Element(108, u"Wind speed"_s, u"m/s"_s, 1));
        CUserDefEle user;
        // The user element copies the rainfall fields with 2 decimals. It is then tied to station
        // 2 under user code 505 with its own name.
        static_cast<CEleProInfo&>(user) = Element(104, u"Rainfall"_s, u"mm"_s, 2);
        user.FacIndex = 2;
        user.UserEle = 505;
        user.UserDefName = u"Roof gauge"_s;
        lookup.AddUserElement(user);
        // Station 1: channels 1, 3 and 16 known; 7 a code the catalogue lacks; 9 a user code it has not.
        stations << Station(u"North"_s, {{1, 101}, {3, 108}, {7, 150}, {9, 506}, {16, 104}});
        // Station 2: a user element derived from rain.
        stations << Station(u"South"_s, {{2, 505}});
        // Station 3: nothing.
        stations << Station(u"Empty"_s, {});
        // Station 2's scaling carries code 505 on channel 2 and base code 104 in the second slot.
        // That is why South lists code 104 under the name Roof gauge with 2 decimals.
        StationScaling second = FakeStationLookup::Scaling({100, 505});
        second.baseCodes[1] = 104;
        lookup.AddStation(1, FakeStationLookup::Scaling({101, 100, 108, 100, 100, 100, 150, 100, 506}));
        lookup.AddStation(2, second);
        lookup.AddStation(3);
    }
};

} // namespace

void TestStationEqu::listsKnownChannelsInOrder()
{
    Fixture f;
    // Only channels whose code the lookup knows survive. For North, channel 7 (code 150) and
    // channel 9 (user code 506) drop out, while 1, 3 and 16 stay in channel order, each with
    // column "e" plus its channel number.
    const QList<CStationEqu> list = BuildStationEquList(f.stations, f.lookup);
    QCOMPARE(list.size(), 3);
    const CStationEqu& north = list[0];
    QCOMPARE(north.FacIndex, 1);
    QCOMPARE(north.FacName, u"North"_s);
    QCOMPARE(north.EleColumns, (QStringList{u"e1"_s, u"e3"_s, u"e16"_s}));
    QCOMPARE(north.EleNames, (QStringList{u"Air temperature"_s, u"Wind speed"_s, u"Rainfall"_s}));
    QCOMPARE(north.EleUnits, (QStringList{u"℃"_s, u"m/s"_s, u"mm"_s}));
    QCOMPARE(north.EleCodes, (QList<int>{101, 108, 104}));
    QCOMPARE(north.EleDots, (QList<int>{1, 1, 1}));
    // Per Element, code 101 gives max 10+101=111 and min -111; the same holds for 108 and 104.
    QCOMPARE(north.EleMax, (QList<double>{111, 118, 114}));
    QCOMPARE(north.EleMin, (QList<double>{-111, -118, -114}));

    const CStationEqu& south = list[1];
    QCOMPARE(south.EleColumns, QStringList{u"e2"_s});
    QCOMPARE(south.EleNames, QStringList{u"Roof gauge"_s});
    QCOMPARE(south.EleCodes, QList<int>{104});
    QCOMPARE(south.EleDots, QList<int>{2});

    // In the default mode a station with no known channels still gets an entry, with every list
    // empty.
    const CStationEqu& empty = list[2];
    QCOMPARE(empty.FacIndex, 3);
    QCOMPARE(empty.FacName, u"Empty"_s);
    QCOMPARE(empty.ChannelCount(), 0);
    QVERIFY(empty.EleNames.isEmpty() && empty.EleUnits.isEmpty() && empty.EleCodes.isEmpty()
            && empty.EleMax.isEmpty() && empty.EleMin.isEmpty() && empty.EleDots.isEmpty());
}

void TestStationEqu::specialKeepsRainAndEvaporation()
{
    Fixture f;
    // Special mode keeps only North's rainfall channel e16 and South's rain-derived user element.
    // It leaves out stations with no remaining channel instead of listing them empty.
    const QList<CStationEqu> list = BuildStationEquList(f.stations, f.lookup, StationEquChannels::Special);
    QCOMPARE(list.size(), 2);   // the empty station gets none
    QCOMPARE(list[0].FacIndex, 1);
    QCOMPARE(list[0].EleColumns, QStringList{u"e16"_s});
    QCOMPARE(list[1].FacIndex, 2);
    QCOMPARE(list[1].EleNames, QStringList{u"Roof gauge"_s});
}

void TestStationEqu::copiesAreIndependent()
{
    Fixture f;
    // The copy's lists are changed and the source must stay intact. Then self-assignment through a
    // reference must leave the contents unchanged.
    const CStationEqu source = BuildStationEquList(f.stations, f.lookup).first();
    CStationEqu copy(source);
    copy.EleNames.append(u"extra"_s);
    copy.EleColumns.clear();
    QCOMPARE(source.EleNames.size(), 3);
    QCOMPARE(source.EleColumns.size(), 3);
    CStationEqu self = source;
    const CStationEqu& alias = self;
    self = alias;
    QCOMPARE(self.EleColumns, source.EleColumns);
}

CORVANE_TEST(TestListFormats)
CORVANE_TEST(TestStationEqu)
#include "tst_listformats.moc"
