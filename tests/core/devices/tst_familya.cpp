/*
 * Tests the family A types (wind 1, rain 6 and two-channel 8) on a shared real-time reply, ART,
 * and shared history replies. Each test registers one station built by Station, selects a type and
 * checks the decoded samples. The types differ in which codes make a channel follow the direction
 * rule, where values wrap past 360. They also differ in how many words they decode: rain takes one
 * word per reply and record, the others take two.
 */
#include "TestRegistry.h"

#include "FakeStationLookup.h"
#include "Fixtures.h"
#include "SampleCheck.h"

#include "core/acquisition/DeviceType.h"
#include "core/acquisition/devices/DeviceTypeSet.h"

#include <QTest>

using namespace fixtures;

namespace {

// The type numbers match those used by DeviceTypeSet.
constexpr int kStation = 5;
constexpr int kWind = 1;
constexpr int kRain = 6;
constexpr int kTwo = 8;

// Builds a two-channel station. baseCodes[1] is channel 2's parent code, ratio[0] scales channel
// 1, and all 16 channels get 2 decimals.
StationScaling Station(int code1, int code2, int base2, double ratio1)
{
    StationScaling s = FakeStationLookup::Scaling({code1, code2});
    s.baseCodes[1] = base2;
    s.ratio[0] = ratio1;
    for (int ch = 0; ch < 16; ++ch)
        s.dots[ch] = 2;
    return s;
}

const char* TypeName(int type)
{
    // Any type other than wind or rain is named "two-channel".
    return type == kWind ? "wind" : type == kRain ? "rain" : "two-channel";
}

} // namespace

class TestFamilyA : public QObject
{
    Q_OBJECT

private slots:
    void realtime_data();
    void realtime();
    void realtimeLengths_data();
    void realtimeLengths();
    void history_data();
    void history();
    void historyCountZero();
};

// Wind wraps only its own code 109: 370 becomes 10, but user element 512 with parent 109 stays
// 370. Two-channel also wraps a parent of 109 and code 144. With 109 on channel 1 and ratio 2, 300
// × 2 = 600, which wraps to 240. Rain never wraps (600 stays 600) and leaves channel 2 unset at
// 32767.
void TestFamilyA::realtime_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code1");
    QTest::addColumn<int>("code2");
    QTest::addColumn<int>("base2");
    QTest::addColumn<double>("ratio1");
    QTest::addColumn<double>("value1");
    QTest::addColumn<double>("value2");

    // The reply carries 300 (bytes 2C 01) and 370 (72 01).
    QTest::newRow("wind, direction code 109") << kWind << 108 << 109 << 109 << 1.0 << 300.0 << 10.0;
    QTest::newRow("wind, user element of parent 109") << kWind << 108 << 512 << 109 << 1.0 << 300.0 << 370.0;
    QTest::newRow("wind, 109 on channel 1") << kWind << 109 << 108 << 108 << 2.0 << 240.0 << 370.0;
    QTest::newRow("two-channel, own code 109") << kTwo << 108 << 109 << 109 << 1.0 << 300.0 << 10.0;
    QTest::newRow("two-channel, user element of parent 109") << kTwo << 108 << 512 << 109 << 1.0 << 300.0 << 10.0;
    QTest::newRow("two-channel, code 144") << kTwo << 108 << 144 << 144 << 1.0 << 300.0 << 10.0;
    QTest::newRow("two-channel, plain") << kTwo << 108 << 108 << 108 << 1.0 << 300.0 << 370.0;
    QTest::newRow("rain, never a direction") << kRain << 109 << 109 << 109 << 2.0 << 600.0 << 32767.0;
}

void TestFamilyA::realtime()
{
    QFETCH(int, type);
    QFETCH(int, code1);
    QFETCH(int, code2);
    QFETCH(int, base2);
    QFETCH(double, ratio1);
    QFETCH(double, value1);
    QFETCH(double, value2);

    FakeStationLookup lookup;
    lookup.AddStation(kStation, Station(code1, code2, base2, ratio1));
    DeviceTypeSet set(&lookup);
    QByteArray reply = ART();
    QList<COneData> out;
    QVERIFY(set.SelectDeviceType(type)->ParseRealtime(reply, out, kStation));
    QCOMPARE(out.size(), 1);
    const COneData& s = out.first();
    // The two bytes are read low byte first.
    QCOMPARE(s.raw[0], 300); // low byte first: 0x012C, not 0x2C01
    // Rain never reads the second word, so it keeps the unset marker 0x7FFF.
    QCOMPARE(s.raw[1], type == kRain ? 0x7FFF : 370);
    CHECK_VALUES(s, {value1, value2});
    for (int ch = 0; ch < 16; ++ch)
        QCOMPARE(s.dots[ch], 2);
}

