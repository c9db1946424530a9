#include "TestRegistry.h"

#include "FakeStationLookup.h"
#include "Fixtures.h"
#include "sim/SimStation.h"

#include "core/acquisition/DeviceType.h"
#include "core/acquisition/devices/DeviceTypeSet.h"
#include "core/common/ModbusCrc.h"

#include <QRandomGenerator>
#include <QTest>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStation = 3;
constexpr int kAbsent = 4;

// Bytes that make the interesting words likely: the no-value mark 0x7FFF (in
// either byte order), the signed extremes, zero.
constexpr unsigned char kBytes[] = {0x00, 0x01, 0x7F, 0xFF, 0x80, 0x68, 0x01, 0x7F, 0xFF};

// A reply of `size` bytes: random contents, then a CRC that fits them (or not).
QByteArray Reply(QRandomGenerator& random, qsizetype size, bool intact)
{
    QByteArray bytes(size - 2, '\0');
    for (char& b : bytes) {
        const auto pick = random.bounded(static_cast<int>(std::size(kBytes)) + 1);
        b = static_cast<char>(pick < static_cast<int>(std::size(kBytes)) ? kBytes[pick] : random.bounded(256));
    }
    AppendModbusCrc(bytes);
    if (!intact)
        bytes[size - 1] = static_cast<char>(bytes[size - 1] ^ 0x01);
    return bytes;
}

// Directions on several channels by both rules, ratios that fold to zero of
// either sign and one so large that the fold leaves integers.
StationScaling Scaling()
{
    StationScaling s = FakeStationLookup::Scaling({109, 108, 109, 144, 101, 109, 102, 109, 109});
    s.baseCodes[1] = 109;
    s.baseCodes[4] = 144;
    const double ratios[] = {0.1, -1.0, 1.0e13, 45.0, -0.5, 360.0, 2.5, -7.2e12, 1.0};
    for (int ch = 0; ch < 16; ++ch) {
        s.ratio[ch] = ratios[ch % std::size(ratios)];
        s.offset[ch] = ch % 3 == 0 ? 0.0 : -0.25 * ch;
        s.dots[ch] = ch % 4;
    }
    return s;
}

// A sample every field of which differs from anything a decode writes.
COneData Junk()
{
    COneData s;
    s.status.fill(9);
    s.valid = 7;
    s.year = s.month = s.day = s.hour = s.minute = s.second = -3;
    s.raw.fill(-5);
    s.value.fill(-123.5);
    s.dots.fill(-9);
    s.extra.fill(-2);
    s.flags.fill(-4);
    return s;
}

// Empty when the samples match bit for bit in every field a caller reads
// (a bearing of -0 is not one of 0); otherwise the first field that differs.
QString Difference(const COneData& a, const COneData& b)
{
    if (a.status != b.status || a.valid != b.valid)
        return QStringLiteral("status or valid");
    if (a.year != b.year || a.month != b.month || a.day != b.day || a.hour != b.hour || a.minute != b.minute
        || a.second != b.second)
        return QStringLiteral("time");
    if (a.raw != b.raw)
        return QStringLiteral("raw");
    if (std::memcmp(a.value.data(), b.value.data(), sizeof a.value) != 0) {
        for (int ch = 0; ch < 16; ++ch) {
            if (std::memcmp(&a.value[ch], &b.value[ch], sizeof(double)) != 0)
                return QStringLiteral("value of channel %1: %2 against %3")
                    .arg(ch + 1)
                    .arg(a.value[ch], 0, 'g', 17)
                    .arg(b.value[ch], 0, 'g', 17);
        }
    }
    if (a.dots != b.dots || a.extra != b.extra || a.flags != b.flags)
        return QStringLiteral("dots, extra or flags");
    return QString();
}

// What a type's history record carries: its words, those of them valued by
// the common rule, the channels valued from several words after them, and
// the channels whose decimals a history sample takes.
struct RecordShape
{
    int words;
    int valued;
    int extraFrom;
    int extraTo;
    int dotsChannels;
};

