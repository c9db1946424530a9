/*
 * Unit tests for DtuForm, whose fields encode to and decode from the data unit's two parameter
 * blocks, and for the Dtu and DtuEntry helpers beside it. Get_Table_Data turns the fields into a
 * block followed by its checksum, or returns nothing when any field is illegal. ShowTableData
 * fills the fields from a block and leaves them untouched when it refuses the block. Form1 builds
 * a legal form whose block 1 must match kBlock1, and the other tests start either from it or from
 * a default form.
 */
#include "TestRegistry.h"

#include "tools/pellow/Define.h"
#include "tools/pellow/DtuForm.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Block 1 with domain mode, "dtu.example.net", 10.1.2.3, port 40000, 500 ms,
// 1300 bytes, 9600 baud, TCP, "13800100500".
const QByteArray kBlock1 = QByteArray::fromHex(
    "0100" "6474752e6578616d706c652e6e6574" "0000000000000000000000000000000000"
    "0a010203" "409c" "f401" "1405" "05" "01" "3133383030313030353030" "0000000000");

// Fills every block-1 field; the domain has spaces at both ends, which the encoding must trim to
// match kBlock1.
DtuForm Form1()
{
    DtuForm f;
    f.Option1 = true;
    f.Text1[4] = u" dtu.example.net "_s;
    f.Text4 = {u"10"_s, u"1"_s, u"2"_s, u"3"_s};
    f.Text1[1] = u"40000"_s;
    f.Text1[2] = u"500"_s;
    f.Text1[3] = u"1300"_s;
    f.Combo1 = u"9600"_s;
    f.Combo2 = u"TCP"_s;
    f.Text7 = u"13800100500"_s;
    return f;
}

} // namespace

class TestDtuForm : public QObject
{
    Q_OBJECT

private slots:
    void checksum();
    void encodesBlock1();
    void encodesBlock2();
    void illegal_data();
    void illegal();
    void showsBlocks();
    void badBlockChangesNothing();
    void defaultsPerTab();
    void entryRules_data();
    void entryRules();
};

void TestDtuForm::checksum()
{
    // Block 1 has 62 table bytes and block 2 has 42; any other block number gives 0.
    QCOMPARE(Dtu::TableLength(1), 62);
    QCOMPARE(Dtu::TableLength(2), 42);
    QCOMPARE(Dtu::TableLength(3), 0);
    // 62 bytes summing to 0x1234 end with 0x34.
    QByteArray block(62, '\0');
    // Fills bytes with 0xFF until the remainder fits: 18 bytes of 0xFF make 4590, one byte of 0x46
    // brings the sum to 0x1234, and the checksum is the low byte of that sum.
    int sum = 0x1234;
    for (int i = 0; i < 62 && sum > 0; ++i) {
        const int b = qMin(sum, 0xFF);
        block[i] = static_cast<char>(b);
        sum -= b;
    }
    QCOMPARE(Dtu::Checksum(block), 0x34);
    // COM1 to COM6 map to /dev/ttyS0 to /dev/ttyS5, COM7 maps to nothing, and a device path passes
    // through unchanged.
    QCOMPARE(Dtu::PortDevice(u"COM1"_s), u"/dev/ttyS0"_s);
    QCOMPARE(Dtu::PortDevice(u"COM6"_s), u"/dev/ttyS5"_s);
    QCOMPARE(Dtu::PortDevice(u"COM7"_s), QString());
    QCOMPARE(Dtu::PortDevice(u"/dev/ttyUSB0"_s), u"/dev/ttyUSB0"_s);
}

void TestDtuForm::encodesBlock1()
{
    const std::optional<QByteArray> bytes = Form1().Get_Table_Data(1);
    QVERIFY(bytes);
    // 63 bytes: the 62 table bytes followed by the checksum over them.
    QCOMPARE(bytes->size(), 63);
    QCOMPARE(bytes->left(62).toHex(), kBlock1.toHex());
    QCOMPARE(static_cast<unsigned char>(bytes->at(62)), Dtu::Checksum(kBlock1));

    DtuForm ip = Form1();
    ip.Option1 = false;
    ip.Combo2 = u"UDP"_s;
    ip.Text4[0] = u"abc"_s; // no number at its start: 0
    const QByteArray b = *ip.Get_Table_Data(1);
    // In IP mode both mode bytes are zero, bytes 34 to 37 hold the four address parts, and byte 45
    // is zero for UDP.
    QCOMPARE(b.left(2).toHex(), QByteArray("0000"));
    QCOMPARE(b.mid(34, 4).toHex(), QByteArray("00010203"));
    QCOMPARE(b.at(45), '\0');
}

