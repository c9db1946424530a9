/*
 * Tests the family B types, 16-channel (2) and evaporation (9), which share 16-word replies
 * decoded with the channel scaling of StationB. The tests cover the reply lengths each type
 * accepts, scaling and direction folding, the extra words and flags that only evaporation reads,
 * the history record counts, how each type reads year, month and status bytes, and the reasons a
 * history reply is refused. init rebuilds the lookup before every test, so status texts never
 * carry over.
 */
#include "TestRegistry.h"

#include "FakeStationLookup.h"
#include "Fixtures.h"
#include "SampleCheck.h"

#include "core/acquisition/DeviceType.h"
#include "core/acquisition/devices/DeviceTypeSet.h"
#include "core/common/ResStrings.h"

#include <QTest>

using namespace fixtures;

namespace {

constexpr int kStation = 3;

// Channels for the words of kWordsB: plain scaling on 1 … 4, the direction
// rule on 5 … 9 through own and parent codes 109 and 144, plain 1:1 after.
StationScaling StationB()
{
    // Channels 6 and 8 hold user codes whose parents, 109 and 144, are set by baseCodes. The rest
    // use their own codes.
    StationScaling s = FakeStationLookup::Scaling({101, 102, 103, 104, 109, 512, 144, 513, 109,
                                                   110, 111, 112, 113, 114, 115, 116});
    s.baseCodes[5] = 109;
    s.baseCodes[7] = 144;
    s.ratio[0] = 0.1;
    s.ratio[1] = 10;
    s.offset[1] = 5;
    s.ratio[2] = 0.5;
    s.offset[2] = 1;
    s.offset[3] = 0.5;
    // Channels 5 to 9 scale by 0.1 before folding, so 3657 gives 365.7, which folds to 5.
    for (int ch = 4; ch < 9; ++ch)
        s.ratio[ch] = 0.1;
    // Decimals repeat 1, 2, 3, 4 across the channels, so a shifted channel would show up.
    for (int ch = 0; ch < 16; ++ch)
        s.dots[ch] = ch % 4 + 1;
    return s;
}

// 250 × 0.1; 0x7FFF; −32768 × 0.5 + 1; −1 + 0.5; 365.7 → 5; 359.9 → 359;
// −30.5 → −30; 720 → 0; 0x7FFF under the direction rule; 1 … 7.
const QList<double> kValuesB = {25, 32767, -16383, -0.5, 5, 359, -30, 0, 32767, 1, 2, 3, 4, 5, 6, 7};

} // namespace

class TestFamilyB : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void realtime_data();
    void realtime();
    void evaporationExtras();
    void history_data();
    void history();
    void historyTimeAndStatus();
    void historyRefusals_data();
    void historyRefusals();

private:
    FakeStationLookup m_lookup;
    EnglishTexts m_english;
};

// Runs before each test function. It registers kStation afresh and empties statusTexts.
void TestFamilyB::init()
{
    m_lookup = FakeStationLookup();
    m_lookup.AddStation(kStation, StationB());
}

// 16-channel accepts 70 and 38 bytes. Evaporation accepts 70 and 72 but refuses 38. Both refuse 69
// and 71 or 69 as WrongLength.
void TestFamilyB::realtime_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<ParseStatus>("status");

    QTest::newRow("16-channel, 70 bytes") << 2 << B70() << true << ParseStatus::Decoded;
    QTest::newRow("16-channel, 38 bytes") << 2 << B38() << true << ParseStatus::Decoded;
    QTest::newRow("16-channel, 71 bytes") << 2 << B71() << false << ParseStatus::WrongLength;
    QTest::newRow("16-channel, 69 bytes") << 2 << B69() << false << ParseStatus::WrongLength;
    QTest::newRow("evaporation, 70 bytes") << 9 << B70() << true << ParseStatus::Decoded;
    QTest::newRow("evaporation, 72 bytes") << 9 << Z72() << true << ParseStatus::Decoded;
    QTest::newRow("evaporation, 38 bytes") << 9 << B38() << false << ParseStatus::WrongLength;
    QTest::newRow("evaporation, 69 bytes") << 9 << B69() << false << ParseStatus::WrongLength;
}

