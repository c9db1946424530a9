/*
 * Tests CoverIni, which loads the cover's item values from FengMian.ini into a CoverPage and saves
 * one item at a time back to the file. Loading keeps an item's default wherever the [FM] section
 * has no usable value for it. Saving writes the file in GBK, with only the one key changed or
 * added and the other lines kept in their order. Every test works on one file in a shared
 * temporary folder. init resets it, including the read-only state and the folder that earlier
 * tests can leave at that path.
 */
#include "TestRegistry.h"

#include "reports/talvik/CoverIni.h"
#include "reports/talvik/CoverPage.h"
#include "TempAppDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// FengMian.ini: read over the defaults, one key written per commit in GBK,
// everything else of the file kept.
class TestCoverIni : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void pathAndShippedDefault();
    void loadOverDefaults_data();
    void loadOverDefaults();
    void saveKeepsOtherLinesAndWritesGbk();
    void saveCreatesFileAndSection();
    void readOnlyFileBecomesWritable();
    void failedWrites_data();
    void failedWrites();

private:
    QString File() const { return m_dir.filePath(u"FengMian.ini"_s); }
    static QByteArray ReadBytes(const QString& path);
    static void WriteBytes(const QString& path, const QByteArray& bytes);

    QTemporaryDir m_dir;
};

QByteArray TestCoverIni::ReadBytes(const QString& path)
{
    QFile file(path);
    // A failed open gives an empty array, which never equals the expected bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestCoverIni::WriteBytes(const QString& path, const QByteArray& bytes)
{
    // Write permission is restored first so a file left read-only can be truncated. On a missing
    // file the call simply fails.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void TestCoverIni::init()
{
    // Permissions are restored before removal so a read-only file can be deleted.
    // removeRecursively clears the folder that failedWrites creates at this path.
    QFile::setPermissions(File(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(File());
    QDir(File()).removeRecursively();
}

void TestCoverIni::pathAndShippedDefault()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    // The file lives under Tools/baobiao in the program folder.
    QCOMPARE(CoverIni::Path(app.folder()), app.filePath(u"Tools/baobiao/FengMian.ini"));
    // The program folder starts with every key and no text: the cover shows its defaults.
    CoverPage page;
    CoverIni::LoadItems(CoverIni::Path(app.folder()), page);
    for (int i = 0; i < CoverPage::kItemCount; ++i)
        QCOMPARE(page.Item(i).value, CoverPage::DefaultValue(i));
    // The file in a fresh program folder holds txt20 with no value and a CRLF line end.
    QVERIFY(ReadBytes(CoverIni::Path(app.folder())).contains("txt20=\r\n"));
}

void TestCoverIni::loadOverDefaults_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("value");
    // [FM] txt5=北京 in GBK
    QTest::newRow("GBK text replaces") << QByteArray::fromHex("5b464d5d0d0a747874353db1b1bea90d0a") << 5
                                       << u"北京"_s;
    QTest::newRow("UTF-8 text replaces") << QByteArray("[FM]\r\ntxt6=\xe6\xb2\xb3\xe5\x8c\x97\r\n") << 6
                                         << u"河北"_s;
    // Empty or whitespace-only values do not replace a default: item 10 keeps 98.0 and item 11
    // keeps 79.0.
    QTest::newRow("empty value keeps default") << QByteArray("[FM]\r\ntxt10=\r\n") << 10 << u"98.0"_s;
    QTest::newRow("blank value keeps default") << QByteArray("[FM]\r\ntxt11=   \r\n") << 11 << u"79.0"_s;
    QTest::newRow("missing key keeps default") << QByteArray("[FM]\r\ntxt1=x\r\n") << 0 << u"气表--1"_s;
    // Keys count only in the [FM] section, and section and key names match regardless of case.
    QTest::newRow("key in another section") << QByteArray("[XX]\r\ntxt0=x\r\n") << 0 << u"气表--1"_s;
    QTest::newRow("names without case") << QByteArray("[fm]\r\nTXT12=16.0\r\n") << 12 << u"16.0"_s;
    QTest::newRow("text over a default") << QByteArray("[FM]\r\ntxt4=2025 年 3 月\r\n") << 4
                                         << u"2025 年 3 月"_s;
    // A value of 1500 characters is cut to its first 1022.
    QTest::newRow("at most 1022 characters") << QByteArray("[FM]\r\ntxt7=" + QByteArray(1500, 'a') + "\r\n") << 7
                                             << QString(1022, u'a');
}

void TestCoverIni::loadOverDefaults()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, item);
    QFETCH(QString, value);
    WriteBytes(File(), bytes);
    CoverPage page;
    CoverIni::LoadItems(File(), page);
    QCOMPARE(page.Item(item).value, value);
}

