/*
 * Exercises COperateEqu, the in-memory station list that saves to the equ table of
 * Data/Access/ele.db and copies each change to Web/data/dat.db, and StationLoader, which fills
 * that list from the database. Each test gets a fresh TempAppDir and a RecordingMessageBox that
 * captures every error box. Rows reads equ back as "FacIndex:FacName" so that both files can be
 * compared with memory. The rules checked are: stations are numbered 1 to count by position,
 * whatever number they carry; stations with the same ord share one group name; a failed write to
 * the station database leaves memory and both files unchanged and shows a box captioned with the
 * failing operation; and a failing web copy only adds a box. The loader renumbers the rows and
 * user elements when the stored numbers do not match the stations' positions.
 */
#include "ReadOnlyFile.h"
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "TempDatabases.h"
#include "TestRegistry.h"

#include "core/registry/OperateEqu.h"
#include "core/registry/StationRecord.h"
#include "core/registry/StationLoader.h"
#include "core/storage/DbConnection.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

// The station list and table equ of the station database with its web copy.
class TestStationList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void addNumbersByPosition();
    void groupKeepsOneName();
    void removeRenumbersTheList();
    void groupNamesAndIds();
    void textsStoredAsTyped();
    void updateByNumber();
    void readOnlyFileLeavesEverythingAsItWas();
    void missingTableLeavesListUnchanged();
    void failedWebCopyNeverFailsTheChange();
    void loaderNumbersByPositionAndRepairsTheTable();
    void loaderLeavesAGoodTableAlone();

private:
    // The station database; WebFile below is the copy that follows it.
    DbConnectionSettings StationFile() const { return DbConnectionSettings::SqliteFile(m_app->filePath(u"Data/Access/ele.db")); }
    DbConnectionSettings WebFile() const { return DbConnectionSettings::SqliteFile(m_app->filePath(u"Web/data/dat.db")); }
    // "FacIndex:FacName" of every equ row, by number.
    static QStringList Rows(const DbConnectionSettings& file);
    // The group is set only when given, so an empty one keeps the record's own default Wele.
    static CStationRecord Station(const QString& name, int ord = 0, const QString& group = QString());
    // Opens the list's databases and adds the stations, saved.
    bool OpenWith(COperateEqu& equ, const QStringList& names) const;

    TempAppDir* m_app = nullptr;
    RecordingMessageBox* m_boxes = nullptr;
};

void TestStationList::init()
{
    m_app = new TempAppDir;
    QVERIFY(m_app->isValid());
    m_boxes = new RecordingMessageBox;
}

void TestStationList::cleanup()
{
    delete m_boxes;
    m_boxes = nullptr;
    delete m_app;
    m_app = nullptr;
}

QStringList TestStationList::Rows(const DbConnectionSettings& file)
{
    // On any failure the list holds one "<error> ..." entry, so a QCOMPARE against it prints the
    // driver's message instead of just failing; idm breaks ties between rows with the same number.
    DbConnection conn;
    QStringList out;
    QSqlQuery q;
    if (!conn.Open(file, u"test-read", DbKind::None) || !conn.Prepare(q, u"SELECT FacIndex, FacName FROM equ ORDER BY FacIndex, idm"_s)
        || !conn.Run(q))
        return {u"<error> "_s + conn.LastError()};
    while (q.next())
        out << q.value(0).toString() + u':' + q.value(1).toString();
    return out;
}

CStationRecord TestStationList::Station(const QString& name, int ord, const QString& group)
{
    CStationRecord r;
    r.FacName = name;
    r.ord = ord;
    if (!group.isEmpty())
        r.Wele = group;
    return r;
}

// Stops at the first failed Add; the names get numbers 1, 2, 3 … in order, each saved to both
// files.
bool TestStationList::OpenWith(COperateEqu& equ, const QStringList& names) const
{
    if (!equ.OpenDb(StationFile()))
        return false;
    for (const QString& name : names) {
        CStationRecord r = Station(name);
        if (!equ.Add(r, true))
            return false;
    }
    return true;
}