void TestDtuForm::encodesBlock2()
{
    DtuForm f;
    f.Text2[5] = u"360"_s;
    f.Text5 = {u"8"_s, u"8"_s, u"8"_s, u"8"_s};
    f.Text6 = {u"8"_s, u"8"_s, u"4"_s, u"4"_s};
    f.Text2[3] = u"heartbeat!"_s;
    f.Text2[4] = u"40"_s;
    f.Text2[6] = u"CMNET"_s;
    f.Check1 = true;
    f.Text3 = u"30"_s;
    // The result is 43 bytes: the 42 table bytes and then the checksum.
    const std::optional<QByteArray> b = f.Get_Table_Data(2);
    QVERIFY(b);
    QCOMPARE(b->toHex(), QByteArray("6801" "08080808" "08080404" "6865617274626561742100" "00"
                                    "2800" "434d4e455400000000000000000000" "01" "1e00" "30"));
}

void TestDtuForm::illegal_data()
{
    // Each row names a block, a field and one value that must make that block illegal; Form1
    // supplies every other field.
    QTest::addColumn<int>("block");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("address number 300") << 1 << u"ip0"_s << u"300"_s;
    QTest::newRow("address number -1") << 1 << u"ip3"_s << u"-1"_s;
    QTest::newRow("empty port") << 1 << u"port"_s << QString();
    QTest::newRow("port 65536") << 1 << u"port"_s << u"65536"_s;
    QTest::newRow("letters in trigger") << 1 << u"trigger"_s << u"5a"_s;
    QTest::newRow("Chinese domain") << 1 << u"domain"_s << u"气象.cn"_s;
    QTest::newRow("SMS of 17 digits") << 1 << u"sms"_s << u"12345678901234567"_s;
    QTest::newRow("baud typed") << 1 << u"baud"_s << u"9601"_s;
    QTest::newRow("Chinese heartbeat") << 2 << u"heartbeat"_s << u"心跳"_s;
    QTest::newRow("empty minutes") << 2 << u"minutes"_s << QString();
    QTest::newRow("DNS 256") << 2 << u"dns"_s << u"256"_s;
}

void TestDtuForm::illegal()
{
    QFETCH(int, block);
    QFETCH(QString, field);
    QFETCH(QString, value);
    DtuForm f = Form1();
    // The form is legal before the change, so any refusal comes from the one field set below.
    QVERIFY(f.Get_Table_Data(block));
    if (field == u"ip0")
        f.Text4[0] = value;
    else if (field == u"ip3")
        f.Text4[3] = value;
    else if (field == u"port")
        f.Text1[1] = value;
    else if (field == u"trigger")
        f.Text1[2] = value;
    else if (field == u"domain")
        f.Text1[4] = value;
    else if (field == u"sms")
        f.Text7 = value;
    else if (field == u"baud")
        f.Combo1 = value;
    else if (field == u"heartbeat")
        f.Text2[3] = value;
    else if (field == u"minutes")
        f.Text3 = value;
    else if (field == u"dns")
        f.Text6[1] = value;
    QVERIFY(!f.Get_Table_Data(block));
}

void TestDtuForm::showsBlocks()
{
    DtuForm f;
    // kBlock1 has no checksum byte; ShowTableData accepts the 62 table bytes as they are.
    QVERIFY(f.ShowTableData(1, kBlock1));
    // The decoded domain is the trimmed text.
    QCOMPARE(f.Text1[4], u"dtu.example.net"_s);
    QCOMPARE(f.Text4, (std::array<QString, 4>{u"10"_s, u"1"_s, u"2"_s, u"3"_s}));
    QCOMPARE(f.Text1[1], u"40000"_s);
    QCOMPARE(f.Combo1, u"9600"_s);
    QCOMPARE(f.Combo2, u"TCP"_s);
    QCOMPARE(f.Text7, u"13800100500"_s);
    QVERIFY(f.Option1);

    // Starts from kBlock1 and changes the mode bytes, the protocol byte and the whole domain
    // field.
    QByteArray odd = kBlock1;
    odd[0] = 0;
    odd[1] = 1;        // either mode byte: domain mode
    odd[45] = 2;       // anything but 1: UDP
    // Bytes 2 to 33 form the domain field; filled to the end with no terminator, they decode to
    // all 32 characters.
    for (int i = 2; i < 34; ++i)
        odd[i] = 'a';  // 32 characters without terminator
    QVERIFY(f.ShowTableData(1, odd));
    QVERIFY(f.Option1);
    QCOMPARE(f.Combo2, u"UDP"_s);
    QCOMPARE(f.Text1[4], QString(32, u'a'));
    // With both mode bytes zero, the form switches to IP mode.
    odd[1] = 0;
    QVERIFY(f.ShowTableData(1, odd));
    QVERIFY(!f.Option1);

    // Byte 39 of block 2 drives Check1; both 0 and 2 clear it.
    QByteArray b2 = *DtuForm().Get_Table_Data(2);
    b2[39] = 0;
    f.Check1 = true;
    QVERIFY(f.ShowTableData(2, b2));
    QVERIFY(!f.Check1);
    b2[39] = 2;
    f.Check1 = true;
    QVERIFY(f.ShowTableData(2, b2));
    QVERIFY(!f.Check1);
    // Round trip of every field.
    DtuForm back;
    // Setting a stale value first proves that showing the block overwrites Text2[3].
    back.Text2[3] = u"x"_s;
    QVERIFY(back.ShowTableData(2, *Form1().Get_Table_Data(2)));
    // A block that still ends in its checksum byte is shown, and encoding the result again gives
    // the same bytes.
    QCOMPARE(back.Get_Table_Data(2), Form1().Get_Table_Data(2));
}