// Types 1 … 9.
constexpr RecordShape kShapes[] = {
    {2, 2, 0, 0, 2},    {16, 16, 0, 0, 16}, {4, 4, 0, 0, 4}, {13, 7, 7, 10, 7}, {8, 8, 0, 0, 8},
    {1, 1, 0, 0, 1},    {2, 2, 0, 0, 2},    {2, 2, 0, 0, 2}, {16, 16, 0, 0, 16},
};

// History replies a little longer than their type's, asking for 200 records:
// record 0 at its place, then zeros, and a last record (2024-06-16 08:48) of
// which only the first word, 1000, lies before the CRC. The CRCs were worked
// out with an independent bitwise CRC-16/MODBUS.
QByteArray CutHistoryA()
{
    return fixtures::Frame(518, {{0, "010301FB"}, {4, "C8"}, {5, "18060F0C1E 2C01 7201"}, {509, "1806100830 E803"}},
                           "44F2");
}
QByteArray CutHistoryB()
{
    return fixtures::Frame(1051, {{0, "01030412"}, {4, "00C8"}, {6, fixtures::kRecB0}, {1042, "1806100830 03E8"}},
                           "0EE6");
}
QByteArray CutHistoryHandler()
{
    return fixtures::Frame(508, {{0, "010301F0"}, {4, "C8"}, {5, "18060F0C1E 00FA 016D FF38 0E49"},
                                 {499, "1806100830 03E8"}},
                           "1AA1");
}
QByteArray CutHistoryPortable()
{
    return fixtures::Frame(510, {{0, "010301F4"}, {4, "C8"}, {5, "18060F0C1E"}, {10, fixtures::kPortable1},
                                 {501, "1806100830 03E8"}},
                           "5472");
}
QByteArray CutHistoryMenvi()
{
    return fixtures::Frame(518, {{0, "010301FB"}, {4, "C8"}, {5, "18060F0C1E 0001 0002 0003 0004 0005 0006 0007 016D"},
                                 {509, "1806100830 03E8"}},
                           "DA6B");
}
QByteArray CutHistorySoil()
{
    return fixtures::Frame(518, {{0, "010301FB"}, {4, "C8"}, {5, "18060F0C1E 012C FF9C"}, {509, "1806100830 03E8"}},
                           "24D2");
}

// Channel decimals that differ from channel to channel, values that differ
// from their words.
StationScaling HalfPlusOne()
{
    StationScaling scaling = FakeStationLookup::Scaling({});
    for (int ch = 0; ch < 16; ++ch) {
        scaling.ratio[ch] = 0.5;
        scaling.offset[ch] = 1.0;
        scaling.dots[ch] = 1 + ch % 3;
    }
    return scaling;
}

} // namespace

// What a decode writes into a sample, and what it leaves as a fresh sample has it.
class TestDecodedSamples : public QObject
{
    Q_OBJECT

private slots:
    void historyCutRecord_data();
    void historyCutRecord();
    void historyRecordsAsSent_data();
    void historyRecordsAsSent();
    void stationSampleTakesEveryReply_data();
    void stationSampleTakesEveryReply();
};

void TestDecodedSamples::historyCutRecord_data()
{
    QTest::addColumn<int>("FacType");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("firstWord");

    QTest::newRow("type 1") << 1 << CutHistoryA() << 57 << 300;
    QTest::newRow("type 2") << 2 << CutHistoryB() << 29 << 250;
    QTest::newRow("type 3") << 3 << CutHistoryHandler() << 39 << 250;
    QTest::newRow("type 4") << 4 << CutHistoryPortable() << 17 << 1;
    QTest::newRow("type 5") << 5 << CutHistoryMenvi() << 25 << 1;
    QTest::newRow("type 6") << 6 << CutHistoryA() << 57 << 300;
    QTest::newRow("type 7") << 7 << CutHistorySoil() << 57 << 300;
    QTest::newRow("type 8") << 8 << CutHistoryA() << 57 << 300;
    QTest::newRow("type 9") << 9 << CutHistoryB() << 29 << 250;
}