void TestStationList::addNumbersByPosition()
{
    COperateEqu equ(m_app->folder());
    QVERIFY(equ.OpenDb(StationFile()));
    // Numbers carried in by the caller are overwritten: 7, 0 and 42 become 1, 2 and 3, and the
    // caller's record is updated too.
    int carried[] = {7, 0, 42};
    QStringList names{u"A"_s, u"B"_s, u"C"_s};
    for (int i = 0; i < 3; ++i) {
        CStationRecord r = Station(names[i], i);
        r.FacIndex = carried[i];
        QVERIFY(equ.Add(r, true));
        QCOMPARE(r.FacIndex, i + 1);
    }
    QCOMPARE(equ.count(), 3);
    CStationRecord out;
    // GetDeviceByIndex counts from 1, matching FacIndex.
    QVERIFY(equ.GetDeviceByIndex(3, out));
    QCOMPARE(out.FacName, u"C"_s);
    QCOMPARE(out.FacIndex, 3);
    const QStringList expected{u"1:A"_s, u"2:B"_s, u"3:C"_s};
    QCOMPARE(Rows(StationFile()), expected);
    QCOMPARE(Rows(WebFile()), expected);

    // Out of range: false, and the output untouched.
    CStationRecord untouched = Station(u"keep"_s);
    // Both 0 and count + 1 are refused without writing to the output record.
    QVERIFY(!equ.GetDeviceByIndex(0, untouched));
    QVERIFY(!equ.GetDeviceByIndex(4, untouched));
    QCOMPARE(untouched.FacName, u"keep"_s);
    QCOMPARE(m_boxes->count(), 0);
}

void TestStationList::groupKeepsOneName()
{
    COperateEqu equ(m_app->folder());
    QVERIFY(equ.OpenDb(StationFile()));
    CStationRecord a = Station(u"A"_s, 4, u"North"_s);
    // B has the same ord as A, so its own group "Elsewhere" gives way to A's "North", even in the
    // caller's record; C's ord 5 keeps "South".
    CStationRecord b = Station(u"B"_s, 4, u"Elsewhere"_s);
    CStationRecord c = Station(u"C"_s, 5, u"South"_s);
    QVERIFY(equ.Add(a, true));
    QVERIFY(equ.Add(b, true));
    QVERIFY(equ.Add(c, true));
    QCOMPARE(b.Wele, u"North"_s);
    CStationRecord out;
    QVERIFY(equ.GetDeviceByIndex(2, out));
    QCOMPARE(out.Wele, u"North"_s);
    QVERIFY(equ.GetDeviceByIndex(3, out));
    QCOMPARE(out.Wele, u"South"_s);

    DbConnection conn;
    QVERIFY(conn.Open(StationFile(), u"test-read", DbKind::None));
    QSqlQuery q;
    // The replaced name is saved as well, not only held in memory.
    QVERIFY(conn.Prepare(q, u"SELECT Wele FROM equ WHERE FacIndex = 2"_s) && conn.Run(q) && q.next());
    QCOMPARE(q.value(0).toString(), u"North"_s);
}

// The list's half of a delete: the databases have taken it already
// (StationRemoval), and are not touched here.
void TestStationList::removeRenumbersTheList()
{
    COperateEqu equ(m_app->folder());
    QVERIFY(OpenWith(equ, {u"A"_s, u"B"_s, u"C"_s}));
    int removed = 0;
    // The handler gets the removed number; the two out-of-range calls below must not reach it.
    equ.SetRemovalHandler([&removed](int n) { removed = n; });
    QVERIFY(!equ.Remove(0));
    QVERIFY(!equ.Remove(4));
    QCOMPARE(removed, 0);
    QVERIFY(equ.Remove(2));
    QCOMPARE(removed, 2);
    QCOMPARE(equ.count(), 2);
    CStationRecord out;
    QVERIFY(equ.GetDeviceByIndex(2, out));
    QCOMPARE(out.FacName, u"C"_s);
    QCOMPARE(out.FacIndex, 2);
    // Remove changes only memory, so all three rows are still in the file.
    QCOMPARE(Rows(StationFile()), (QStringList{u"1:A"_s, u"2:B"_s, u"3:C"_s}));
    // The numbering stays gap-free: the next station is number 3.
    CStationRecord d = Station(u"D"_s);
    // Saved with false, yet it still takes the next gap-free number.
    QVERIFY(equ.Add(d, false));
    QCOMPARE(d.FacIndex, 3);
}