void TestDtuForm::badBlockChangesNothing()
{
    DtuForm f = Form1();
    f.Text1[1] = u"1234"_s;
    QByteArray bad = kBlock1;
    bad[44] = 10; // baud index outside the list
    QVERIFY(!f.ShowTableData(1, bad));
    // The form keeps its earlier values, including the untrimmed domain, so nothing was written
    // before the refusal.
    QCOMPARE(f.Text1[1], u"1234"_s);
    QCOMPARE(f.Text1[4], u" dtu.example.net "_s);
    // A block one byte short of 62 is refused.
    QVERIFY(!f.ShowTableData(1, kBlock1.left(61)));
}

void TestDtuForm::defaultsPerTab()
{
    DtuForm f;
    const DtuForm defaults;
    f.Text1[1] = u"1"_s;
    f.Combo2 = u"TCP"_s;
    f.Text2[4] = u"99"_s;
    f.Check1 = true;
    // SetDefaults1 resets only the first tab's fields; Text2[4] and Check1 belong to the second
    // tab.
    f.SetDefaults1();
    QCOMPARE(f.Text1[1], u"2001"_s);
    QCOMPARE(f.Combo2, u"UDP"_s);
    QCOMPARE(f.Text2[4], u"99"_s); // the other tab keeps its values
    QVERIFY(f.Check1);
    f.SetDefaults2();
    QCOMPARE(f.Text2[4], u"40"_s);
    QVERIFY(!f.Check1);
    // After both resets, block 1 encodes the same as a new form's, so a new form starts from those
    // defaults.
    QCOMPARE(f.Get_Table_Data(1), defaults.Get_Table_Data(1));
    QCOMPARE(defaults.Text1[2], u"500"_s);
    QCOMPARE(defaults.Text1[3], u"1300"_s);
    QCOMPARE(defaults.Combo1, u"9600"_s);
    QCOMPARE(defaults.Text2[3], u"heartbeat!"_s);
    QCOMPARE(defaults.Text2[5], u"360"_s);
    QCOMPARE(defaults.Text2[6], u"CMNET"_s);
    QCOMPARE(defaults.Text3, u"30"_s);
}

void TestDtuForm::entryRules_data()
{
    QTest::addColumn<int>("rule");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");
    // Each row gives a rule number, the text left in the field and what OnLeave makes of it.
    // Values below the range are raised to the lower bound and values above it are cut to the
    // upper bound. An empty port stays empty, while an empty trigger becomes 10.
    QTest::newRow("trigger empty") << 2 << QString() << u"10"_s;
    QTest::newRow("trigger 9") << 2 << u"9"_s << u"10"_s;
    QTest::newRow("trigger 70000") << 2 << u"70000"_s << u"65535"_s;
    QTest::newRow("packet 0") << 3 << u"0"_s << u"1"_s;
    QTest::newRow("packet 1301") << 3 << u"1301"_s << u"1300"_s;
    QTest::newRow("port 70000") << 1 << u"70000"_s << u"65535"_s;
    QTest::newRow("port empty stays") << 1 << QString() << QString();
    QTest::newRow("interval 5") << 4 << u"5"_s << u"10"_s;
    QTest::newRow("interval 9999") << 4 << u"9999"_s << u"3600"_s;
    QTest::newRow("minutes 0") << 5 << u"0"_s << u"1"_s;
    QTest::newRow("minutes 999") << 5 << u"999"_s << u"999"_s;
}

void TestDtuForm::entryRules()
{
    QFETCH(int, rule);
    QFETCH(QString, text);
    QFETCH(QString, after);
    // Slot 0 holds an empty rule, so the row numbers 1 to 5 index the rules directly.
    const DtuEntry::Rule rules[] = {{}, DtuEntry::kPort, DtuEntry::kTrigger, DtuEntry::kPacket, DtuEntry::kInterval,
                                    DtuEntry::kWakeMinutes};
    QCOMPARE(DtuEntry::OnLeave(text, rules[rule]), after);
    // Digits are accepted and letters are not; a null character is accepted when the second
    // argument is true.
    QVERIFY(DtuEntry::KeyAccepted(u'7', false));
    QVERIFY(!DtuEntry::KeyAccepted(u'a', false));
    QVERIFY(DtuEntry::KeyAccepted(QChar(), true));
}

CORVANE_TEST(TestDtuForm)
#include "tst_dtuform.moc"
