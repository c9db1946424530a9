/*
 * Tests the element catalogue against a fixture rebuilt for each test: two ini files (device and
 * channel names, and base elements) and a SQLite station database with two stations. init creates
 * the temp app folder, message recorder, station store, a station connection and the catalogue in
 * that order. It then loads the files and adds user element 501 on station 1, built from base
 * element 101. cleanup deletes them in reverse. Each test checks one kind of look-up, scaling,
 * decimal count, range or stored user element, and reads failures from the recorded message boxes.
 * The last test loads the shipped files in both languages instead of the fixture.
 */
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "TestRegistry.h"
#include "core/common/Session.h"

#include "core/common/IniFile.h"
#include "core/common/ResStrings.h"
#include "core/registry/ElementCatalogue.h"
#include "core/registry/OperateEqu.h"
#include "core/registry/StationRecord.h"
#include "core/storage/DbConnection.h"

#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

// The element catalogue over a small fixture: files, user elements and look-ups.
class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void baseElementsAndFileDefaults();
    void nameTables_data();
    void nameTables();
    void elementScale_data();
    void elementScale();
    void channelCodesToBase();
    void channelDecimals();
    void userElementsFromTheStationDatabase();
    void addAndDeleteUserElements();
    void stationRanges();
    void shippedFilesCoverTheDriversCodes();

private:
    // Writes `text` to `path`, replacing any content. QVERIFY returns only from this helper, so a
    // failed open is recorded but the caller goes on.
    static void WriteFile(const QString& path, const QByteArray& text);
    QString m_facFile;
    QString m_eleFile;
    // All five objects are created in init and owned here. The catalogue holds the store and the
    // connection, so cleanup deletes it first.
    TempAppDir* m_app = nullptr;
    RecordingMessageBox* m_boxes = nullptr;
    COperateEqu* m_equ = nullptr;
    DbConnection* m_db = nullptr;
    ElementCatalogue* m_cat = nullptr;
};

void TestCatalogue::WriteFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

