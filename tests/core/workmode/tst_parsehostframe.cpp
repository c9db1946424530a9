/*
 * Feeds byte blocks straight to ClientModeThread::ParseHostFrame and checks what reaches a
 * FakeWorkModeFrame. frames() replays each data row's blocks in order through a single client. The
 * rows check that frames split anywhere, packed together or surrounded by junk still yield exactly
 * the expected records, and that malformed ones yield none. Other cases cover byte-by-byte
 * feeding, the cap on buffered bytes, shown versus stored records, status order, the logged count
 * of dropped frames and per-channel decimals.
 */
#include "TestRegistry.h"
#include "core/acquisition/AcquisitionIds.h"

#include "FakeWorkModeFrame.h"
#include "RecordText.h"
#include "TimeZone.h"

#include "core/acquisition/workmode/ClientModeThread.h"
#include "TempAppDir.h"
#include "core/common/LogFile.h"
#include "core/common/ResStrings.h"
#include "core/monitor/IntakeText.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

// The client's frame parser fed directly, without a socket. Times are read in
// UTC so that the expected dates are plain.
class TestParseHostFrame : public QObject
{
    Q_OBJECT

private slots:
    void frames_data();
    void frames();
    void everyByteAlone();
    void endlessFrameStaysCapped();
    void deliveryAndStatus();
    void withoutIntake();
    void randomBytesGiveNoRecord();
    void valuesKeepTheirElementsDecimals();

private:
    ScopedTimeZone m_zone{"UTC0"};
    // Supplies the log that every client here writes to, except in randomBytesGiveNoRecord, which
    // makes its own folder and reads that log back.
    TempAppDir m_app{TempAppDir::Contents::Empty};
};

namespace {

// A frame as a host writes it: station, time, one value, fifteen missing ones.
QByteArray FullFrame(const char* head)
{
    // FullFrame("5,1700000001,-12.250") gives "C|5,1700000001,-12.250" followed by fifteen
    // ",32767.000" fields and "|C", sixteen values in all.
    QByteArray frame = "C|"_ba + head;
    for (int i = 0; i < 15; ++i)
        frame += ",32767.000";
    return frame + "|C";
}

} // namespace