void TestStationList::groupNamesAndIds()
{
    COperateEqu equ(m_app->folder());
    QList<int> ids{99};
    // GetGroupIds clears its output first: the 99 goes even with no stations.
    equ.GetGroupIds(ids);
    QVERIFY(ids.isEmpty());
    const int ords[] = {2, 0, 2, 1};
    const QStringList groups{u"Two"_s, u"Zero"_s, u"Other"_s, u"One"_s};
    for (int i = 0; i < 4; ++i) {
        CStationRecord r = Station(u"S"_s + QString::number(i), ords[i], groups[i]);
        QVERIFY(equ.Add(r, false));
    }
    equ.GetGroupIds(ids);
    // One id for each distinct ord, in order of first appearance: 2, 0, 2, 1 gives {2, 0, 1}.
    QCOMPARE(ids, (QList<int>{2, 0, 1}));
    // The first name given for ord 2 is kept; "Other", added later with the same ord, does not
    // replace it.
    QCOMPARE(equ.GetGroupName(2), u"Two"_s);
    QCOMPARE(equ.GetGroupName(1), u"One"_s);
    // An ord with no station gives an empty name.
    QCOMPARE(equ.GetGroupName(7), QString());
}

void TestStationList::textsStoredAsTyped()
{
    // Quotes, a semicolon and an SQL comment must come back unchanged and must not change the
    // table.
    const QString name = u"O'Brien's \"hill\"; DELETE FROM equ; --"_s;
    {
        // The list is destroyed before reloading, so the values checked below can only have come
        // from the file.
        COperateEqu equ(m_app->folder());
        QVERIFY(equ.OpenDb(StationFile()));
        CStationRecord r = Station(name, 3, u"Wei's 组"_s);
        r.Remark = u"'"_s;
        r.Expand = -1;   // the map's "off" value
        QVERIFY(equ.Add(r, true));
    }
    COperateEqu reloaded(m_app->folder());
    DbConnection conn;
    QVERIFY(conn.Open(StationFile(), u"test-load", DbKind::Station));
    QVERIFY(StationLoader::Load(conn, reloaded));
    CStationRecord out;
    QVERIFY(reloaded.GetDeviceByIndex(1, out));
    QCOMPARE(out.FacName, name);
    QCOMPARE(out.Wele, u"Wei's 组"_s);
    QCOMPARE(out.Remark, u"'"_s);
    QCOMPARE(out.Expand, -1);
    QCOMPARE(out.ord, 3);
    // Fields never set are saved and reloaded as the record's defaults.
    QCOMPARE(out.ResCmd, CStationRecord::DefaultResCmd());
    QCOMPARE(out.ResWarn, CStationRecord::DefaultResWarn());
}

void TestStationList::updateByNumber()
{
    COperateEqu equ(m_app->folder());
    QVERIFY(OpenWith(equ, {u"A"_s, u"B"_s}));
    CStationRecord changed = Station(u"B2"_s);
    changed.FacIndex = 2;
    // With two stations, 0 and 3 are out of range and nothing is written.
    QVERIFY(!equ.Update(0, changed, true));
    QVERIFY(!equ.Update(3, changed, true));
    QVERIFY(equ.Update(2, changed, true));
    QCOMPARE(Rows(StationFile()), (QStringList{u"1:A"_s, u"2:B2"_s}));
    QCOMPARE(Rows(WebFile()), (QStringList{u"1:A"_s, u"2:B2"_s}));

    // A record carrying another number takes the number of its place.
    CStationRecord stray = Station(u"A2"_s);
    stray.FacIndex = 2;
    QVERIFY(equ.Update(1, stray, true));
    CStationRecord out;
    QVERIFY(equ.GetDeviceByIndex(1, out));
    QCOMPARE(out.FacIndex, 1);
    QCOMPARE(Rows(StationFile()), (QStringList{u"1:A2"_s, u"2:B2"_s}));

    // Without save only memory changes.
    QVERIFY(equ.Update(1, Station(u"memory"_s), false));
    QCOMPARE(Rows(StationFile()), (QStringList{u"1:A2"_s, u"2:B2"_s}));
}

