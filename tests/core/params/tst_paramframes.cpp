/*
 * Tests ParamFrames, which builds and checks the byte frames used to read, write and reset a
 * station's parameters in families A, B and C. FamilyOf maps a station type number to a family.
 * ReadFrame, WriteFrame, ResetFrame and RereadAllFrame build requests. DecodeReadReply parses a
 * read reply into ReadValues and returns a status, and CheckReply judges every other reply.
 * Expected frames are hex literals, compared as hex so that a mismatch shows the differing bytes.
 */
#include "TestRegistry.h"

#include "core/acquisition/params/ParamFrames.h"

#include <QTest>

using namespace ParamFrames;

// Declared so the two enums can serve as data-table columns and be read back with QFETCH.
Q_DECLARE_METATYPE(ParamFrames::Family)
Q_DECLARE_METATYPE(ParamFrames::ReplyStatus)

namespace {

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// One set of values serves every write row, so the A, B and C write frames differ by family alone.
// Its clock lies inside the range WriteFrame accepts.
WriteValues Sample()
{
    WriteValues v;
    v.clock = QDateTime(QDate(2024, 6, 30), QTime(12, 45, 7));
    v.interval = 10;
    v.language = 1;
    v.alarm = 12;
    v.address = 9;
    return v;
}

} // namespace

class TestParamFrames : public QObject
{
    Q_OBJECT

private slots:
    void families_data();
    void families();
    void frames_data();
    void frames();
    void writeRefusesClockOutsideTheCentury();
    void readReplies_data();
    void readReplies();
    void otherReplies_data();
    void otherReplies();
};

void TestParamFrames::families_data()
{
    QTest::addColumn<int>("facType");
    QTest::addColumn<int>("family"); // -1 none
    // Indexed by type number. -1 marks the types for which FamilyOf returns an empty optional, 0
    // and 10 here; the other entries are the family's enum value as an int.
    const int expected[] = {-1, 0, 1, 2, 2, 2, 0, 2, 0, 1, -1};
    for (int t = 0; t <= 10; ++t)
        QTest::addRow("type %d", t) << t << expected[t];
}

void TestParamFrames::families()
{
    QFETCH(int, facType);
    QFETCH(int, family);
    const std::optional<Family> f = FamilyOf(facType);
    // An empty optional is mapped to -1 so that one int column covers both outcomes.
    QCOMPARE(f ? static_cast<int>(*f) : -1, family);
}

void TestParamFrames::frames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");
    const WriteValues v = Sample();
    // All family-dependent frames here target address 5. ResetFrame takes only an address and
    // RereadAllFrame takes none, so neither depends on the family.
    QTest::newRow("B read") << ReadFrame(Family::B, 5) << Hex("05030020f130");
    QTest::newRow("B write ends with the station's address")
        << WriteFrame(Family::B, 5, v) << Hex("0510002000040818061e0c2d0a0105ae2e");
    QTest::newRow("B reset") << ResetFrame(5) << Hex("05800340");
    QTest::newRow("re-read all, always to address 0") << RereadAllFrame() << Hex("00834011");
    QTest::newRow("A read") << ReadFrame(Family::A, 5) << Hex("05028321");
    QTest::newRow("A write") << WriteFrame(Family::A, 5, v) << Hex("0512090018061e0c2d070a0c0985db");
    QTest::newRow("C read") << ReadFrame(Family::C, 5) << Hex("050300040004044c");
    QTest::newRow("C write") << WriteFrame(Family::C, 5, v) << Hex("0510000400040818061e0c2d07090a0859");
}

void TestParamFrames::frames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    // Comparing hex strings makes a mismatch print both frames byte by byte in readable form.
    QCOMPARE(frame.toHex(), expected.toHex());
}

void TestParamFrames::writeRefusesClockOutsideTheCentury()
{
    WriteValues v = Sample();
    // A clock just before 2000 and one at the first moment of 2100 are both refused with an empty
    // frame, and so is a default-constructed, invalid QDateTime. Each case uses a different
    // family, and each family refuses.
    v.clock = QDateTime(QDate(1999, 12, 31), QTime(23, 59));
    QVERIFY(WriteFrame(Family::A, 1, v).isEmpty());
    v.clock = QDateTime(QDate(2100, 1, 1), QTime(0, 0));
    QVERIFY(WriteFrame(Family::C, 1, v).isEmpty());
    v.clock = {};
    QVERIFY(WriteFrame(Family::B, 1, v).isEmpty());
}