void TestCatalogue::init()
{
    m_app = new TempAppDir;
    QVERIFY(m_app->isValid());
    // Created before the catalogue so that every message it shows is recorded. Tests check count()
    // and last().caption.
    m_boxes = new RecordingMessageBox;
    m_facFile = m_app->filePath(u"fixture-fac.ini");
    m_eleFile = m_app->filePath(u"fixture-ele.ini");
    // TypeCount=2 but only type 1 has a name line, and only kind 1 has an IOStatus section; the
    // nameTables rows depend on these gaps.
    WriteFile(m_facFile,
              "[EquType]\r\nTypeCount=2\r\n1=Alpha\r\n"
              "[IOType]\r\nTypeCount=2\r\n1=Serial\r\n2=TCP\r\n"
              "[IOStatus1]\r\n0=off one\r\n1=on one\r\n");
    // count=3 gives codes 101 to 103, as the tests read them: 103 has no section, and 104 has one
    // but lies past the count. "max=60 deg" must still read as 60, while prec stays text.
    WriteFile(m_eleFile,
              "[BaseEle]\r\ncount=3\r\n"
              "[101]\r\nname=Temp\r\nunit=C\r\nmin=-40\r\nmax=60 deg\r\nprec=+-0.2\r\ndots=1\r\n"
              "ratio=0.1\r\noffset=0.5\r\nwndtype=2\r\ncolorType=5\r\n"
              "[102]\r\nname=Hum\r\ndots=2\r\n"
              "[104]\r\nname=Beyond the count\r\n");

    m_equ = new COperateEqu(m_app->folder());
    QVERIFY(m_equ->OpenDb(DbConnectionSettings::SqliteFile(m_app->filePath(u"Data/Access/ele.db"))));
    // Station 1: 100, 101, 501, 102, 101 … with channel offsets 0.1, 0.25, 2, 0, 9, …
    CStationRecord s1;
    // Two user codes appear: 501, which init adds for station 1, and 507, which is never defined.
    // 500 is also not defined.
    const int codes[16] = {100, 101, 501, 102, 101, 507, 500, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    // The last eleven offsets are zero by aggregate initialisation.
    double offsets[16] = {0.1, 0.25, 2.0, 0.0, 9.0};
    s1.SetChannelElements(codes);
    s1.SetCalibrations(offsets);
    QVERIFY(m_equ->Add(s1, true));
    CStationRecord s2;
    QVERIFY(m_equ->Add(s2, true));

    m_db = new DbConnection;
    // A second connection to the same file, given to the catalogue for reading and writing user
    // elements.
    QVERIFY(m_db->Open(DbConnectionSettings::SqliteFile(m_app->filePath(u"Data/Access/ele.db")), u"test-frame", DbKind::Station));
    m_cat = new ElementCatalogue(*m_equ);
    m_cat->SetStationDb(m_db);
    // Must come before FindBaseElement, which looks only in what the files loaded.
    m_cat->LoadFiles(m_facFile, m_eleFile);
    CUserDefEle user;
    user.FacIndex = 1;
    user.UserEle = 501;
    user.UserDefName = u"Wet bulb"_s;
    CEleProInfo parent;
    QVERIFY(m_cat->FindBaseElement(101, parent));
    // Copies only the base part, so FacIndex, UserEle and UserDefName set above stay.
    static_cast<CEleProInfo&>(user) = parent;
    // With false the element is kept in memory only: addAndDeleteUserElements finds both elepro
    // tables empty.
    QVERIFY(m_cat->AddUserDefEle(user, false));
}

void TestCatalogue::cleanup()
{
    delete m_cat;
    delete m_db;
    delete m_equ;
    delete m_boxes;
    delete m_app;
    m_cat = nullptr;
    m_db = nullptr;
    m_equ = nullptr;
    m_boxes = nullptr;
    m_app = nullptr;
}

void TestCatalogue::baseElementsAndFileDefaults()
{
    QCOMPARE(m_cat->BaseElements().size(), 3);
    CEleProInfo e;
    QVERIFY(!m_cat->FindBaseElement(104, e));
    // 100 is below the first code and 104 is past the count.
    QVERIFY(!m_cat->FindBaseElement(100, e));

    QVERIFY(m_cat->FindBaseElement(101, e));
    QCOMPARE(e.code, 101);
    QCOMPARE(e.name, u"Temp"_s);
    QCOMPARE(e.unit, u"C"_s);
    QCOMPARE(e.min, -40.0);
    // "60 deg" reads as 60: the trailing text is dropped.
    QCOMPARE(e.max, 60.0);
    QCOMPARE(e.prec, u"+-0.2"_s);
    QCOMPARE(e.dots, 1);
    QCOMPARE(e.ratio, 0.1);
    QCOMPARE(e.offset, 0.5);
    QCOMPARE(e.wndtype, 2);
    QCOMPARE(e.colorType, 5);

    // Missing keys read the file's defaults, not the element's own (ratio 1, wndtype 1, colour 3).
    QVERIFY(m_cat->FindBaseElement(102, e));
    QCOMPARE(e.name, u"Hum"_s);
    QCOMPARE(e.dots, 2);
    // Without min and max keys the range is 0 to 100.
    QCOMPARE(e.min, 0.0);
    QCOMPARE(e.max, 100.0);
    QCOMPARE(e.ratio, 0.0);
    QCOMPARE(e.wndtype, 0);
    QCOMPARE(e.colorType, 0);
    // A missing section still gives an element, all defaults.
    QVERIFY(m_cat->FindBaseElement(103, e));
    QCOMPARE(e.name, QString());
    QCOMPARE(e.max, 100.0);
    QCOMPARE(e.ratio, 0.0);

    // Missing files: empty tables, no message.
    m_cat->LoadFiles(m_app->filePath(u"none.ini"), m_app->filePath(u"none.ini"));
    // A reload clears the earlier tables rather than keeping them.
    QVERIFY(m_cat->BaseElements().isEmpty());
    QCOMPARE(m_cat->EquTypeCount(), 0);
    QCOMPARE(m_boxes->count(), 0);
}

void TestCatalogue::nameTables_data()
{
    QTest::addColumn<int>("which");   // 0 device type, 1 channel kind, 2 off text, 3 on text
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("type 1") << 0 << 1 << u"Alpha"_s;
    // Type 2 is within TypeCount but has no name line.
    QTest::newRow("type 2 without a name reads 1") << 0 << 2 << u"1"_s;
    QTest::newRow("type 0") << 0 << 0 << QString();
    QTest::newRow("type 3") << 0 << 3 << QString();
    QTest::newRow("kind 2") << 1 << 2 << u"TCP"_s;
    QTest::newRow("kind 3") << 1 << 3 << QString();
    QTest::newRow("kind 1 off") << 2 << 1 << u"off one"_s;
    QTest::newRow("kind 1 on") << 3 << 1 << u"on one"_s;
    // Kind 2 exists but has no IOStatus2 section.
    QTest::newRow("kind 2 on, no section") << 3 << 2 << QString();
    QTest::newRow("kind 0") << 3 << 0 << QString();
    // 3 lies past the IOType count of 2.
    QTest::newRow("kind count + 1") << 2 << 3 << QString();
}

void TestCatalogue::nameTables()
{
    QFETCH(int, which);
    QFETCH(int, number);
    QFETCH(QString, text);
    switch (which) {
    case 0: QCOMPARE(m_cat->GetEquTypeName(number), text); break;
    case 1: QCOMPARE(m_cat->GetIOTypeName(number), text); break;
    // Rows 2 and 3 both go through GetIOStatusText, with true asking for the on text.
    default: QCOMPARE(m_cat->GetIOStatusText(number, which == 3), text); break;
    }
}

void TestCatalogue::elementScale_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("station");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("offset");
    // 101 first sits on channel 2, with offset 0.25, and again on channel 5 with 9. Only the first
    // counts: 0.25 plus the element's 0.5 gives 0.75, and the ratio is the element's 0.1.
    QTest::newRow("base: first channel's offset (2, not 5) plus the element's") << 101 << 1 << 0.1 << 0.75;
    QTest::newRow("base without ratio key") << 102 << 1 << 0.0 << 0.0;
    // 501 is on channel 3, offset 2.0, and its parent 101 adds 0.5: 2.5, with ratio 0.1.
    QTest::newRow("user element: its parent's scaling") << 501 << 1 << 0.1 << 2.5;
    QTest::newRow("user code the station lacks") << 507 << 1 << 1.0 << 0.0;
    // 100 is not a base element: ratio 1, and channel 1's offset 0.1 alone.
    QTest::newRow("filler: channel offset alone") << 100 << 1 << 1.0 << 0.1;
    // 103's ratio is its file default 0, and no channel offset applies.
    QTest::newRow("base not carried by any channel") << 103 << 1 << 0.0 << 0.0;
    QTest::newRow("unknown station") << 101 << 9 << 1.0 << 0.0;
    QTest::newRow("station 0") << 101 << 0 << 1.0 << 0.0;
}