void TestStationList::readOnlyFileLeavesEverythingAsItWas()
{
    COperateEqu equ(m_app->folder());
    QVERIFY(OpenWith(equ, {u"A"_s, u"B"_s}));
    const QStringList before{u"1:A"_s, u"2:B"_s};

    // Every change opens the connections afresh, as the station operations do.
    equ.Db().MainConnection().Close();
    ReadOnlyFile readOnly(StationFile().path);
    // When the file cannot be made read-only, triggers raise the same "readonly" message, so the
    // checks below hold either way.
    if (!readOnly.isReadOnly()) {
        // No way to make a file read-only for root here: the database refuses instead.
        DbConnection admin;
        QVERIFY(admin.Open(StationFile(), u"test-admin", DbKind::None));
        for (const char* op : {"INSERT", "UPDATE", "DELETE"}) {
            QVERIFY(admin.Exec(u"CREATE TRIGGER refuse_"_s + QLatin1StringView(op) + u" BEFORE "_s
                               + QLatin1StringView(op) + u" ON equ BEGIN SELECT RAISE(ABORT, 'attempt to write a readonly database'); END"_s));
        }
    }
    QVERIFY(equ.OpenDb(StationFile()));
    m_boxes->clear();

    CStationRecord c = Station(u"C"_s);
    QVERIFY(!equ.Add(c, true));
    // The caption names the operation that failed.
    QCOMPARE(m_boxes->last().caption, u"CDbOperateEqu::AddEqu"_s);
    QVERIFY2(m_boxes->last().text.contains(u"readonly"_s), qPrintable(m_boxes->last().text));
    QCOMPARE(m_boxes->last().type, MB_OK);
    QVERIFY(!equ.Update(2, Station(u"B2"_s), true));
    QCOMPARE(m_boxes->last().caption, u"CDbOperateEqu::UpdateEqu"_s);

    // After the failures the list still holds A and B under their old numbers.
    QCOMPARE(equ.count(), 2);
    CStationRecord out;
    QVERIFY(equ.GetDeviceByIndex(1, out));
    QCOMPARE(out.FacName, u"A"_s);
    QVERIFY(equ.GetDeviceByIndex(2, out));
    QCOMPARE(out.FacName, u"B"_s);
    QCOMPARE(Rows(StationFile()), before);
    QCOMPARE(Rows(WebFile()), before);   // the web copy follows only what the station database did
}

void TestStationList::missingTableLeavesListUnchanged()
{
    COperateEqu equ(m_app->folder());
    QVERIFY(equ.OpenDb(StationFile()));
    CStationRecord a = Station(u"A"_s);
    QVERIFY(equ.Add(a, true));
    // Drops equ directly in the file, while the list still believes A is saved.
    QVERIFY(TempDatabases::DropTable(StationFile(), u"equ"_s));
    CStationRecord b = Station(u"B"_s);
    // The Add fails, so memory keeps one station and the web copy is not touched.
    QVERIFY(!equ.Add(b, true));
    QCOMPARE(m_boxes->last().caption, u"CDbOperateEqu::AddEqu"_s);
    QVERIFY2(m_boxes->last().text.contains(u"equ"_s), qPrintable(m_boxes->last().text));
    QCOMPARE(equ.count(), 1);
    QCOMPARE(Rows(WebFile()), QStringList{u"1:A"_s});

    // Opening again gives the station database its table back.
    QVERIFY(equ.OpenDb(StationFile()));
    QVERIFY(equ.Add(b, true));
    QCOMPARE(Rows(StationFile()), QStringList{u"2:B"_s});
}

void TestStationList::failedWebCopyNeverFailsTheChange()
{
    COperateEqu equ(m_app->folder());
    QVERIFY(equ.OpenDb(StationFile()));
    CStationRecord a = Station(u"A"_s);
    QVERIFY(equ.Add(a, true));
    // Only the web copy loses its table; the station database is intact.
    QVERIFY(TempDatabases::DropTable(WebFile(), u"equ"_s));
    m_boxes->clear();
    CStationRecord b = Station(u"B"_s);
    // The change succeeds in memory and in the station database, with exactly one box naming the
    // web file.
    QVERIFY(equ.Add(b, true));
    QCOMPARE(equ.count(), 2);
    QCOMPARE(Rows(StationFile()), (QStringList{u"1:A"_s, u"2:B"_s}));
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().caption, u"CDbOperateEqu::AddEqu"_s);
    QVERIFY2(m_boxes->last().text.contains(u"Web/data/dat.db"_s), qPrintable(m_boxes->last().text));
}

