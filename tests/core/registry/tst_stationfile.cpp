/*
 * Checks how a station's configuration is written to and read from a file, using the same fixture
 * as the page tests. Encode turns a record and its user elements into exact CRLF-separated bytes,
 * and Parse reads a file back and fills in defaults for missing keys. Save and Load work through a
 * station sheet, so a load stores the station and publishes it like any other save. The tests also
 * check that a refused file, an empty path, a missing folder or a full disk changes nothing and
 * tells the operator why.
 */
#include "SheetFixture.h"
#include "AsRoot.h"
#include "FullDisk.h"
#include "TestRegistry.h"

#include "core/registry/StationFile.h"
#include "core/registry/StationSheetModel.h"
#include "core/shell/ShellGlobals.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

// The station configuration file: its bytes, what a load takes and refuses,
// and a save loaded into another station.
class TestStationFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void proposedName();
    void goldenBytes();
    void noUserElementsEndsWithCount();
    void loadDefaults();
    void roundTripIntoNewStation();
    void loadIntoExistingReplacesElements();
    void hostileFilesChangeNothing_data();
    void hostileFilesChangeNothing();
    void emptyPathAndUnwritableFile();
    void fullDiskKeepsTheOldFile();

private:
    // Writes a test file into the temporary folder and returns its path, or an empty string if the
    // file could not be written.
    QString Write(const QString& name, const QByteArray& bytes);
    std::unique_ptr<SheetFixture> f;
};

void TestStationFile::init()
{
    f = std::make_unique<SheetFixture>();
    QVERIFY(f->app.isValid());
}

void TestStationFile::cleanup()
{
    f.reset();
}

