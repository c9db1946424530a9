/*
 * Checks how SmsIni writes and reads the SMS settings file, and which strings IsValidPhoneNumber
 * lets through. init gives every test function a new TempAppDir and cleanup releases it, so each
 * test starts from an empty folder and takes its path from SmsIni::Path on that folder. The tests
 * cover the exact bytes written for several settings and what reading them back returns. They also
 * cover which phone entries a hand-made file yields, defaults for a missing file, and replacing a
 * read-only file. A number GBK cannot encode must leave the file untouched.
 */
#include "ReadOnlyFile.h"
#include "TempAppDir.h"
#include "TestRegistry.h"

#include "core/monitor/SmsSettings.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

// Lets SmsSettings values go through QTest data columns and QFETCH in writtenBytes.
Q_DECLARE_METATYPE(SmsSettings)

namespace {

// Gives an empty array when the file cannot be opened, so a missing file and an empty file look
// the same to the comparisons.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the file opened and every byte went out; used to plant ini content that
// SmsIni::Write would not produce itself.
bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Lang/sms.ini as the settings window reads and writes it, and the numbers
// that may reach the modem.
class TestSmsSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writtenBytes_data();
    void writtenBytes();
    void readKeepsNonEmptyEntriesUpToTheCount();
    void missingFileGivesDefaults();
    void readOnlyFileIsReplacedAndFailedWriteLeavesTheFile();
    void phoneNumbers_data();
    void phoneNumbers();

private:
    std::unique_ptr<TempAppDir> m_app;
};

void TestSmsSettings::init()
{
    // isValid fails the test at once if the temporary folder could not be made, before any path is
    // built on it.
    m_app = std::make_unique<TempAppDir>();
    QVERIFY(m_app->isValid());
}

void TestSmsSettings::cleanup()
{
    m_app.reset();
}

void TestSmsSettings::writtenBytes_data()
{
    QTest::addColumn<SmsSettings>("settings");
    QTest::addColumn<QByteArray>("bytes");
    // GBK comment line, CR LF between lines, none after the last.
    QTest::newRow("defaults") << SmsSettings{}
        << QByteArray::fromHex("3bb6ccd0c5c3a80d0a5b534d535d0d0a69436e743d300d0a6f6e2d6f66663d300d0a706f72743d340d0a"
                               "626175643d39363030");
    // The empty middle number is still written as its own entry; only reading drops it, as
    // writtenBytes checks.
    QTest::newRow("empty entry kept") << SmsSettings{true, 5, 115200, {u"+8613900000001"_s, QString(), u"13900000002"_s}}
        << QByteArray::fromHex("3bb6ccd0c5c3a80d0a5b534d535d0d0a69436e743d330d0a6f6e2d6f66663d310d0a706f72743d350d0a"
                               "626175643d3131353230300d0a70686f6e65313d2b383631333930303030303030310d0a70686f6e6532"
                               "3d0d0a70686f6e65333d3133393030303030303032");
    // A repeat other than the default survives Save; "never" is 0.
    QTest::newRow("repeat never") << SmsSettings{false, 4, 9600, {u"139"_s}, 0}
        << QByteArray::fromHex("3bb6ccd0c5c3a80d0a5b534d535d0d0a69436e743d310d0a6f6e2d6f66663d300d0a706f72743d340d0a"
                               "626175643d393630300d0a5265706561744d696e757465733d300d0a70686f6e65313d313339");
    // So does the time a value must stay within before its alarm is over.
    QTest::newRow("repeat and clear") << SmsSettings{false, 4, 9600, {u"139"_s}, 30, 0}
        << QByteArray::fromHex("3bb6ccd0c5c3a80d0a5b534d535d0d0a69436e743d310d0a6f6e2d6f66663d300d0a706f72743d340d0a"
                               "626175643d393630300d0a5265706561744d696e757465733d33300d0a436c6561724d696e757465733d"
                               "300d0a70686f6e65313d313339");
}

void TestSmsSettings::writtenBytes()
{
    QFETCH(SmsSettings, settings);
    QFETCH(QByteArray, bytes);
    const QString path = SmsIni::Path(m_app->folder());
    // Pins the file to Lang/sms.ini inside the program folder, not merely to some path Write
    // accepts.
    QCOMPARE(path, m_app->filePath(u"Lang/sms.ini"));
    QVERIFY(SmsIni::Write(path, settings));
    // Comparing hex strings makes a failure print both byte sequences readably.
    QCOMPARE(ReadAll(path).toHex(), bytes.toHex());
    // Read back, the empty entry is gone and the rest stays in order.
    SmsSettings expected = settings;
    // removeAll drops every empty string and keeps the others in order, e.g. {"+8613900000001",
    // "", "13900000002"} becomes its first and third entries.
    expected.phones.removeAll(QString());
    QCOMPARE(SmsIni::Read(path), expected);
}