void TestParamFrames::readReplies_data()
{
    QTest::addColumn<Family>("family");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<ReplyStatus>("status");
    QTest::addColumn<QDateTime>("clock");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("alarm");
    QTest::addColumn<int>("address");
    // An invalid clock is used on the failed rows, where only the status and the untouched
    // interval are checked. In the value columns, -1 marks a field that the family's reply does
    // not carry, and an Ok decode must leave it at -1.
    const QDateTime none;
    QTest::newRow("B: no seconds, English")
        << Family::B << Hex("05030800180c1f173b0f010000d128") << ReplyStatus::Ok
        << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 0)) << 15 << 1 << -1 << -1;
    // The language is not range-checked: byte value 2 comes back as 2.
    QTest::newRow("B: language byte 2 passed on as is")
        << Family::B << Hex("05030800180c1f173b0f02006021") << ReplyStatus::Ok
        << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 0)) << 15 << 2 << -1 << -1;
    QTest::newRow("A: alarm and address")
        << Family::A << Hex("050200000d0c1f173b3b1e0d078ebf") << ReplyStatus::Ok
        << QDateTime(QDate(2013, 12, 31), QTime(23, 59, 59)) << 30 << -1 << 13 << 7;
    // The leap-day pair shows that the decoder checks the full calendar date, not only a day limit
    // of 31. Month 13 and second 60 likewise give BadClock.
    QTest::newRow("C: 29 Feb of a leap year")
        << Family::C << Hex("05030018021d010203090f4dec") << ReplyStatus::Ok
        << QDateTime(QDate(2024, 2, 29), QTime(1, 2, 3)) << 15 << -1 << -1 << 9;
    QTest::newRow("C: 29 Feb of another year")
        << Family::C << Hex("0503001a021d010203090fcc35") << ReplyStatus::BadClock << none << 0 << -1 << -1 << -1;
    QTest::newRow("B: month 13") << Family::B << Hex("050308001a0d1f173b0f0100f1c8") << ReplyStatus::BadClock
                                 << none << 0 << -1 << -1 << -1;
    QTest::newRow("A: second 60") << Family::A << Hex("050200000d0c1f173b3c1e0d078fcb") << ReplyStatus::BadClock
                                  << none << 0 << -1 << -1 << -1;
    // This reply differs from the valid A row only in its last byte, which is enough to give
    // CrcError.
    QTest::newRow("A: CRC error") << Family::A << Hex("050200000d0c1f173b3b1e0d078ebe") << ReplyStatus::CrcError
                                  << none << 0 << -1 << -1 << -1;
    QTest::newRow("C: short") << Family::C << Hex("05030018021d0102034dec") << ReplyStatus::TooShort << none << 0
                              << -1 << -1 << -1;
}

void TestParamFrames::readReplies()
{
    QFETCH(Family, family);
    QFETCH(QByteArray, reply);
    QFETCH(ReplyStatus, status);
    QFETCH(QDateTime, clock);
    QFETCH(int, interval);
    QFETCH(int, language);
    QFETCH(int, alarm);
    QFETCH(int, address);
    ReadValues out;
    // -5 is a sentinel that no row decodes to, so finding it unchanged proves that a failed decode
    // writes nothing into out.
    out.interval = -5;
    QCOMPARE(DecodeReadReply(family, reply, out), status);
    if (status != ReplyStatus::Ok) {
        QCOMPARE(out.interval, -5); // nothing filled
        return;
    }
    QCOMPARE(out.clock, clock);
    QCOMPARE(out.interval, interval);
    QCOMPARE(out.language, language);
    QCOMPARE(out.alarm, alarm);
    QCOMPARE(out.address, address);
}

void TestParamFrames::otherReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<ReplyStatus>("status");
    // CheckReply takes no family, so one check covers every family's write acknowledgement and the
    // re-read-all reply. That reply is the same four bytes RereadAllFrame builds.
    QTest::newRow("B write") << Hex("051000200004c184") << ReplyStatus::Ok;
    QTest::newRow("A write") << Hex("051282ed") << ReplyStatus::Ok;
    QTest::newRow("C write") << Hex("051000040004004f60") << ReplyStatus::Ok;
    QTest::newRow("re-read all") << Hex("00834011") << ReplyStatus::Ok;
    // The same bytes as the C write row except the last one.
    QTest::newRow("C write, CRC error") << Hex("051000040004004f61") << ReplyStatus::CrcError;
    QTest::newRow("one byte") << Hex("05") << ReplyStatus::TooShort;
}

void TestParamFrames::otherReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(ReplyStatus, status);
    QCOMPARE(CheckReply(reply), status);
}

CORVANE_TEST(TestParamFrames)
#include "tst_paramframes.moc"