void TestFamilyB::realtime()
{
    QFETCH(int, type);
    QFETCH(QByteArray, reply);
    QFETCH(bool, decoded);
    QFETCH(ParseStatus, status);

    DeviceTypeSet set(&m_lookup);
    QByteArray buffer = reply;
    // out starts with one entry, so size 1 after success shows it was replaced, not appended to.
    QList<COneData> out(1);
    ParseStatus got = ParseStatus::Decoded;
    QCOMPARE(set.SelectDeviceType(type)->ParseRealtime(buffer, out, kStation, &got), decoded);
    QCOMPARE(got, status);
    QCOMPARE(buffer, reply); // untouched either way: the caller empties it after a success
    if (!decoded) {
        QVERIFY(out.isEmpty());
        return;
    }
    QCOMPARE(out.size(), 1);
    const COneData& s = out.first();
    QCOMPARE(s.valid, quint8(1));
    QCOMPARE(s.year, 2000); // the receiver stamps real-time samples
    // raw keeps the unsigned words 0x8000 and 0xFFFF, while values treat them as signed. For
    // example, 0xFFFF is −1, and −1 + 0.5 = −0.5.
    QCOMPARE(s.raw[2], 0x8000);
    QCOMPARE(s.raw[3], 0xFFFF);
    CHECK_VALUES(s, kValuesB);
    for (int ch = 0; ch < 16; ++ch)
        QCOMPARE(s.dots[ch], ch % 4 + 1);
    // A successful parse posts no status text.
    QVERIFY(m_lookup.statusTexts.isEmpty());
}

void TestFamilyB::evaporationExtras()
{
    DeviceTypeSet set(&m_lookup);
    QList<COneData> out;
    QByteArray reply = Z72();
    QVERIFY(set.SelectDeviceType(9)->ParseRealtime(reply, out, kStation));
    const COneData& s = out.first();
    // Only evaporation reads extras and flags from the 72-byte reply, and its status bytes stay
    // zero.
    QCOMPARE((std::array<int, 3>{s.extra[0], s.extra[1], s.extra[2]}), (std::array<int, 3>{2, 0, 1}));
    QCOMPARE((std::array<int, 3>{s.flags[0], s.flags[1], s.flags[2]}), (std::array<int, 3>{1, 0, 1}));
    QCOMPARE(s.status, (std::array<quint8, 8>{}));
    QCOMPARE(s.extra[3], 0);

    // The 16-channel station carries nothing past its words.
    reply = B70();
    // out still holds the evaporation sample, so zeros here show the 16-channel parse replaced it.
    QVERIFY(set.SelectDeviceType(2)->ParseRealtime(reply, out, kStation));
    QCOMPARE(out.first().extra, (std::array<int, 16>{}));
    QCOMPARE(out.first().flags, (std::array<int, 16>{}));
}

// A count of 30 in a 1044-byte reply yields 28 samples. The 1100-byte reply holds all 30.
void TestFamilyB::history_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("samples");

    for (int type : {2, 9}) {
        const char* name = type == 2 ? "16-channel" : "evaporation";
        QTest::addRow("%s, count 30 in a full reply", name) << type << BHistory30() << 28;
        QTest::addRow("%s, count 3", name) << type << BHistory3() << 3;
        QTest::addRow("%s, 1100 bytes, count 30", name) << type << BHistoryLong() << 30;
    }
}

void TestFamilyB::history()
{
    QFETCH(int, type);
    QFETCH(QByteArray, reply);
    QFETCH(int, samples);

    DeviceTypeSet set(&m_lookup);
    QList<COneData> out;
    // Starting at NoLookup shows that a successful parse writes Decoded.
    ParseStatus status = ParseStatus::NoLookup;
    QVERIFY(set.SelectDeviceType(type)->ParseHistory(reply, out, kStation, &status));
    QCOMPARE(status, ParseStatus::Decoded);
    QCOMPARE(out.size(), samples);

    const COneData& first = out.first();
    QCOMPARE(first.valid, quint8(1));
    QCOMPARE((QList<int>{first.day, first.hour, first.minute, first.second}), (QList<int>{15, 12, 30, 0}));
    CHECK_VALUES(first, kValuesB);
    for (int ch = 0; ch < 16; ++ch)
        QCOMPARE(first.dots[ch], ch % 4 + 1);

    const COneData& last = out.last();
    if (reply.size() == 1100) {
        // Only the words before the CRC are read; the rest stay unset. Channels
        // 5 … 7 fold 0.5 … 0.7 to 0 under the direction rule.
        QCOMPARE((QList<int>{last.raw.begin(), last.raw.begin() + 8}), (QList<int>{1, 2, 3, 4, 5, 6, 7, 0x7FFF}));
        // The scaled last record: 1 × 0.1 = 0.1, 2 × 10 + 5 = 25, 3 × 0.5 + 1 = 2.5, 4 + 0.5 =
        // 4.5.
        CHECK_VALUES(last, {0.1, 25, 2.5, 4.5, 0, 0, 0});
    } else if (samples == 3) {
        // A record of 0x7FFF words has no value anywhere.
        CHECK_VALUES(last, {});
        for (int word : last.raw)
            QCOMPARE(word, 0x7FFF);
    }
}