// A reply asks for more records than it holds and the CRC cuts its last
// record after the first word. Decoded into a list that held more samples
// than that: exactly the records that start in the reply, each marked valid
// with nothing of the list's earlier samples, and the cut record carrying its
// time and first word and the no-value mark on every other channel.
void TestDecodedSamples::historyCutRecord()
{
    QFETCH(int, FacType);
    QFETCH(QByteArray, reply);
    QFETCH(int, records);
    QFETCH(int, firstWord);
    const RecordShape& shape = kShapes[FacType - 1];

    const StationScaling scaling = HalfPlusOne();
    FakeStationLookup lookup;
    lookup.AddStation(kStation, scaling);
    DeviceTypeSet set(&lookup);
    QList<COneData> out(records + 10, Junk());
    QVERIFY(set.SelectDeviceType(FacType)->ParseHistory(reply, out, kStation));
    QCOMPARE(out.size(), records);
    QCOMPARE(out.first().raw[0], firstWord);
    for (const COneData& s : out) {
        QCOMPARE(s.valid, quint8(1));
        QCOMPARE(s.extra, (std::array<int, 16>{}));
        QCOMPARE(s.flags, (std::array<int, 16>{}));
        for (int ch = 0; ch < 16; ++ch)
            QCOMPARE(s.dots[ch], ch < shape.dotsChannels ? scaling.dots[ch] : 0);
    }

    const COneData& cut = out.last();
    QCOMPARE((QList<int>{cut.year, cut.month, cut.day, cut.hour, cut.minute, cut.second}),
             (QList<int>{2024, 6, 16, 8, 48, 0}));
    // The evaporation station's first time byte is its status byte, 0x18.
    const std::array<quint8, 8> status =
        FacType == 9 ? std::array<quint8, 8>{0, 0, 0, 1, 1, 0, 0, 0} : std::array<quint8, 8>{};
    QCOMPARE(cut.status, status);
    for (int ch = 0; ch < 16; ++ch) {
        const QByteArray at = "channel " + QByteArray::number(ch + 1);
        QVERIFY2(cut.raw[ch] == (ch == 0 ? 1000 : 0x7FFF), at.constData());
        // The portable station's position and count channels take their words
        // whatever those hold.
        if (ch < shape.extraFrom || ch >= shape.extraTo)
            QVERIFY2(cut.value[ch] == (ch == 0 ? 501.0 : 32767.0), at.constData());
    }
}

void TestDecodedSamples::historyRecordsAsSent_data()
{
    QTest::addColumn<int>("FacType");
    QTest::addColumn<RecordShape>("shape");
    for (int type = 1; type <= 9; ++type)
        QTest::addRow("type %d", type) << type << kShapes[type - 1];
}