void TestParseHostFrame::frames_data()
{
    // Each row's blocks go in order to one client; expected lists the RecordText lines of the
    // stored records in delivery order.
    QTest::addColumn<QByteArrayList>("blocks");
    QTest::addColumn<QStringList>("expected");

    // The frame carries only two values; the parser fills the rest with 32767, and RecordText
    // stops at the last value that is not 32767, so only "1 2.5" show.
    const QString s3 = u"3 2023-11-14 22:13:20 1 2.5"_s;
    QTest::newRow("two values, the rest missing")
        << QByteArrayList{"C|3,1700000000,1.000,2.500|C"} << QStringList{s3};
    // The split rows check that partial bytes are kept between calls wherever the cut falls:
    // inside the time, a value or either marker.
    QTest::newRow("split inside the time")
        << QByteArrayList{"C|3,17000", "00000,1.000,2.500|C"} << QStringList{s3};
    QTest::newRow("split inside the end marker")
        << QByteArrayList{"C|3,1700000000,1.000,2.500|", "C"} << QStringList{s3};
    QTest::newRow("split inside the start marker")
        << QByteArrayList{"noise C", "|3,1700000000,1.000,2.500|C"} << QStringList{s3};
    QTest::newRow("split inside a value")
        << QByteArrayList{"C|3,1700000000,1.0", "00,2.5", "00|C"} << QStringList{s3};
    // RecordText drops the fifteen 32767.000 values that FullFrame appends, leaving the one value;
    // the time one second later ends in :21.
    QTest::newRow("sixteen values")
        << QByteArrayList{FullFrame("5,1700000001,-12.250")} << QStringList{u"5 2023-11-14 22:13:21 -12.25"_s};
    QTest::newRow("all sixteen channels carried")
        << QByteArrayList{"C|1,1700000000,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16|C"}
        << QStringList{u"1 2023-11-14 22:13:20 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"_s};
    // A seventeenth value is ignored rather than rejected; the record still holds sixteen.
    QTest::newRow("values past sixteen ignored")
        << QByteArrayList{"C|1,1700000000,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17|C"}
        << QStringList{u"1 2023-11-14 22:13:20 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"_s};
    // Frames may follow each other with no gap, so "|CC|" is an end marker followed at once by a
    // start marker.
    QTest::newRow("two frames in one block")
        << QByteArrayList{"C|1,1700000000,1.000|CC|2,1700000060,2.000|C"}
        << QStringList{u"1 2023-11-14 22:13:20 1"_s, u"2 2023-11-14 22:14:20 2"_s};
    QTest::newRow("three frames, the third split")
        << QByteArrayList{"C|1,1700000000,1.000|CC|2,1700000001,2.000|CC|3,17", "00000002,3.000|C"}
        << QStringList{u"1 2023-11-14 22:13:20 1"_s, u"2 2023-11-14 22:13:21 2"_s, u"3 2023-11-14 22:13:22 3"_s};
    QTest::newRow("junk before the start")
        << QByteArrayList{"garbage\r\n\x01\xff" "C|2,1700000000,5.000|C"} << QStringList{u"2 2023-11-14 22:13:20 5"_s};
    // An end marker with no start before it is skipped, and the frame after it is still read.
    QTest::newRow("end marker before the start")
        << QByteArrayList{"1.000|CC|2,1700000000,5.000|C"} << QStringList{u"2 2023-11-14 22:13:20 5"_s};
    // The first block has no start marker, so its bytes are discarded instead of being joined to
    // the next block.
    QTest::newRow("a block without start is dropped")
        << QByteArrayList{"3,1700000000,9.000|C", "C|2,1700000000,5.000|C"}
        << QStringList{u"2 2023-11-14 22:13:20 5"_s};
    // A start marker inside an open frame abandons the partial frame and begins a new one there.
    QTest::newRow("a frame cut short by a new start")
        << QByteArrayList{"C|3,1700000000,1.0C|4,1700000000,2.000|C"} << QStringList{u"4 2023-11-14 22:13:20 2"_s};
    QTest::newRow("negative values")
        << QByteArrayList{"C|3,1700000000,-2.500,0.125,-7|C"} << QStringList{u"3 2023-11-14 22:13:20 -2.5 0.125 -7"_s};
    // Each frame but the last breaks number syntax in one field: letters, an empty field, a
    // fraction in the time, a letter before the station, no digit on one side of the point, a
    // leading space, an exponent, a trailing comma, or a bad seventeenth field. Only the final
    // valid frame is stored.
    QTest::newRow("any field not a number drops the frame")
        << QByteArrayList{"C|3,1700000000,-2.500,abc,7|C", "C|3,1700000000,1.000,,7|C", "C|3,1700000000,1.5x|C",
                          "C|3,17000000.5,1.000|C", "C|x3,1700000000,1.000|C", "C|3,1700000000,1.|C",
                          "C|3,1700000000,.5|C", "C|3,1700000000, 1.000|C", "C|3,1700000000,1e3|C",
                          "C|3,1700000000,1.000,|C", "C|3,1700000000,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,z|C",
                          "C|4,1700000000,4.000|C"}
        << QStringList{u"4 2023-11-14 22:13:20 4"_s};
    // The time is read as a signed 32-bit count: -2085978496 + 2^32 = 2208988800 seconds, which is
    // the time shown.
    QTest::newRow("time past 2038 wraps negative")
        << QByteArrayList{"C|3,-2085978496,1.000|C"} << QStringList{u"3 2040-01-01 00:00:00 1"_s};
    // With the fake's eight stations, stations 0, 9, -1 and an eleven-digit number are all
    // rejected; only station 8 gets through.
    QTest::newRow("station numbers out of range")
        << QByteArrayList{"C|0,1700000000,1.000|CC|9,1700000000,1.000|CC|-1,1700000000,1.000|C",
                          "C|99999999999,1700000000,1.000|CC|8,1700000000,8.000|C"}
        << QStringList{u"8 2023-11-14 22:13:20 8"_s};
    // A frame with no time field yields nothing, and neither does an empty body.
    QTest::newRow("no time field")
        << QByteArrayList{"C|3|CC||C"} << QStringList{};
    // The 9000-digit body makes the frame too long to keep, so it is dropped even when its end
    // arrives; the following frame is still parsed.
    QTest::newRow("overlong frame dropped, the next one taken")
        << QByteArrayList{"C|1,1700000000," + QByteArray(9000, '1'), "|C", "C|2,1700000000,1.000|C"}
        << QStringList{u"2 2023-11-14 22:13:20 1"_s};
}