void TestCoverIni::saveKeepsOtherLinesAndWritesGbk()
{
    WriteBytes(File(), QByteArray("; cover of the month\r\n[Other]\r\nx=1\r\n\r\n[FM]\r\ntxt5=\xe5\x8c\x97\xe4\xba\xac\r\n"
                                  "txt6=\r\n\r\n[Last]\r\ny=2\r\n"));
    // Item 6 is replaced in place. Item 20, which is absent, is appended as the last line of [FM],
    // before its blank line and the [Last] section.
    QVERIFY(CoverIni::SaveItem(File(), u"上海"_s, 6));
    QVERIFY(CoverIni::SaveItem(File(), u"abc"_s, 20));
    // 北京 c4 / 上海 in GBK; the order and the other sections as they were.
    QCOMPARE(ReadBytes(File()).toHex(),
             QByteArray("; cover of the month\r\n[Other]\r\nx=1\r\n\r\n[FM]\r\ntxt5=").toHex()
                 + "b1b1bea9" + QByteArray("\r\ntxt6=").toHex() + "c9cfbaa3"
                 + QByteArray("\r\ntxt20=abc\r\n\r\n[Last]\r\ny=2\r\n").toHex());
    CoverPage page;
    CoverIni::LoadItems(File(), page);
    QCOMPARE(page.Item(5).value, u"北京"_s);
    QCOMPARE(page.Item(6).value, u"上海"_s);
    QCOMPARE(page.Item(20).value, u"abc"_s);
}

void TestCoverIni::saveCreatesFileAndSection()
{
    QVERIFY(CoverIni::SaveItem(File(), u"王"_s, 14));
    // Without a file, SaveItem writes only the section header and the one key, each line ending in
    // CRLF.
    QCOMPARE(ReadBytes(File()).toHex(), QByteArray("[FM]\r\ntxt14=").toHex() + "cdf5" + QByteArray("\r\n").toHex());
}

void TestCoverIni::readOnlyFileBecomesWritable()
{
    WriteBytes(File(), "[FM]\r\ntxt15=a\r\n");
    // Only read bits are left. SaveItem must restore the owner's write bit and still save the
    // value.
    QVERIFY(QFile::setPermissions(File(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    QVERIFY(CoverIni::SaveItem(File(), u"b"_s, 15));
    QVERIFY(QFile::permissions(File()) & QFileDevice::WriteOwner);
    CoverPage page;
    CoverIni::LoadItems(File(), page);
    QCOMPARE(page.Item(15).value, u"b"_s);
}

void TestCoverIni::failedWrites_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("folderInTheWay");
    // A character GBK cannot encode makes the save fail. A value with a line break is refused,
    // since written as is it would add a second key, here txt0, to the file.
    QTest::newRow("character GBK lacks") << u"晴\U0001F600"_s << false;
    QTest::newRow("line break") << u"a\r\ntxt0=b"_s << false;
    QTest::newRow("a folder where the file should be") << u"a"_s << true;
}

void TestCoverIni::failedWrites()
{
    QFETCH(QString, value);
    QFETCH(bool, folderInTheWay);
    if (folderInTheWay)
        QVERIFY(QDir().mkpath(File()));
    else
        WriteBytes(File(), "[FM]\r\ntxt5=x\r\n");
    // Every case fails, and where a file exists its bytes stay exactly as they were written.
    QVERIFY(!CoverIni::SaveItem(File(), value, 5));
    if (!folderInTheWay)
        QCOMPARE(ReadBytes(File()), QByteArray("[FM]\r\ntxt5=x\r\n"));
}

CORVANE_TEST(TestCoverIni)
#include "tst_coverini.moc"