// A full reply of known records, decoded into a list that held other
// samples: each sample holds its record's time and words and, in every field
// the record does not carry, what a fresh sample holds.
void TestDecodedSamples::historyRecordsAsSent()
{
    QFETCH(int, FacType);
    QFETCH(RecordShape, shape);

    const StationScaling scaling = HalfPlusOne();
    FakeStationLookup lookup;
    lookup.AddStation(kStation, scaling);
    DeviceTypeSet set(&lookup);
    SimStation station(FacType, 1);
    QList<SimRecord> batch;
    for (int i = 0; i < station.HistoryCapacity(); ++i) {
        SimRecord r;
        r.year = 2025;
        r.month = 1 + i % 12;
        r.day = 1 + i % 28;
        r.hour = i % 24;
        r.minute = 59 - i;
        for (int k = 0; k < station.WordCount(); ++k)
            r.words.append(static_cast<quint16>(100 * k + i));
        batch.append(r);
    }
    station.AddHistoryBatch(batch);
    QByteArray reply = station.TakeHistoryReply();

    QList<COneData> out(batch.size() + 10, Junk());
    QVERIFY(set.SelectDeviceType(FacType)->ParseHistory(reply, out, kStation));
    QCOMPARE(out.size(), batch.size());
    const COneData fresh;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const COneData& s = out[i];
        const SimRecord& r = batch[i];
        const QByteArray where = "record " + QByteArray::number(i);
        QVERIFY2(s.valid == 1, where.constData());
        QVERIFY2(s.year == r.year && s.month == r.month && s.day == r.day && s.hour == r.hour
                     && s.minute == r.minute && s.second == 0,
                 where.constData());
        for (int ch = 0; ch < 16; ++ch) {
            const QByteArray at = where + " channel " + QByteArray::number(ch + 1);
            const int word = 100 * ch + static_cast<int>(i);
            QVERIFY2(s.raw[ch] == (ch < shape.words ? word : 0x7FFF), at.constData());
            if (ch < shape.valued)
                QVERIFY2(s.value[ch] == word * 0.5 + 1.0, at.constData());
            else if (ch < shape.extraFrom || ch >= shape.extraTo)
                QVERIFY2(s.value[ch] == 32767.0, at.constData());
            QVERIFY2(s.dots[ch] == (ch < shape.dotsChannels ? scaling.dots[ch] : 0), at.constData());
        }
        QVERIFY2(s.extra == fresh.extra && s.flags == fresh.flags, where.constData());
        if (FacType != 9)
            QVERIFY2(s.status == fresh.status, where.constData());
    }
}

void TestDecodedSamples::stationSampleTakesEveryReply_data()
{
    QTest::addColumn<int>("FacType");
    for (int type = 1; type <= 9; ++type)
        QTest::addRow("type %d", type) << type;
}

// The receiving side decodes every reply of a station into one sample, read
// where the reply lies: each decode must leave the sample as a fresh one
// would be, whatever the reply before carried and whatever the station's
// decimals were then; a refused reply leaves it untouched, and the time the
// receiving side stamped stays.
void TestDecodedSamples::stationSampleTakesEveryReply()
{
    QFETCH(int, FacType);

    FakeStationLookup lookup;
    DeviceTypeSet set(&lookup);
    const ICDeviceType* device = set.SelectDeviceType(FacType);
    QRandomGenerator random(static_cast<quint32>(200 + FacType));
    const qsizetype length = device->RealtimeReplyLength();

    COneData kept;
    for (int round = 0; round < 40; ++round) {
        StationScaling scaling = Scaling();
        for (int ch = 0; ch < 16; ++ch)
            scaling.dots[ch] = (ch + round) % 5;
        scaling.offset[0] = round;
        lookup.AddStation(kStation, scaling);

        // The reply in the middle of a longer buffer, bytes that decode on either side.
        const QByteArray reply = Reply(random, length, true);
        const QByteArray buffer = Reply(random, 7, true) + reply + Reply(random, length, true);
        const QByteArrayView view = QByteArrayView(buffer).sliced(7, length);
        COneData fresh;
        QVERIFY(device->DecodeRealtime(reply, fresh, kStation));

        kept.year = 2030 + round;
        kept.second = round % 60;
        const COneData before = kept;
        QVERIFY(!device->DecodeRealtime(Reply(random, length, false), kept, kStation));
        QVERIFY(!device->DecodeRealtime(reply, kept, kAbsent));
        QVERIFY2(Difference(kept, before).isEmpty(), "a refused reply changed the sample");

        QVERIFY(device->DecodeRealtime(view, kept, kStation));
        QCOMPARE(kept.year, 2030 + round);
        QCOMPARE(kept.second, round % 60);
        fresh.year = kept.year;
        fresh.second = kept.second;
        const QString difference = Difference(kept, fresh);
        QVERIFY2(difference.isEmpty(), qPrintable(difference + u" in round "_s + QString::number(round)));
    }
}

CORVANE_TEST(TestDecodedSamples)
#include "tst_decodedsamples.moc"