void TestParseHostFrame::frames()
{
    QFETCH(QByteArrayList, blocks);
    QFETCH(QStringList, expected);
    FakeWorkModeFrame frame;
    // The client runs under work mode 3, the same mode ClientSide sets in the channel tests.
    frame.mode = 3;
    ClientModeThread client(frame, m_app.log());
    for (const QByteArray& block : std::as_const(blocks))
        client.ParseHostFrame(block);
    QStringList got;
    for (const auto& d : std::as_const(frame.stored))
        got << RecordText(d.FacIndex, d.record);
    QCOMPARE(got, expected);
    // Every stored record takes all sixteen decimals reported for its station, including channels
    // the frame left out.
    for (const auto& d : std::as_const(frame.stored)) {
        for (int ch = 0; ch < 16; ++ch)
            QCOMPARE(d.record.dots[ch], frame.decimals[size_t(ch)]);
    }
}

void TestParseHostFrame::valuesKeepTheirElementsDecimals()
{
    // What the intake stores of a relayed record is what the frame carries
    // at the element's decimals, as on the host; never whole numbers.
    FakeWorkModeFrame frame;
    // With these decimals, 12.340 becomes 12.3 at one decimal and 12.34 at two, 5.600 becomes 6 at
    // none, and 0.125 stays at three.
    frame.decimals = {1, 1, 2, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    ClientModeThread client(frame, m_app.log());
    client.ParseHostFrame("C|3,1700000000,-0.700,12.340,12.340,5.600,0.125|C");
    QCOMPARE(frame.stored.size(), 1);
    const COneData& record = frame.stored[0].record;
    QStringList stored;
    for (int ch = 0; ch < 6; ++ch)
        stored << IntakeText::StoredValueText(record.value[size_t(ch)], record.dots[size_t(ch)]);
    // The sixth channel is not in the frame and reads back as 32767.
    QCOMPARE(stored, (QStringList{u"-0.7"_s, u"12.3"_s, u"12.34"_s, u"6"_s, u"0.125"_s, u"32767"_s}));

    // A station whose elements are unknown keeps the three decimals of the frame.
    FakeWorkModeFrame unknown;
    unknown.stations = 10;
    // GetStationDecimals then fails, so the frame's three decimals are kept and 12.345 is stored
    // unrounded.
    unknown.decimalsKnown = false;
    ClientModeThread other(unknown, m_app.log());
    other.ParseHostFrame("C|3,1700000000,-0.700,12.345|C");
    QCOMPARE(unknown.stored.size(), 1);
    QCOMPARE(IntakeText::StoredValueText(unknown.stored[0].record.value[1], unknown.stored[0].record.dots[1]),
             u"12.345"_s);
}

void TestParseHostFrame::everyByteAlone()
{
    FakeWorkModeFrame frame;
    ClientModeThread client(frame, m_app.log());
    // Two full frames separated by two junk bytes, fed one byte per call, so every marker and
    // number arrives split.
    const QByteArray stream = FullFrame("4,1700000000,3.500") + "xx" + FullFrame("6,1700000001,-1.000");
    for (char c : stream)
        client.ParseHostFrame(QByteArrayView(&c, 1));
    QCOMPARE(frame.stored.size(), 2);
    QCOMPARE(RecordText(frame.stored[0].FacIndex, frame.stored[0].record), u"4 2023-11-14 22:13:20 3.5"_s);
    QCOMPARE(RecordText(frame.stored[1].FacIndex, frame.stored[1].record), u"6 2023-11-14 22:13:21 -1"_s);
    // Once the last end marker is through, nothing stays buffered, the junk included.
    QCOMPARE(client.PendingBytes(), 0);
}

void TestParseHostFrame::endlessFrameStaysCapped()
{
    FakeWorkModeFrame frame;
    ClientModeThread client(frame, m_app.log());
    // Opens a frame that never ends; 200 blocks of 1000 digits follow it.
    client.ParseHostFrame("C|1,1700000000,");
    const QByteArray digits(1000, '7');
    for (int i = 0; i < 200; ++i) {
        client.ParseHostFrame(digits);
        // The buffer size is checked after every block, not only at the end.
        QVERIFY2(client.PendingBytes() <= ClientModeThread::kReceiveCap, "receive buffer grew past its cap");
    }
    QVERIFY(frame.stored.isEmpty());
    // The stream recovers at the next frame.
    client.ParseHostFrame("|CC|2,1700000000,1.000|C");
    QCOMPARE(frame.stored.size(), 1);
    QCOMPARE(frame.stored[0].FacIndex, 2);
}

void TestParseHostFrame::deliveryAndStatus()
{
    FakeWorkModeFrame frame;
    // With current station 3, only station 3's record reaches ShowRealtimeRecord, while both
    // records are stored.
    frame.current = 3;
    ClientModeThread client(frame, m_app.log());
    client.ParseHostFrame("C|3,1700000000,1.000|CC|5,1700000000,2.000|C");

    QCOMPARE(frame.shown.size(), 1);
    QCOMPARE(frame.shown[0].FacIndex, 3);
    QCOMPARE(frame.stored.size(), 2);
    QCOMPARE(frame.stored[1].FacIndex, 5);

    QStringList statuses;
    for (const auto& s : std::as_const(frame.statuses))
        statuses << QString::number(s.FacIndex) + u':' + s.text;
    const QString done = LoadResString(AcquisitionIds::kStrRelayDownloadDone);
    const QString busy = LoadResString(AcquisitionIds::kStrRelayCommunicating);
    QVERIFY(!done.isEmpty() && !busy.isEmpty());
    // Each record sets two statuses on its own station, download done and then communicating, in
    // frame order.
    QCOMPARE(statuses, (QStringList{u"3:"_s + done, u"3:"_s + busy, u"5:"_s + done, u"5:"_s + busy}));
}

void TestParseHostFrame::withoutIntake()
{
    FakeWorkModeFrame frame;
    // GetRecordIntake now returns null: the record is still shown and both statuses are set, but
    // nothing is stored.
    frame.hasIntake = false;
    ClientModeThread client(frame, m_app.log());
    client.ParseHostFrame("C|1,1700000000,1.000|C");
    QCOMPARE(frame.shown.size(), 1);
    QVERIFY(frame.stored.isEmpty());
    QCOMPARE(frame.statuses.size(), 2);
}

void TestParseHostFrame::randomBytesGiveNoRecord()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    FakeWorkModeFrame frame;
    // With 255 stations, any station number from 1 to 255 is valid.
    frame.stations = 255;
    ClientModeThread client(frame, app.log());
    // Random bytes, and random bytes with the markers sown in more often than chance would.
    QRandomGenerator random(20241214);
    QByteArray block(5120, Qt::Uninitialized);
    for (int n = 0; n < 1000; ++n) {
        for (char& c : block)
            c = char(random.bounded(256));
        // Odd rounds overwrite sixteen two-byte spots with a start or end marker, so frames open
        // and close often.
        if (n % 2 == 1) {
            for (int k = 0; k < 16; ++k) {
                // Bounding the position at size - 2 keeps the two-byte marker inside the block.
                const qsizetype at = random.bounded(block.size() - 2);
                block.replace(at, 2, random.bounded(2) ? "C|" : "|C");
            }
        }
        client.ParseHostFrame(block);
    }
    QVERIFY(frame.stored.isEmpty());
    QVERIFY(frame.shown.isEmpty());
    // More than ten frames must be dropped, and the log must hold the line reporting a count of
    // ten, ended by CR LF.
    QVERIFY(client.DroppedFrames() >= 10);
    QFile log(app.log().Path());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("malformed relay frames dropped: 10\r\n"));
}

CORVANE_TEST(TestParseHostFrame)
#include "tst_parsehostframe.moc"