// Both types parse the same three records, and their raw words must match; only the time and
// status fields differ. The 16-channel type reads year 2000 + S and month T: 0xA5 gives 2165 and
// month 0x47. Evaporation sets status index i from bit i of S, so 0xA5 sets indices 0, 2, 5 and 7.
// It reads 0x47 as year 2000 + 4 and month 7.
void TestFamilyB::historyTimeAndStatus()
{
    DeviceTypeSet set(&m_lookup);
    QList<COneData> plain;
    QList<COneData> evaporation;
    QByteArray reply = BHistory3();
    QVERIFY(set.SelectDeviceType(2)->ParseHistory(reply, plain, kStation));
    reply = BHistory3();
    QVERIFY(set.SelectDeviceType(9)->ParseHistory(reply, evaporation, kStation));
    QCOMPARE(plain.size(), 3);
    QCOMPARE(evaporation.size(), 3);

    struct Expect
    {
        int year, month;
        std::array<quint8, 8> status;
    };
    // The 16-channel station reads year and month bytes as they stand.
    const Expect plainTimes[] = {{2024, 6, {}}, {2165, 0x47, {}}, {2000, 12, {}}};
    // S = 0x18, T = 6: year from S, and S's bits as status; S = 0xA5, T = 0x47:
    // year and month packed in T; S = 0, T = 12: year 2000.
    const Expect evaporationTimes[] = {{2024, 6, {0, 0, 0, 1, 1, 0, 0, 0}},
                                       {2004, 7, {1, 0, 1, 0, 0, 1, 0, 1}},
                                       {2000, 12, {}}};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(plain[i].year, plainTimes[i].year);
        QCOMPARE(plain[i].month, plainTimes[i].month);
        QCOMPARE(plain[i].status, plainTimes[i].status);
        QCOMPARE(evaporation[i].year, evaporationTimes[i].year);
        QCOMPARE(evaporation[i].month, evaporationTimes[i].month);
        QCOMPARE(evaporation[i].status, evaporationTimes[i].status);
        QCOMPARE(evaporation[i].raw, plain[i].raw);
    }
    // The last record checks the largest day, hour and minute values.
    QCOMPARE((QList<int>{plain[2].day, plain[2].hour, plain[2].minute}), (QList<int>{31, 23, 59}));
}

// A count of 0 gives NoRecords and a bad length gives WrongLength. An unknown station, 99, gives
// NoStation. Only the wrong length keeps the reply; the other two empty it.
void TestFamilyB::historyRefusals_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("station");
    QTest::addColumn<ParseStatus>("status");
    QTest::addColumn<bool>("replyKept");

    for (int type : {2, 9}) {
        const char* name = type == 2 ? "16-channel" : "evaporation";
        QTest::addRow("%s, count 0", name) << type << BHistory0() << kStation << ParseStatus::NoRecords << false;
        QTest::addRow("%s, 1043 bytes", name) << type << BHistory30().left(1043) << kStation
                                             << ParseStatus::WrongLength << true;
        QTest::addRow("%s, no such station", name) << type << BHistory30() << 99 << ParseStatus::NoStation << false;
    }
}

void TestFamilyB::historyRefusals()
{
    QFETCH(int, type);
    QFETCH(QByteArray, reply);
    QFETCH(int, station);
    QFETCH(ParseStatus, status);
    QFETCH(bool, replyKept);

    DeviceTypeSet set(&m_lookup);
    QByteArray buffer = reply;
    // Two entries to start with, so an empty list proves it was cleared.
    QList<COneData> out(2);
    ParseStatus got = ParseStatus::Decoded;
    QVERIFY(!set.SelectDeviceType(type)->ParseHistory(buffer, out, station, &got));
    QCOMPARE(got, status);
    QVERIFY(out.isEmpty());
    QCOMPARE(buffer, replyKept ? reply : QByteArray());
    // None of these refusals posts a status text.
    QVERIFY(m_lookup.statusTexts.isEmpty());
}

CORVANE_TEST(TestFamilyB)
#include "tst_familyb.moc"