QString TestStationFile::Write(const QString& name, const QByteArray& bytes)
{
    const QString path = f->app.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TestStationFile::proposedName()
{
    // The time fields are appended without zero padding, so a one-digit month, day, hour, minute
    // or second adds a single digit.
    QCOMPARE(StationFile::ProposedName(u"North"_s, QDateTime(QDate(2025, 3, 5), QTime(8, 4, 9))),
             u"North_202535849"_s);
    // A zero second adds just one 0 at the end.
    QCOMPARE(StationFile::ProposedName(u"S"_s, QDateTime(QDate(2024, 12, 31), QTime(23, 59, 0))),
             u"S_2024123123590"_s);
}

void TestStationFile::goldenBytes()
{
    CStationRecord r;
    r.FacName = u"北站"_s;
    r.FacAddress = 7;
    r.FacComm = 2;
    r.CommPort = 3;
    r.CommSet = u"19200,0,8,0"_s;
    r.NetRIP = u"10.0.0.5"_s;
    r.NetRPort = 6000;
    r.TimeOut = 5;
    r.ReLoad = 2;
    r.Wele = u"North"_s;
    r.WeleT = u"1.5,2.5"_s;
    r.Remark = u"a\r\nb"_s;   // one line in the file
    r.ResCmd = u"C"_s;
    r.ord = 4;
    r.ResWarn = u"W"_s;
    // The record is stored directly, without adding it to the comm list.
    f->state.Registry().Stations().Add(r, false);
    f->AddUserElement(1, 501, 103, u"露点"_s);
    QCOMPARE(f->state.Registry().Catalogue().CountUserDefEle(1), 1);
    CUserDefEle e;
    QVERIFY(f->state.Registry().FindUserElement(501, 1, e));

    QByteArray bytes;
    QString badKey;
    // Fields left unset are still written with their values, such as NetLPort 5000 and IntValC
    // 600, and text is written as GBK bytes.
    QVERIFY(StationFile::Encode(r, {e}, bytes, badKey));
    const QByteArray expected =
        "[1]\r\nFacIndex=1\r\nFacName=\xB1\xB1\xD5\xBE\r\nFacAddress=7\r\nFacType=2\r\nFacComm=2\r\n"
        "CommPort=3\r\nCommSet=19200,0,8,0\r\nNetRIP=10.0.0.5\r\nNetRPort=6000\r\nNetLPort=5000\r\n"
        "TimeOut=5\r\nReLoad=2\r\nIntValC=600\r\nIntValH=1800\r\nExpand=1\r\nWele=North\r\nWeleT=1.5,2.5\r\n"
        "Remark=ab\r\nResCmd=C\r\nord=4\r\nResWarn=W\r\n\r\n\r\n\r\n"
        "\x2F\x2F\xD2\xD4\xCF\xC2\xCE\xAA\xD7\xD4\xB6\xA8\xD2\xE5\xD2\xAA\xCB\xD8\x2C\xBD\xDA\xC3\xFB\xB4\xD3"
        "501\xBF\xAA\xCA\xBC\r\n\r\n"
        "[UserDefine]\r\ncount=1\r\n[501]\r\nFacIndex=1\r\nParentEle=103\r\nUserName=\xC2\xB6\xB5\xE3\r\n"
        "AdjustValue=0\r\nord=0\r\ntmp=0\r\n";
    QCOMPARE(bytes, expected);

    // A name that GBK cannot hold is named instead of being mangled.
    r.FacName = u"\U0001F600"_s;
    // Encoding fails and badKey names the field that could not be written.
    QVERIFY(!StationFile::Encode(r, {e}, bytes, badKey));
    QCOMPARE(badKey, u"FacName"_s);
}

void TestStationFile::noUserElementsEndsWithCount()
{
    CStationRecord r;
    QByteArray bytes;
    QString badKey;
    QVERIFY(StationFile::Encode(r, {}, bytes, badKey));
    // With no elements the file ends at the count line, with no CRLF after it.
    QVERIFY(bytes.endsWith("\r\n\r\n[UserDefine]\r\ncount=0"));
}

void TestStationFile::loadDefaults()
{
    StationFile::Contents c;
    QString error;
    const QString path = Write(u"min.jwb"_s, "[1]\r\nFacName=X\r\nFacIndex=9\r\n");
    QVERIFY(StationFile::Parse(path, f->state.Registry().Catalogue(), c, error));
    // The FacIndex in the file is ignored; the station number is given when the station is stored.
    QCOMPARE(c.record.FacIndex, 0);
    QCOMPARE(c.record.FacName, u"X"_s);
    QCOMPARE(c.record.FacAddress, 1);
    QCOMPARE(c.record.FacType, 2);
    QCOMPARE(c.record.FacComm, 1);
    QCOMPARE(c.record.CommSet, u"9600,0,8,0"_s);
    QCOMPARE(c.record.NetRIP, u"127.0.0.1"_s);
    QCOMPARE(c.record.NetRPort, 500);
    // The parse default for NetLPort is 500, while a record that was never set encodes 5000, as
    // the golden bytes show.
    QCOMPARE(c.record.NetLPort, 500);
    QCOMPARE(c.record.TimeOut, 10);
    QCOMPARE(c.record.ReLoad, 3);
    QCOMPARE(c.record.IntValC, 600);
    QCOMPARE(c.record.IntValH, 1800);
    QCOMPARE(c.record.Expand, 1);
    QCOMPARE(c.record.Wele, u"气象站"_s);
    QCOMPARE(c.record.WeleT, CStationRecord::DefaultLocationText());
    QCOMPARE(c.record.Remark, u"未命名"_s);
    QCOMPARE(c.record.ResCmd, CStationRecord::DefaultResCmd());
    QCOMPARE(c.record.ord, 1);
    // Sixteen channel entries, the first of them enabled, then the warning sound file.
    QCOMPARE(c.record.ResWarn, u"1,1,0,3,10,0;"_s + u"0,0,0,3,10,0;"_s.repeated(15) + u"./Tools/WarnSound.wav;"_s);
    QVERIFY(c.elements.isEmpty());

    // GBK text is read as well as UTF-8.
    QVERIFY(StationFile::Parse(Write(u"gbk.jwb"_s, "[1]\r\nFacName=\xB1\xB1\xD5\xBE\r\n"), f->state.Registry().Catalogue(),
                               c, error));
    QCOMPARE(c.record.FacName, u"北站"_s);
}

void TestStationFile::roundTripIntoNewStation()
{
    CStationRecord r;
    r.FacName = u"Src"_s;
    r.FacComm = 3;
    r.NetRPort = 7100;
    const int codes[16] = {101, 501, 503, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    r.SetChannelElements(codes);
    f->AddSaved(r);
    f->AddUserElement(1, 501, 103, u"Dew"_s);
    f->AddUserElement(1, 502, 999, u"Gone"_s);   // no parent the catalogue has
    f->AddUserElement(1, 503, 102, u"Hum"_s);
    StationSheetModel source(f->host);
    CStationRecord stored;
    QVERIFY(f->state.GetDeviceByIndex(1, stored));
    source.BeginModify(stored);
    const QString path = f->app.filePath(u"src.jwb"_s);
    // Save writes the file from the sheet and reports it with one box.
    QVERIFY(StationFile::Save(source, path));
    QCOMPARE(f->Texts(), QStringList{u"Configuration file exported!"_s});

    StationSheetModel target(f->host);
    target.BeginAdd();
    // The loaded station is stored as number 2, and the sheet is no longer a new-station sheet.
    QVERIFY(StationFile::Load(target, path));
    // Added, then published once more when its elements are stored.
    QCOMPARE(f->published, (QList<int>{STATION_ADD, STATION_MODIFY}));
    QCOMPARE(f->state.GetStationCount(), 2);
    QVERIFY(!target.m_bNewStation);
    QVERIFY(f->state.GetDeviceByIndex(2, stored));
    QCOMPARE(stored.FacIndex, 2);
    QCOMPARE(stored.FacName, u"Src"_s);
    QCOMPARE(stored.NetRPort, 7100);
    // The channel command travels through the file unchanged.
    QCOMPARE(stored.ResCmd, r.ResCmd);
    // Section 502 named nothing the catalogue has: it leaves a gap.
    QCOMPARE(f->ElementRows(), (QStringList{u"1:501:103:Dew"_s, u"1:502:100:Gone"_s, u"1:503:102:Hum"_s, u"2:501:103:Dew"_s,
                                            u"2:503:102:Hum"_s}));
    QCOMPARE(f->Texts().last(), u"Save finished!"_s);
}

void TestStationFile::loadIntoExistingReplacesElements()
{
    f->AddSaved(CStationRecord());
    f->AddUserElement(1, 501, 103, u"Old1"_s);
    f->AddUserElement(1, 502, 103, u"Old2"_s);
    // The file asks for FacIndex 7 and holds one element whose AdjustValue has a trailing x.
    const QString path = Write(u"two.jwb"_s, "[1]\r\nFacName=Loaded\r\nFacIndex=7\r\n[UserDefine]\r\ncount=1\r\n"
                                             "[501]\r\nParentEle=101\r\nUserName=New\r\nAdjustValue=1.5x\r\n");
    StationSheetModel sheet(f->host);
    CStationRecord stored;
    QVERIFY(f->state.GetDeviceByIndex(1, stored));
    sheet.BeginModify(stored);
    QVERIFY(StationFile::Load(sheet, path));
    // One MODIFY and no ADD, because the station already exists.
    QCOMPARE(f->published, QList<int>{STATION_MODIFY});
    // Loading replaces both old elements of station 1 with the file's single element.
    QCOMPARE(f->ElementRows(), QStringList{u"1:501:101:New"_s});
    CUserDefEle e;
    QVERIFY(f->state.Registry().FindUserElement(501, 1, e));
    // The trailing x is dropped, so the value reads as 1.5.
    QCOMPARE(e.AdjustValue, 1.5);
    QVERIFY(f->state.GetDeviceByIndex(1, stored));
    QCOMPARE(stored.FacName, u"Loaded"_s);
    // The station keeps its own number, 1, not the 7 in the file.
    QCOMPARE(stored.FacIndex, 1);
}

void TestStationFile::hostileFilesChangeNothing_data()
{
    // Each row holds one out-of-range value, plus the section and key the refusal message must
    // name.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("named");
    QTest::newRow("device type") << QByteArray("[1]\r\nFacType=12\r\n") << u"[1] FacType"_s;
    QTest::newRow("channel kind") << QByteArray("[1]\r\nFacComm=0\r\n") << u"[1] FacComm"_s;
    QTest::newRow("COM port") << QByteArray("[1]\r\nCommPort=33\r\n") << u"[1] CommPort"_s;
    QTest::newRow("TCP port") << QByteArray("[1]\r\nNetRPort=70000\r\n") << u"[1] NetRPort"_s;
    QTest::newRow("local port") << QByteArray("[1]\r\nNetLPort=-1\r\n") << u"[1] NetLPort"_s;
    QTest::newRow("address") << QByteArray("[1]\r\nFacAddress=256\r\n") << u"[1] FacAddress"_s;
    QTest::newRow("time-out") << QByteArray("[1]\r\nTimeOut=0\r\n") << u"[1] TimeOut"_s;
    QTest::newRow("re-read count") << QByteArray("[1]\r\nReLoad=-2\r\n") << u"[1] ReLoad"_s;
    QTest::newRow("cycle") << QByteArray("[1]\r\nResCmd=EAA=101-AMC=0,CAI=3000000,HAI=60,\r\n")
                           << u"ResCmd CAI"_s;
    // A name 1024 bytes long is refused.
    QTest::newRow("long name") << ("[1]\r\nFacName=" + QByteArray(1024, 'n') + "\r\n") << u"[1] FacName"_s;
    QTest::newRow("user count") << QByteArray("[1]\r\n[UserDefine]\r\ncount=-1\r\n") << u"[UserDefine] count"_s;
    // The last line ends without a CRLF.
    QTest::newRow("long user name")
        << ("[1]\r\n[UserDefine]\r\ncount=1\r\n[501]\r\nParentEle=101\r\nUserName=" + QByteArray(1100, 'u'))
        << u"[501] UserName"_s;
}

void TestStationFile::hostileFilesChangeNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, named);
    f->AddSaved(CStationRecord());
    f->AddUserElement(1, 501, 103, u"Kept"_s);
    const QString path = Write(u"bad.jwb"_s, bytes);
    StationSheetModel sheet(f->host);
    CStationRecord before;
    QVERIFY(f->state.GetDeviceByIndex(1, before));
    sheet.BeginModify(before);
    // The load is refused while editing an existing station.
    QVERIFY(!StationFile::Load(sheet, path));
    QVERIFY2(f->boxes.last().text.contains(named), qPrintable(f->boxes.last().text));
    // Nothing is published, the elements and the sheet stay as they were, and the stored command
    // is unchanged.
    QVERIFY(f->published.isEmpty());
    QCOMPARE(f->ElementRows(), QStringList{u"1:501:103:Kept"_s});
    QCOMPARE(sheet.m_station.FacName, before.FacName);
    CStationRecord after;
    QVERIFY(f->state.GetDeviceByIndex(1, after));
    QCOMPARE(after.ResCmd, before.ResCmd);

    // The same file is refused while adding too: no station is stored and the sheet is still new.
    StationSheetModel adding(f->host);
    adding.BeginAdd();
    QVERIFY(!StationFile::Load(adding, path));
    QCOMPARE(f->state.GetStationCount(), 1);
    QVERIFY(adding.m_bNewStation);
}