void TestCatalogue::elementScale()
{
    QFETCH(int, code);
    QFETCH(int, station);
    QFETCH(double, ratio);
    QFETCH(double, offset);
    // Seeded with -5 so that a call which leaves the outputs untouched fails the compare.
    double r = -5;
    double o = -5;
    m_cat->GetElementScale(code, station, r, o);
    QCOMPARE(r, ratio);
    QCOMPARE(o, offset);
}

void TestCatalogue::channelCodesToBase()
{
    const int codes[16] = {100, 500, 101, 507, 501, 99, 499, 0, 102, 100, 100, 100, 100, 100, 100, 100};
    int out[16];
    m_cat->MapChannelCodesToBase(codes, out, 1);
    // 500, 507, 99 and 0 become 100, 501 becomes its parent 101, and 499 passes through unchanged.
    const int expected[16] = {100, 100, 101, 100, 101, 100, 499, 100, 102, 100, 100, 100, 100, 100, 100, 100};
    for (int i = 0; i < 16; ++i)
        QCOMPARE(out[i], expected[i]);
    // Station 2 has no user element 501.
    m_cat->MapChannelCodesToBase(codes, out, 2);
    // Station 2 has no user element 501, so that channel falls back to 100.
    QCOMPARE(out[4], 100);
}