void TestSmsSettings::readKeepsNonEmptyEntriesUpToTheCount()
{
    const QString path = SmsIni::Path(m_app->folder());
    // Keys come out of order, phone2 is empty, phone4 lies past iCnt=3, and phone03 only looks
    // like phone3; the read must keep phone1 then phone3 and nothing else.
    QVERIFY(WriteAll(path, QByteArray(";x\r\n[SMS]\r\niCnt=3\r\non-off=1\r\nport=12\r\nbaud=4800\r\n"
                                      "phone3=333\r\nphone1=111\r\nphone2=\r\nphone4=444\r\nphone03=999")));
    const SmsSettings s = SmsIni::Read(path);
    // Order follows the key numbers, not the order the lines have in the file.
    QCOMPARE(s.phones, (QStringList{u"111"_s, u"333"_s}));
    QVERIFY(s.on);
    QCOMPARE(s.port, 12);
    QCOMPARE(s.baud, 4800);
    // A wild count reads the entries there are, nothing more.
    QVERIFY(WriteAll(path, QByteArray("[SMS]\r\niCnt=2000000000\r\nphone7=777")));
    QCOMPARE(SmsIni::Read(path).phones, QStringList{u"777"_s});
}

void TestSmsSettings::missingFileGivesDefaults()
{
    // A missing file reads as default-constructed settings; the checks below pin those defaults to
    // off, port 4, 9600 baud, repeat 60 and clear 10 minutes.
    QCOMPARE(SmsIni::Read(m_app->filePath(u"Lang/none.ini")), SmsSettings{});
    const SmsSettings d;
    QCOMPARE(d.on, false);
    QCOMPARE(d.port, 4);
    QCOMPARE(d.baud, 9600);
    QCOMPARE(d.repeatMinutes, 60);
    QCOMPARE(d.clearMinutes, 10);
}

void TestSmsSettings::readOnlyFileIsReplacedAndFailedWriteLeavesTheFile()
{
    const QString path = SmsIni::Path(m_app->folder());
    QVERIFY(WriteAll(path, "[SMS]\r\niCnt=1\r\nphone1=123"));
    // With only read permission for owner, group and others, Write must still succeed and replace
    // the content.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(SmsIni::Write(path, SmsSettings{true, 3, 9600, {u"456"_s}}));
    QCOMPARE(SmsIni::Read(path).phones, QStringList{u"456"_s});

    // A number GBK cannot hold: nothing is written.
    const QByteArray before = ReadAll(path);
    QVERIFY(!SmsIni::Write(path, SmsSettings{true, 3, 9600, {u"12\U0001F600"_s}}));
    // Byte equality with the earlier content shows the failed write left no partial or truncated
    // file.
    QCOMPARE(ReadAll(path), before);
    // A path whose folders are absent must make Write return false.
    QVERIFY(!SmsIni::Write(m_app->filePath(u"no/such/folder/sms.ini"), SmsSettings{}));
}

void TestSmsSettings::phoneNumbers_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("valid");
    // The rows pin the accepted form: an optional leading plus, then 3 to 20 ASCII digits; 2 or 21
    // digits, inner plus, spaces, semicolons and full-width digits are all refused.
    QTest::newRow("three digits") << u"110"_s << true;
    QTest::newRow("plus and twenty") << u"+12345678901234567890"_s << true;
    QTest::newRow("mobile") << u"13900000001"_s << true;
    QTest::newRow("two digits") << u"12"_s << false;
    QTest::newRow("twenty-one digits") << u"123456789012345678901"_s << false;
    QTest::newRow("plus only") << u"+"_s << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("inner plus") << u"139+0001"_s << false;
    QTest::newRow("space") << u"139 0000 0001"_s << false;
    QTest::newRow("AT command") << u"123;+CMGD=1,4"_s << false;
    QTest::newRow("full-width digits") << u"１３９００"_s << false;
}

void TestSmsSettings::phoneNumbers()
{
    QFETCH(QString, number);
    QFETCH(bool, valid);
    QCOMPARE(IsValidPhoneNumber(number), valid);
}


CORVANE_TEST(TestSmsSettings)
#include "tst_smssettings.moc"