// 9-byte replies are too short for every family A type. 12-byte replies are accepted, although the
// nominal real-time length is 10.
void TestFamilyA::realtimeLengths_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("decoded");

    for (int type : {kWind, kRain, kTwo}) {
        QTest::addRow("%s, 9 bytes", TypeName(type)) << type << ART9() << false;
        QTest::addRow("%s, 12 bytes", TypeName(type)) << type << ART12() << true;
    }
}

void TestFamilyA::realtimeLengths()
{
    QFETCH(int, type);
    QFETCH(QByteArray, reply);
    QFETCH(bool, decoded);

    FakeStationLookup lookup;
    lookup.AddStation(kStation, Station(108, 108, 108, 1.0));
    DeviceTypeSet set(&lookup);
    QByteArray buffer = reply;
    QList<COneData> out;
    ParseStatus status = ParseStatus::Decoded;
    QCOMPARE(set.SelectDeviceType(type)->ParseRealtime(buffer, out, kStation, &status), decoded);
    // The buffer is left as it was after success and after WrongLength alike. A CRC error, by
    // contrast, empties it.
    QCOMPARE(buffer, reply);
    if (!decoded) {
        QCOMPARE(status, ParseStatus::WrongLength);
        QVERIFY(out.isEmpty());
        return;
    }
    // Words from bytes 4 … 7; the two bytes before the CRC are not read.
    CHECK_VALUES(out.first(), {300.0, type == kRain ? 32767.0 : 370.0});
}

// A count of 200 yields 56 samples, the same as the AHistory513 fixture. AHistory514 yields 57,
// and the last of these has a date but no words.
void TestFamilyA::history_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("samples");

    for (int type : {kWind, kRain, kTwo}) {
        QTest::addRow("%s, count 200", TypeName(type)) << type << AHistory200() << 56;
        QTest::addRow("%s, count 1", TypeName(type)) << type << AHistory1() << 1;
        QTest::addRow("%s, record past the end", TypeName(type)) << type << AHistory513() << 56;
        QTest::addRow("%s, record without words", TypeName(type)) << type << AHistory514() << 57;
    }
}

void TestFamilyA::history()
{
    QFETCH(int, type);
    QFETCH(QByteArray, reply);
    QFETCH(int, samples);

    FakeStationLookup lookup;
    lookup.AddStation(kStation, Station(108, 109, 109, 1.0));
    DeviceTypeSet set(&lookup);
    QList<COneData> out;
    QVERIFY(set.SelectDeviceType(type)->ParseHistory(reply, out, kStation));
    QCOMPARE(out.size(), samples);

    const COneData& first = out.first();
    QCOMPARE((QList<int>{first.year, first.month, first.day, first.hour, first.minute, first.second}),
             (QList<int>{2024, 6, 15, 12, 30, 0}));
    // Only the channels a type decodes get decimals; the rest stay 0.
    const int decodedChannels = type == kRain ? 1 : 2;
    for (int ch = 0; ch < 16; ++ch)
        QCOMPARE(first.dots[ch], ch < decodedChannels ? 2 : 0);
    if (type == kRain) {
        QCOMPARE(first.raw[1], 0x7FFF); // the second word of a record is not the gauge's
        CHECK_VALUES(first, {300});
    } else {
        CHECK_VALUES(first, {300, 10});
    }

    if (samples > 1) {
        const COneData& second = out[1];
        QCOMPARE(second.hour, 13);
        // Channel 1 is unset, shown as 32767. For wind and two-channel, channel 2 holds 360, which
        // the direction rule wraps to 0.
        CHECK_VALUES(second, {32767, type == kRain ? 32767.0 : 0.0}); // 360 folds to 0
    }
    // The extra 57th record still carries a date, but all of its words are unset.
    if (samples == 57) {
        const COneData& last = out.last();
        QCOMPARE((QList<int>{last.year, last.month, last.day}), (QList<int>{2024, 6, 15}));
        for (int word : last.raw)
            QCOMPARE(word, 0x7FFF);
    }
}

// A count of zero is refused as NoRecords. The reply is emptied and the output is cleared for all
// three types.
void TestFamilyA::historyCountZero()
{
    FakeStationLookup lookup;
    lookup.AddStation(kStation);
    DeviceTypeSet set(&lookup);
    for (int type : {kWind, kRain, kTwo}) {
        QByteArray reply = AHistory0();
        QList<COneData> out(1);
        ParseStatus status = ParseStatus::Decoded;
        QVERIFY(!set.SelectDeviceType(type)->ParseHistory(reply, out, kStation, &status));
        QCOMPARE(status, ParseStatus::NoRecords);
        QVERIFY(reply.isEmpty());
        QVERIFY(out.isEmpty());
    }
}

CORVANE_TEST(TestFamilyA)
#include "tst_familya.moc"