void TestCatalogue::channelDecimals()
{
    const int codes[16] = {101, 102, 501, 100, 500, 104, 507, 103, 100, 100, 100, 100, 100, 100, 100, 100};
    int out[16];
    m_cat->GetChannelDecimals(codes, out, 1);
    // 501 takes its parent's 1. 100, 500, 104, 507 and 103 give 0. Only the first eight channels
    // are checked.
    const int expected[8] = {1, 2, 1, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        QCOMPARE(out[i], expected[i]);
}

void TestCatalogue::userElementsFromTheStationDatabase()
{
    // Rows of stations 1 and 2, one whose parent is missing, one of an unknown station.
    const QList<QVariantList> rows{{2, 501, 101, u"Inside"_s, u"-1.5"_s},
                                   {1, 502, 250, u"Orphan"_s, u"0"_s},
                                   {1, 503, 101, u"Outside"_s, u"0.5"_s},
                                   {9, 501, 101, u"Nowhere"_s, u"0"_s}};
    for (const QVariantList& row : rows)
        QVERIFY(m_db->Exec(u"INSERT INTO elepro (FacIndex, UserEle, ParentEle, UserDefName, AdjustValue, ord, tmp) "
                           "VALUES (?, ?, ?, ?, ?, 'NoUse', 'NoUse')"_s, row));
    m_cat->LoadUserElements();
    QCOMPARE(m_boxes->count(), 0);
    QCOMPARE(m_cat->CountUserDefEle(1), 2);   // the one added in init and 503
    QCOMPARE(m_cat->CountUserDefEle(2), 1);
    QCOMPARE(m_cat->CountUserDefEle(9), 0);
    CUserDefEle e;
    QVERIFY(!m_cat->FindUserElement(502, 1, e));
    QVERIFY(m_cat->FindUserElement(501, 2, e));
    QCOMPARE(e.UserDefName, u"Inside"_s);
    // AdjustValue is parsed from the stored text "-1.5".
    QCOMPARE(e.AdjustValue, -1.5);
    // The base fields come from the parent 101, not from the row.
    QCOMPARE(e.code, 101);
    QCOMPARE(e.name, u"Temp"_s);
    QCOMPARE(e.ratio, 0.1);
    QCOMPARE(e.wndtype, 2);
    QVERIFY(m_cat->FindUserElement(501, 1, e));
    QCOMPARE(e.UserDefName, u"Wet bulb"_s);

    // A missing table is reported under the loader's caption; what was loaded stays.
    QVERIFY(m_db->Exec(u"DROP TABLE elepro"_s));
    m_cat->LoadUserElements();
    QCOMPARE(m_boxes->last().caption, u"CMainFrame::InitEleInfo"_s);
    QCOMPARE(m_cat->CountUserDefEle(1), 2);
}

namespace {

// Opens its own connection each time, and returns -1 on any failure so that it never reads as a
// count of 0.
int Count(const QString& file, const QString& sql)
{
    DbConnection conn;
    QSqlQuery q;
    if (!conn.Open(DbConnectionSettings::SqliteFile(file), u"test-count", DbKind::None) || !conn.Prepare(q, sql)
        || !conn.Run(q) || !q.next())
        return -1;
    return q.value(0).toInt();
}

} // namespace

void TestCatalogue::addAndDeleteUserElements()
{
    const QString stationFile = m_app->filePath(u"Data/Access/ele.db");
    // Each user element is written to both files, and their column names differ.
    const QString webFile = m_app->filePath(u"Web/data/ele.db");
    CUserDefEle e;
    e.UserEle = 502;
    e.code = 101;
    e.UserDefName = u"Tom's"_s;
    e.AdjustValue = 0.5;

    e.FacIndex = 0;
    // Only stations 1 and 2 exist, so FacIndex 0 and 3 are refused and nothing is written.
    QVERIFY(!m_cat->AddUserDefEle(e, true));
    e.FacIndex = 3;
    QVERIFY(!m_cat->AddUserDefEle(e, true));
    QCOMPARE(Count(stationFile, u"SELECT count(*) FROM elepro"_s), 0);
    QCOMPARE(Count(webFile, u"SELECT count(*) FROM elepro"_s), 0);
    QCOMPARE(m_cat->CountUserDefEle(0), 0);

    e.FacIndex = 1;
    QVERIFY(m_cat->AddUserDefEle(e, true));
    e.FacIndex = 2;
    QVERIFY(m_cat->AddUserDefEle(e, true));
    // 'Tom''s' is the SQL-quoted form of the stored name.
    QCOMPARE(Count(stationFile, u"SELECT count(*) FROM elepro WHERE FacIndex = 1 AND UserEle = 502 AND ParentEle = 101 "
                                "AND UserDefName = 'Tom''s' AND AdjustValue = 0.5 AND ord = 'NoUse' AND tmp = 'NoUse'"_s),
             1);
    // The web copy stores the adjustment as the text '0.5', with ord and tmp as 0.
    QCOMPARE(Count(webFile, u"SELECT count(*) FROM elepro WHERE fac = 1 AND \"index\" = 502 AND parent = 101 "
                            "AND name = 'Tom''s' AND info = '0.5' AND ord = 0 AND tmp = 0"_s),
             1);
    // Init's 501 plus this 502.
    QCOMPARE(m_cat->CountUserDefEle(1), 2);

    // Removes station 1's elements from memory and from both files, and leaves station 2's.
    QVERIFY(m_cat->DelAllUserDefEle(1));
    QCOMPARE(m_cat->CountUserDefEle(1), 0);
    QCOMPARE(m_cat->CountUserDefEle(2), 1);
    QCOMPARE(Count(stationFile, u"SELECT count(*) FROM elepro WHERE FacIndex = 1"_s), 0);
    QCOMPARE(Count(webFile, u"SELECT count(*) FROM elepro WHERE fac = 1"_s), 0);
    QCOMPARE(Count(stationFile, u"SELECT count(*) FROM elepro WHERE FacIndex = 2"_s), 1);

    // A refused insert appends nothing; a refused delete keeps the list.
    QVERIFY(m_db->Exec(u"DROP TABLE elepro"_s));
    // The dropped station table makes the insert fail, and the in-memory list does not grow.
    QVERIFY(!m_cat->AddUserDefEle(e, true));
    QCOMPARE(m_boxes->last().caption, u"CMainFrame::AddUserDefEle"_s);
    QCOMPARE(m_cat->CountUserDefEle(2), 1);
    QVERIFY(!m_cat->DelAllUserDefEle(2));
    QCOMPARE(m_boxes->last().caption, u"CMainFrame::DelAllUserDefEle"_s);
    QCOMPARE(m_cat->CountUserDefEle(2), 1);
}

void TestCatalogue::stationRanges()
{
    // Writes each channel's range into the station records the store holds, so the test reads them
    // back through m_equ.
    m_cat->FillStationElementRanges();
    CStationRecord s;
    QVERIFY(m_equ->GetDeviceByIndex(1, s));
    QCOMPARE(s.rangeMin[0], 0.0);     // 100 keeps its range
    QCOMPARE(s.rangeMax[0], 100.0);
    QCOMPARE(s.rangeMin[1], -40.0);   // 101
    QCOMPARE(s.rangeMax[1], 60.0);
    // Channel 3 carries 501, which takes 101's range.
    QCOMPARE(s.rangeMin[2], -40.0);   // 501: its parent 101's
    QCOMPARE(s.rangeMax[3], 100.0);   // 102
    QCOMPARE(s.rangeMin[4], -40.0);
    // Channel 6 carries 507, which is not defined, so the range is 0 to 100.
    QCOMPARE(s.rangeMax[5], 100.0);   // 507: no such element
}

void TestCatalogue::shippedFilesCoverTheDriversCodes()
{
    // Every code the device types put on their channels, the wind and rain codes the
    // views and statistics look for, and the evaporation station's.
    QSet<int> needed{101, 102, 104, 107, 108, 109, 110, 117, 127, 129, 130, 131, 132, 133, 143, 144};
    // Adds 155 to 171 inclusive to the codes listed above.
    for (int code = 155; code <= 171; ++code)
        needed.insert(code);

    QList<QList<CEleProInfo>> languages;
    for (int language : {0, 1}) {
        ElementCatalogue cat(*m_equ);
        {
            // The language applies only for as long as the files are being loaded.
            const Session::Scope session(Session::WithLanguage(language));
            cat.SetStationDb(m_db);
            cat.InitEleInfo(m_app->folder());
        }

        QCOMPARE(cat.EquTypeCount(), 9);
        QCOMPARE(cat.IOTypeCount(), 3);
        for (int kind = 1; kind <= 3; ++kind) {
            QVERIFY(!cat.GetIOTypeName(kind).isEmpty());
            QVERIFY(!cat.GetIOStatusText(kind, false).isEmpty());
            QVERIFY(!cat.GetIOStatusText(kind, true).isEmpty());
        }
        for (int type = 1; type <= 9; ++type)
            QVERIFY(!cat.GetEquTypeName(type).isEmpty());
        for (int code : needed) {
            CEleProInfo e;
            QVERIFY2(cat.FindBaseElement(code, e), qPrintable(QString::number(code)));
            // A zero ratio is rejected here, although file defaults allow it.
            QVERIFY2(!e.name.isEmpty() && e.ratio != 0.0, qPrintable(QString::number(code)));
            QVERIFY2(e.wndtype >= 1 && e.wndtype <= 3 && e.colorType >= 0 && e.colorType <= 6,
                     qPrintable(QString::number(code)));
            QVERIFY(e.min < e.max);
        }
        CEleProInfo e;
        // 109 and 144 must use display type 3.
        QVERIFY(cat.FindBaseElement(109, e));
        QCOMPARE(e.wndtype, 3);
        QVERIFY(cat.FindBaseElement(144, e));
        QCOMPARE(e.wndtype, 3);
        languages.append(cat.BaseElements());
    }
    // The two languages differ in their texts only.
    QCOMPARE(languages[0].size(), languages[1].size());
    for (qsizetype i = 0; i < languages[0].size(); ++i) {
        const CEleProInfo& zh = languages[0][i];
        const CEleProInfo& en = languages[1][i];
        const QString code = QString::number(zh.code);
        QVERIFY2(zh.code == en.code && zh.unit == en.unit && zh.min == en.min && zh.max == en.max
                     && zh.prec == en.prec && zh.dots == en.dots && zh.ratio == en.ratio
                     && zh.offset == en.offset && zh.wndtype == en.wndtype && zh.colorType == en.colorType,
                 qPrintable(code));
        // Names must differ between the languages, except those starting with PM.
        QVERIFY2(zh.name != en.name || zh.name.startsWith(u"PM"_s), qPrintable(code));
    }
}

// Registers the class with the project's test registry.
CORVANE_TEST(TestCatalogue)
#include "tst_catalogue.moc"
