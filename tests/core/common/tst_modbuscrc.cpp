/*
 * Checks the Modbus CRC-16 helpers in three ways. AppendModbusCrc must add exactly the two
 * expected CRC bytes to known frames. ModbusCrc16 must agree with a bit-by-bit reference register
 * for every length from 1 to 24. CheckModbusCrc must accept only a frame whose last two bytes are
 * the CRC of what precedes them.
 */
#include "TestRegistry.h"

#include "core/common/ModbusCrc.h"

#include <QRandomGenerator>

#include <QTest>

#include <cstring>

class TestModbusCrc : public QObject
{
    Q_OBJECT

private slots:
    void appends_data();
    void appends();
    void emptyArray();
    void receiverCheck_data();
    void receiverCheck();
    void everyTailLength();
};

void TestModbusCrc::appends_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("crc");
    QTest::newRow("read 4 registers") << QByteArray::fromHex("010300000004") << QByteArray::fromHex("4409");
    QTest::newRow("family A real-time") << QByteArray::fromHex("0101") << QByteArray::fromHex("c1e0");
    // "123456789" is the standard check input of CRC-16/MODBUS, whose check value 0x4B37 is
    // appended low byte first as 37 4b.
    QTest::newRow("check string") << QByteArray("123456789") << QByteArray::fromHex("374b");
    QTest::newRow("family B history") << QByteArray::fromHex("01030037") << QByteArray::fromHex("b00e");
    QTest::newRow("re-read request") << QByteArray::fromHex("00030038") << QByteArray::fromHex("f1f6");
    // Lengths around the eight-byte blocks: whole blocks only, blocks and a tail.
    QTest::newRow("16 x ff") << QByteArray::fromHex("ffffffffffffffffffffffffffffffff") << QByteArray::fromHex("fe80");
    // Seventeen bytes are two eight-byte blocks and a one-byte tail; the sixteen 0xff bytes above
    // are whole blocks only.
    QTest::newRow("17 counting bytes") << QByteArray::fromHex("000102030405060708090a0b0c0d0e0f10")
                                       << QByteArray::fromHex("e6bb");
    // Sixty-eight bytes are eight blocks (64) and a four-byte tail.
    QTest::newRow("68 bytes, a 70-byte reply's body")
        << QByteArray::fromHex("000306090c0f1215181b1e2124272a2d303336393c3f4245484b4e5154575a5d606366696c6f7275"
                               "787b7e8184878a8d909396999c9fa2a5a8abaeb1b4b7babdc0c3c6c9")
        << QByteArray::fromHex("5590");
}

void TestModbusCrc::appends()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, crc);
    QByteArray frame = input;
    QVERIFY(AppendModbusCrc(frame));
    // Comparing with input + crc shows both that the payload is left unchanged and that exactly
    // two bytes are added behind it.
    QCOMPARE(frame, input + crc);
}

void TestModbusCrc::everyTailLength()
{
    // Every way a length splits into eight-, four-, two- and one-byte steps,
    // against the register shifted bit by bit.
    for (int length = 1; length <= 24; ++length) {
        QByteArray data;
        for (int i = 0; i < length; ++i)
            data.append(static_cast<char>(0x5A + 37 * i));
        // The reference starts at 0xFFFF, XORs each byte into the low bits, then shifts right
        // eight times, XORing 0xA001 whenever a 1 bit drops out. Lengths 1 to 24 reach every
        // remainder 0 to 7 with zero, one and two whole blocks.
        unsigned expected = 0xFFFF;
        for (const char c : std::as_const(data)) {
            expected ^= static_cast<unsigned char>(c);
            for (int bit = 0; bit < 8; ++bit)
                expected = (expected & 1u) ? (expected >> 1) ^ 0xA001u : expected >> 1;
        }
        QCOMPARE(ModbusCrc16(data.constData(), data.size()), static_cast<std::uint16_t>(expected));
    }
}

void TestModbusCrc::emptyArray()
{
    QByteArray empty;
    // An empty input is refused: the call returns false and adds no CRC.
    QVERIFY(!AppendModbusCrc(empty));
    QVERIFY(empty.isEmpty());
}

void TestModbusCrc::receiverCheck_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("good");
    QTest::newRow("good") << QByteArray::fromHex("0103000000044409") << true;
    // Swapping the two CRC bytes must fail, so the byte order of the CRC is checked and not only
    // its value.
    QTest::newRow("bytes swapped") << QByteArray::fromHex("0103000000040944") << false;
    QTest::newRow("payload changed") << QByteArray::fromHex("0103000000054409") << false;
    // A two-byte frame that is all CRC and no payload is rejected, as is the empty frame below.
    QTest::newRow("only a crc") << QByteArray::fromHex("ffff") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestModbusCrc::receiverCheck()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, good);
    QCOMPARE(CheckModbusCrc(frame), good);
}

CORVANE_TEST(TestModbusCrc)
#include "tst_modbuscrc.moc"