void TestStationList::loaderNumbersByPositionAndRepairsTheTable()
{
    {
        // Numbers 9, 3, 7, 7 and user elements of 7, of 9 and of the unknown 2.
        DbConnection db;
        QVERIFY(db.Open(StationFile(), u"test-fill", DbKind::Station));
        // Two rows share the number 7, and none of the numbers match their position in the list.
        const QList<QPair<int, QString>> rows{{9, u"nine"_s}, {3, u"three"_s}, {7, u"seven"_s}, {7, u"seven bis"_s}};
        for (const auto& [number, name] : rows)
            QVERIFY(db.Exec(u"INSERT INTO equ (FacIndex, FacName, ord) VALUES (?, ?, ?)"_s, {number, name, 0}));
        // Station 2 does not exist, so its element belongs to no station.
        for (int fac : {7, 9, 2})
            QVERIFY(db.Exec(u"INSERT INTO elepro (FacIndex, UserEle, ParentEle, UserDefName, AdjustValue, ord, tmp) "
                            "VALUES (?, 501, 101, ?, '0.5', 'NoUse', 'NoUse')"_s,
                            {fac, QString(u"of "_s + QString::number(fac))}));
    }
    COperateEqu equ(m_app->folder());
    QVERIFY(equ.OpenDb(StationFile()));
    DbConnection conn;
    QVERIFY(conn.Open(StationFile(), u"test-load", DbKind::Station));
    QVERIFY(StationLoader::Load(conn, equ));
    QCOMPARE(m_boxes->count(), 0);

    QCOMPARE(equ.count(), 4);
    // Sorted by stored number and then by insertion: 3 becomes 1, the first 7 becomes 2, the
    // second 7 becomes 3 and 9 becomes 4.
    const QStringList expected{u"1:three"_s, u"2:seven"_s, u"3:seven bis"_s, u"4:nine"_s};
    QStringList memory;
    for (int n = 1; n <= equ.count(); ++n) {
        CStationRecord r;
        QVERIFY(equ.GetDeviceByIndex(n, r));
        memory << QString::number(r.FacIndex) + u':' + r.FacName;
    }
    QCOMPARE(memory, expected);
    QCOMPARE(Rows(StationFile()), expected);
    QCOMPARE(Rows(WebFile()), expected);

    // The user elements went with their stations; the unknown station's to 0.
    QSqlQuery q;
    QVERIFY(conn.Prepare(q, u"SELECT FacIndex, UserDefName FROM elepro ORDER BY FacIndex"_s) && conn.Run(q));
    QStringList elements;
    while (q.next())
        elements << q.value(0).toString() + u':' + q.value(1).toString();
    // The element of 7 moves with "seven" to 2 and the element of 9 to 4; the element of the
    // unknown 2 goes to 0.
    QCOMPARE(elements, (QStringList{u"0:of 2"_s, u"2:of 7"_s, u"4:of 9"_s}));
    DbConnection web;
    // The web element copy gets only elements of known stations, so the one moved to 0 is missing.
    QVERIFY(web.Open(DbConnectionSettings::SqliteFile(m_app->filePath(u"Web/data/ele.db")), u"test-web", DbKind::None));
    QVERIFY(web.Prepare(q, u"SELECT fac, \"index\", parent, name, info FROM elepro ORDER BY fac"_s) && web.Run(q));
    QStringList webElements;
    while (q.next()) {
        webElements << q.value(0).toString() + u':' + q.value(1).toString() + u':' + q.value(2).toString()
                + u':' + q.value(3).toString() + u':' + q.value(4).toString();
    }
    QCOMPARE(webElements, (QStringList{u"2:501:101:of 7:0.5"_s, u"4:501:101:of 9:0.5"_s}));

    // Later changes find their rows.
    QVERIFY(equ.Update(2, Station(u"seven again"_s), true));
    QCOMPARE(Rows(StationFile()), (QStringList{u"1:three"_s, u"2:seven again"_s, u"3:seven bis"_s, u"4:nine"_s}));
}

void TestStationList::loaderLeavesAGoodTableAlone()
{
    {
        DbConnection db;
        QVERIFY(db.Open(StationFile(), u"test-fill", DbKind::Station));
        // Numbers already match positions, so the loader has nothing to rewrite.
        QVERIFY(db.Exec(u"INSERT INTO equ (FacIndex, FacName) VALUES (1, 'one'), (2, 'two')"_s));
    }
    COperateEqu equ(m_app->folder());
    QVERIFY(equ.OpenDb(StationFile()));
    DbConnection conn;
    QVERIFY(conn.Open(StationFile(), u"test-load", DbKind::Station));
    QVERIFY(StationLoader::Load(conn, equ));
    QCOMPARE(equ.count(), 2);
    // The web copy stays empty, which shows that nothing was written to it.
    QCOMPARE(Rows(WebFile()), QStringList());   // nothing needed rewriting
    // Loading again empties the list first.
    QVERIFY(StationLoader::Load(conn, equ));
    QCOMPARE(equ.count(), 2);
}

CORVANE_TEST(TestStationList)
#include "tst_stationlist.moc"