void TestStationFile::emptyPathAndUnwritableFile()
{
    StationSheetModel sheet(f->host);
    sheet.BeginAdd();
    // An empty path is refused by both Save and Load, with one prompt each.
    QVERIFY(!StationFile::Save(sheet, QString()));
    QVERIFY(!StationFile::Load(sheet, QString()));
    QCOMPARE(f->Texts(), (QStringList{u"Please enter a file name"_s, u"Please enter a file name"_s}));
    // A folder that does not exist makes the save fail, with the failure caption.
    QVERIFY(!StationFile::Save(sheet, f->app.filePath(u"no/such/folder/x.jwb"_s)));
    QCOMPARE(f->boxes.last().caption, u"Failed to save configuration file!"_s);
}

void TestStationFile::fullDiskKeepsTheOldFile()
{
    CORVANE_AS_ROOT(60000);
    FullDisk disk;
    QString error;
    const QByteArray old = "[Station]\r\nFacName=an older export\r\n";
    // The prepared folder holds an older north.jwb.
    QVERIFY2(disk.Prepare({{u"north.jwb"_s, old}}, &error), qPrintable(error));
    StationSheetModel sheet(f->host);
    sheet.BeginAdd();
    // Longer than the room the old file's page would give back.
    sheet.m_station.Remark = QString(6000, u'r');
    // The save must fail without changing north.jwb and without leaving any other file behind.
    QVERIFY(!StationFile::Save(sheet, disk.Path(u"north.jwb"_s)));
    QCOMPARE(disk.ChangedFiles(), QStringList());
    QCOMPARE(disk.Leftovers(), QStringList());
    QCOMPARE(f->boxes.last().caption, u"Failed to save configuration file!"_s);
    // The message text is the system's own no-space error.
    QCOMPARE(f->boxes.last().text, u"No space left on device"_s);
}

CORVANE_TEST(TestStationFile)
#include "tst_stationfile.moc"
