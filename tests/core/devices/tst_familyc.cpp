/*
 * Feeds canned replies from the fixtures to the device types a DeviceTypeSet selects, then checks
 * the decoded samples. Each test registers one station at kStation in a FakeStationLookup and sets
 * per-channel codes, ratios, offsets and dot counts. It then calls ParseRealtime or ParseHistory
 * and compares values, dots and raw words against the row's expectations. The data functions give
 * one row per device type. shortReplies checks that a truncated reply is refused with WrongLength
 * and leaves the buffer, the output list and the lookup's status texts untouched.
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

// Station number registered in the lookup and passed to every parse call; it equals kSoil only by
// value and is never used as a type.
constexpr int kStation = 7;
// Type numbers handed to SelectDeviceType; each one picks a different reply layout.
constexpr int kHandler = 3;
constexpr int kPortable = 4;
constexpr int kMenvi = 5;
constexpr int kSoil = 7;

// D = 3115, F = 2468: 31° 15.1234', north; F = 2469: the same, south.
constexpr double kLatitude = 15.1234 / 60 + 31;
// D = F = 0x7FFF: 327° 67.16383', negative.
constexpr double kFromNoValueWords = -(67.16383 / 60 + 327);

} // namespace

class TestFamilyC : public QObject
{
    Q_OBJECT

private slots:
    void realtime_data();
    void realtime();
    void portableCoordinates_data();
    void portableCoordinates();
    void history_data();
    void history();
    void shortReplies_data();
    void shortReplies();
};

void TestFamilyC::realtime_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QList<double>>("values");

    // 250, 365, -200, 0x7FFF; code 109 gets no direction rule on this type.
    QTest::newRow("handheld") << kHandler << HandlerRT() << QList<int>{101, 109, 108, 127}
                              << QList<double>{250, 365, -200, 32767};
    // Word 3 = 3657 × 0.1 on code 109 folds to 5; channels 8 … 10 by their own rules.
    QTest::newRow("portable") << kPortable << PortableRT1() << QList<int>{101, 102, 109, 108, 129, 130, 127, 131, 132, 133}
                              << QList<double>{1, 2, 5, 4, 5, 6, 7, kLatitude, -kLatitude, 100000};
    // Word 8 = 365 on code 109 folds to 5.
    QTest::newRow("handheld variant") << kMenvi << MenviRT() << QList<int>{101, 102, 100, 127, 108, 129, 130, 109}
                                      << QList<double>{1, 2, 3, 4, 5, 6, 7, 5};
    QTest::newRow("soil") << kSoil << SoilRT() << QList<int>{107, 101} << QList<double>{300, -100};
}

void TestFamilyC::realtime()
{
    QFETCH(int, type);
    QFETCH(QByteArray, reply);
    QFETCH(QList<int>, codes);
    QFETCH(QList<double>, values);

    FakeStationLookup lookup;
    StationScaling& s = lookup.AddStation(kStation);
    // Codes are copied onto channels in order, so the i-th entry of `values` is checked against
    // channel i.
    for (int ch = 0; ch < codes.size(); ++ch)
        s.codes[ch] = codes[ch];
    // Only the portable row scales channel index 2, whose code there is 109; every other type
    // keeps ratio 1 on that channel.
    s.ratio[2] = type == kPortable ? 0.1 : 1.0;
    for (int ch = 0; ch < 16; ++ch)
        s.dots[ch] = 1;
    DeviceTypeSet set(&lookup);
    QList<COneData> out;
    // One real-time reply must yield exactly one sample appended to `out`.
    QVERIFY(set.SelectDeviceType(type)->ParseRealtime(reply, out, kStation));
    QCOMPARE(out.size(), 1);
    const COneData& sample = out.first();
    CHECK_VALUES(sample, values);
    for (int ch = 0; ch < 16; ++ch)
        QCOMPARE(sample.dots[ch], 1);
    // Every byte beyond the first five counts as half a word, so the handheld's 13-byte reply
    // gives (13 - 5) / 2 = 4 words.
    const int words = (reply.size() - 5) / 2;
    for (int w = 0; w < 16; ++w)
        QCOMPARE(sample.raw[w] == 0x7FFF, w >= words || (type == kHandler && w == 3));
}

void TestFamilyC::portableCoordinates_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("wide");

    // Ratio 1 and offset 0 leave the assembled coordinates as they are.
    QTest::newRow("north, south, 100000") << PortableRT1() << 1.0 << 0.0 << kLatitude << -kLatitude << 100000.0;
    // No 0x7FFF test: the words are a position and a count like any other.
    QTest::newRow("0x7FFF words") << PortableRT2() << 1.0 << 0.0 << kFromNoValueWords << kFromNoValueWords
                                  << 2147450879.0;
    // F = 0 and F = 1: no fraction, the sign alone; 0xFFFF 0xFFFF is -1.
    QTest::newRow("no fraction, -1") << PortableRT3() << 1.0 << 0.0 << 31.25 << -31.25 << -1.0;
    // Ratio 2 and offset 1 are applied to the finished coordinate: 31.25 × 2 + 1 = 63.5 and -31.25
    // × 2 + 1 = -61.5, while the count on channel 9 keeps -1.
    QTest::newRow("scaled") << PortableRT3() << 2.0 << 1.0 << 63.5 << -61.5 << -1.0;
}

void TestFamilyC::portableCoordinates()
{
    QFETCH(QByteArray, reply);
    QFETCH(double, ratio);
    QFETCH(double, offset);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, wide);

    FakeStationLookup lookup;
    // Channels 7, 8 and 9 carry codes 131, 132 and 133, where the test expects latitude, longitude
    // and the wide count.
    StationScaling& s = lookup.AddStation(kStation, FakeStationLookup::Scaling({101, 102, 109, 108, 129, 130, 127, 131, 132, 133}));
    // Only the two coordinate channels get the row's ratio and offset, so channel 9 shows the
    // count unscaled.
    for (int ch = 7; ch < 9; ++ch) {
        s.ratio[ch] = ratio;
        s.offset[ch] = offset;
    }
    DeviceTypeSet set(&lookup);
    QList<COneData> out;
    QVERIFY(set.SelectDeviceType(kPortable)->ParseRealtime(reply, out, kStation));
    const COneData& sample = out.first();
    QCOMPARE(sample.value[7], latitude);
    QCOMPARE(sample.value[8], longitude);
    // Two words form one signed 32-bit count: 0x7FFF × 65536 + 0x7FFF = 2147450879.
    QCOMPARE(sample.value[9], wide);
    // Words 11 … 13 fill raw but no channel of their own.
    for (int ch = 10; ch < 16; ++ch)
        QCOMPARE(sample.value[ch], 32767.0);
}

void TestFamilyC::history_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("dotsChannels");
    QTest::addColumn<QList<double>>("firstValues");

    // Code 109 on channel 4 with ratio 0.1: 365.7, no direction rule here.
    QTest::newRow("handheld") << kHandler << HandlerHistory() << 2 << 4 << QList<double>{250, 365, -200, 365.7};
    // Here channel index 2 has code 108 (set in history()), so word 3 stays 3657 at ratio 1.
    QTest::newRow("portable") << kPortable << PortableHistory() << 2 << 7
                              << QList<double>{1, 2, 3657, 4, 5, 6, 7, kLatitude, -kLatitude, 100000};
    // Both handheld-variant rows expect the same 24 samples, whether the reply's count is 24 or
    // 100.
    QTest::newRow("handheld variant, count 24") << kMenvi << MenviHistory24() << 24 << 8
                                                << QList<double>{1, 2, 3, 4, 5, 6, 7, 5};
    QTest::newRow("handheld variant, count 100") << kMenvi << MenviHistory100() << 24 << 8
                                                 << QList<double>{1, 2, 3, 4, 5, 6, 7, 5};
    QTest::newRow("soil, count 200") << kSoil << SoilHistory() << 56 << 2 << QList<double>{300, -100};
}

void TestFamilyC::history()
{
    QFETCH(int, type);
    QFETCH(QByteArray, reply);
    QFETCH(int, samples);
    QFETCH(int, dotsChannels);
    QFETCH(QList<double>, firstValues);

    FakeStationLookup lookup;
    StationScaling& s = lookup.AddStation(kStation);
    // Dots of 3 on every channel; the parser copies them only onto the first dotsChannels channels
    // and leaves 0 on the rest, as checked below.
    for (int ch = 0; ch < 16; ++ch)
        s.dots[ch] = 3;
    // These per-type settings produce the 365.7 in the handheld row and the 0.3 in its second
    // sample.
    if (type == kHandler) {
        s.codes[3] = 109;
        s.ratio[3] = 0.1;
    } else if (type == kMenvi) {
        s.codes[7] = 109;
    } else if (type == kPortable) {
        s.codes[2] = 108; // word 3 = 3657 unfolded
    }
    DeviceTypeSet set(&lookup);
    QList<COneData> out;
    // ParseHistory fills `out` with one sample per record, so `samples` is the record count the
    // reply yields.
    QVERIFY(set.SelectDeviceType(type)->ParseHistory(reply, out, kStation));
    QCOMPARE(out.size(), samples);

    const COneData& first = out.first();
    QCOMPARE((QList<int>{first.year, first.month, first.day, first.hour, first.minute, first.second}),
             (QList<int>{2024, 6, 15, 12, 30, 0}));
    CHECK_VALUES(first, firstValues);
    for (const COneData& sample : out) {
        for (int ch = 0; ch < 16; ++ch)
            QCOMPARE(sample.dots[ch], ch < dotsChannels ? 3 : 0);
        // Soil records carry two words, so raw words 2 to 15 hold the no-value 0x7FFF.
        if (type == kSoil) {
            for (int w = 2; w < 16; ++w)
                QCOMPARE(sample.raw[w], 0x7FFF);
        }
    }
    if (type == kSoil) {
        QCOMPARE((QList<int>{out[1].raw[0], out[1].raw[1]}), (QList<int>{1, 2}));
    }
    if (type == kHandler) {
        // The handheld's second record is one hour later, and its first channel holds the no-value
        // 32767.
        QCOMPARE(out[1].hour, 13);
        CHECK_VALUES(out[1], {32767, 1, 2, 0.3});
    }
}

void TestFamilyC::shortReplies_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("history");

    QTest::newRow("handheld, 12 bytes") << kHandler << HandlerRT().left(12) << false;
    // A reply that suits the handheld is too short for the portable layout.
    QTest::newRow("portable, the handheld's 13 bytes") << kPortable << HandlerRT() << false;
    QTest::newRow("handheld variant, 20 bytes") << kMenvi << MenviRT().left(20) << false;
    QTest::newRow("soil, 8 bytes") << kSoil << SoilRT().left(8) << false;
    QTest::newRow("handheld history, 500 bytes") << kHandler << HandlerHistory().left(500) << true;
    QTest::newRow("portable history, 502 bytes") << kPortable << PortableHistory().left(502) << true;
    QTest::newRow("soil history, 510 bytes") << kSoil << SoilHistory().left(510) << true;
}

void TestFamilyC::shortReplies()
{
    QFETCH(int, type);
    QFETCH(QByteArray, reply);
    QFETCH(bool, history);

    FakeStationLookup lookup;
    lookup.AddStation(kStation);
    DeviceTypeSet set(&lookup);
    // The buffer is a copy, so the comparison below proves that a refused reply is neither
    // consumed nor altered.
    QByteArray buffer = reply;
    // `out` starts with one element, so isEmpty afterwards shows that a failed parse clears it.
    QList<COneData> out(1);
    // Status starts as Decoded, so WrongLength must be written by the parser itself.
    ParseStatus status = ParseStatus::Decoded;
    ICDeviceType* device = set.SelectDeviceType(type);
    QVERIFY(!(history ? device->ParseHistory(buffer, out, kStation, &status)
                      : device->ParseRealtime(buffer, out, kStation, &status)));
    QCOMPARE(status, ParseStatus::WrongLength);
    QCOMPARE(buffer, reply);
    QVERIFY(out.isEmpty());
    // A length failure reports nothing to the lookup's status texts.
    QVERIFY(lookup.statusTexts.isEmpty());
}

CORVANE_TEST(TestFamilyC)
#include "tst_familyc.moc"
