/*
 * Runs the data query's reads, deletes, export and backup against freshly made data databases,
 * each engine-driven test once on SQLite and once on PostgreSQL. The usual path is open, which
 * fills dHistory and dCurrent through DataTableWriter, then a DataQueryModel bound to a station
 * reads a span, and the results are compared cell by cell or counted with raw SQL through Count.
 * init puts the session into language 1 so headings and cells match the expected English strings,
 * and cleanup returns it to language 0. Tests without an engine column either open a SQLite file
 * directly or use no database at all.
 */
#include "CategoryMessages.h"
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "TimeZone.h"
#include "YearFixture.h"
#include "core/analysis/AnalysisIds.h"
#include "core/common/Session.h"

#include "core/analysis/AnalysisDb.h"
#include "core/analysis/DataQueryModel.h"
#include "core/analysis/ListBackup.h"
#include "core/analysis/ListExport.h"
#include "core/analysis/ListSource.h"
#include "core/common/ResStrings.h"
#include "core/storage/DataTableWriter.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Every time falls in March 2024 as local time; day defaults to 1, so At(10, 0, 1) is 2024-03-01
// 10:00:01.
QDateTime At(int hour, int minute, int second, int day = 1)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute, second));
}

// Every slot starts at 32767.0 and the given values fill the slots from the first one on, so
// Row(1, t, {1.0}) sets only values[0].
DataRecord Row(int idfac, const QDateTime& time, std::initializer_list<double> values)
{
    DataRecord r;
    r.idfac = idfac;
    r.time = time;
    r.values.fill(32767.0);
    int i = 0;
    for (const double v : values)
        r.values[std::size_t(i++)] = v;
    return r;
}

// A station with wind speed on e1 and wind direction on e2.
CStationEqu WindStation(int idfac)
{
    // EleDots of 1 on both channels is why the speed cells below read 2.0 and 8.0.
    CStationEqu s;
    s.FacIndex = idfac;
    s.FacName = u"Wind"_s;
    s.EleNames = {u"Wind speed"_s, u"Wind direction"_s};
    s.EleUnits = {u"m/s"_s, u"°"_s};
    s.EleColumns = {u"e1"_s, u"e2"_s};
    s.EleCodes = {108, 109};
    s.EleMax = {60, 360};
    s.EleMin = {0, 0};
    s.EleDots = {1, 1};
    return s;
}

// Returns the first column of the first row, or -1 when the statement fails or returns no row,
// which no COUNT(*) can give, so a failure can never match an expected count.
qint64 Count(DbConnection& conn, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(conn.Db());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// True only if the file opened for writing, which truncates it, and every byte was written.
bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A list given cell by cell.
class FixedList : public ListSource
{
public:
    QStringList headings;
    QList<QStringList> rows;
    int ListColumnCount() const override { return int(headings.size()); }
    // QList::value turns an out-of-range row or column into an empty string instead of failing.
    QString ListHeading(int column) const override { return headings.value(column); }
    qsizetype ListRowCount() const override { return rows.size(); }
    QString ListCell(qsizetype row, int column) const override { return rows.value(row).value(column); }
};

} // namespace

// The data query's reads, deletes, export and backup on real databases of both
// engines.
class TestAnalysisDb : public QObject
{
    Q_OBJECT

private slots:
    void init() { Session::Set(Session::WithLanguage(1)); }
    void cleanup() { Session::Set(Session::WithLanguage(0)); }
    void spanIncludesBothEnds_data() { engines(); }
    void spanIncludesBothEnds();
    void repeatsComeOnceAcrossPortions_data() { engines(); }
    void repeatsComeOnceAcrossPortions();
    void daylightSavingHoursAreOrdinary_data() { engines(); }
    void daylightSavingHoursAreOrdinary();
    void deleteRemovesExactlyStationTableAndSpan_data() { engines(); }
    void deleteRemovesExactlyStationTableAndSpan();
    void foreignNamesAreRefused();
    void failedReadIsLogged();
    void spanReadUsesTheIndex();
    void exportBytes_data() { engines(); }
    void exportBytes();
    void exportWritesCellsAsTheyStand();
    void backupContents_data() { engines(); }
    void backupContents();
    void backupRefusesAnExistingFile();
    void failedBackupLeavesNoFile();
    void yearFixtureIsPlausible();

private:
    // Adds one data row per engine; a test whose _data function calls this runs once on SQLite and
    // once on PostgreSQL.
    static void engines();
    // A fresh data database of the row's engine with the given rows in dHistory.
    bool open(TempDatabases& dbs, AnalysisDb& db, const QList<DataRecord>& history,
              const QList<DataRecord>& current = {});
};

void TestAnalysisDb::engines()
{
    QTest::addColumn<DbEngine>("engine");
    QTest::newRow("sqlite") << DbEngine::Sqlite;
    QTest::newRow("postgres") << DbEngine::Postgres;
}

bool TestAnalysisDb::open(TempDatabases& dbs, AnalysisDb& db, const QList<DataRecord>& history,
                          const QList<DataRecord>& current)
{
    // The engine comes from the current data row, so open only works in tests whose _data function
    // is engines.
    QFETCH(DbEngine, engine);
    QString error;
    const DbConnectionSettings settings = dbs.Fresh(engine, &error);
    // A PostgreSQL database that could not be made comes back with an empty name; the reason is
    // logged and the caller's QVERIFY fails. A SQLite failure shows up in Open instead.
    if (engine == DbEngine::Postgres && settings.database.isEmpty()) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    if (!db.Open(settings, u"test-analysis")) {
        qWarning("%s", qPrintable(db.LastError()));
        return false;
    }
    // The second insert runs only if the first succeeded, and it runs even when current is empty.
    DataTableWriter writer(db.Connection());
    return writer.Insert(DataTableWriter::Table::History, history)
        && writer.Insert(DataTableWriter::Table::Current, current);
}

void TestAnalysisDb::spanIncludesBothEnds()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    TempDatabases dbs;
    AnalysisDb db;
    QVERIFY(open(dbs, db,
                 {Row(1, At(10, 0, 0), {1.0}), Row(1, At(10, 0, 1), {2.0}), Row(1, At(10, 0, 2), {3.0}),
                  Row(2, At(10, 0, 1), {9.0})},
                 {Row(1, At(10, 0, 1), {8.0})}));
    DataQueryModel model;
    model.SetStation(WindStation(1));
    // Start = end finds the samples of exactly that second.
    QCOMPARE(model.BeginQuery(db, u"dHistory"_s, At(10, 0, 1), At(10, 0, 1)), DataQueryModel::Start::Started);
    // Only station 1's history row at 10:00:01 matches; the station 2 row of the same second and
    // the dCurrent row stay out.
    QCOMPARE(model.ListRowCount(), 1);
    QCOMPARE(model.ListCell(0, 0), u"2024-03-01 10:00:01"_s);
    // Column 1 shows the speed with one decimal and a bracketed suffix; column 2, direction, was
    // left at 32767 by Row and shows as a dash.
    QCOMPARE(model.ListCell(0, 1), u"2.0(2)"_s);
    QCOMPARE(model.ListCell(0, 2), u"-"_s);
    QCOMPARE(model.BeginQuery(db, u"dHistory"_s, At(10, 0, 0), At(10, 0, 2)), DataQueryModel::Start::Started);
    QCOMPARE(model.ListRowCount(), 3);
    // CountRows agrees with the model over the same inclusive span: 10:00:00, 10:00:01 and
    // 10:00:02.
    QCOMPARE(db.CountRows(u"dHistory"_s, 1, At(10, 0, 0), At(10, 0, 2)), 3);
    // The other table holds its own rows.
    QCOMPARE(model.BeginQuery(db, u"dCurrent"_s, At(10, 0, 0), At(10, 0, 2)), DataQueryModel::Start::Started);
    QCOMPARE(model.ListRowCount(), 1);
    QCOMPARE(model.ListCell(0, 1), u"8.0(5)"_s);
    // An empty span ends quietly with an empty list.
    QCOMPARE(model.BeginQuery(db, u"dHistory"_s, At(11, 0, 0), At(12, 0, 0)), DataQueryModel::Start::Empty);
    QCOMPARE(model.ListRowCount(), 0);
    // A station without channels reads nothing.
    CStationEqu bare;
    bare.FacIndex = 1;
    model.SetStation(bare);
    QCOMPARE(model.BeginQuery(db, u"dHistory"_s, At(10, 0, 0), At(10, 0, 2)), DataQueryModel::Start::NoColumns);
    // With no channels the list still keeps one column, the time column that column 0 holds above.
    QCOMPARE(model.ListColumnCount(), 1);
}

void TestAnalysisDb::repeatsComeOnceAcrossPortions()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    TempDatabases dbs;
    AnalysisDb db;
    // Identical rows come once; rows of the same time with other values all come.
    QVERIFY(open(dbs, db,
                 {Row(1, At(10, 0, 0), {1.0, 90.0}), Row(1, At(10, 0, 0), {1.0, 90.0}), Row(1, At(10, 0, 0), {1.5, 90.0}),
                  Row(1, At(10, 0, 0), {1.0, 90.0}), Row(1, At(10, 1, 0), {1.0, 90.0})}));
    DataQueryModel model;
    model.SetStation(WindStation(1));
    QCOMPARE(model.BeginQuery(db, u"dHistory"_s, At(0, 0, 0), At(23, 0, 0)), DataQueryModel::Start::Started);
    // Five stored rows give three: the three copies of 10:00 with 1.0 and 90 count once, and the
    // 1.5 row at 10:00 and the 10:01 row stay.
    QCOMPARE(model.ListRowCount(), 3);
    QCOMPARE(model.LastQuery().table, u"dHistory"_s);

    // The same when the rows come one by one.
    DataRowCursor cursor;
    QVERIFY(cursor.Open(db, u"dHistory"_s, 1, {u"e1"_s, u"e2"_s}, At(0, 0, 0), At(23, 0, 0)));
    DataRows rows;
    // Set to the two columns named in Open below.
    rows.columns = 2;
    while (!cursor.AtEnd())
        QVERIFY(cursor.Next(1, rows));
    QCOMPARE(rows.size(), std::size_t(3));
    // The last of the three rows is the 10:01 one, so rows arrive in ascending time.
    QCOMPARE(rows.times[2], PackTime(2024, 3, 1, 10, 1, 0));

    // Clearing repeated times keeps the first of the two 10:00 rows; the database keeps all.
    QCOMPARE(model.ClearDuplicateTimes(), 2);
    QCOMPARE(model.ListCell(1, 0), u"2024-03-01 10:01:00"_s);
    QCOMPARE(db.CountRows(u"dHistory"_s, 1, At(0, 0, 0), At(23, 0, 0)), 5);
}

void TestAnalysisDb::daylightSavingHoursAreOrdinary()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    // Stored times are the stations' clock times: the hour Berlin skips in spring
    // and the one it repeats in autumn hold rows like any other, portion by
    // portion and in one go.
    ScopedTimeZone berlin("Europe/Berlin");
    const auto at = [](int month, int day, int hour, int minute) {
        // Built as UTC so each row keeps its exact clock reading, including 02:00 to 02:59 on 31
        // March, which Berlin local time skips.
        return QDateTime(QDate(2024, month, day), QTime(hour, minute), Qt::UTC);
    };
    TempDatabases dbs;
    AnalysisDb db;
    QVERIFY(open(dbs, db,
                 {Row(1, at(3, 31, 1, 30), {1}), Row(1, at(3, 31, 2, 0), {2}), Row(1, at(3, 31, 2, 30), {3}),
                  Row(1, at(3, 31, 2, 59), {4}), Row(1, at(3, 31, 3, 0), {5}), Row(1, at(10, 27, 2, 30), {6}),
                  Row(1, at(10, 27, 3, 0), {7})}));
    const std::vector<std::int64_t> times{
        PackTime(2024, 3, 31, 1, 30, 0), PackTime(2024, 3, 31, 2, 0, 0),  PackTime(2024, 3, 31, 2, 30, 0),
        PackTime(2024, 3, 31, 2, 59, 0), PackTime(2024, 3, 31, 3, 0, 0),  PackTime(2024, 10, 27, 2, 30, 0),
        PackTime(2024, 10, 27, 3, 0, 0)};
    // A portion of 3 makes the cursor cross the skipped hour over several calls, while 100 reads
    // everything in one; both must give the same rows.
    for (const std::size_t portion : {std::size_t(3), std::size_t(100)}) {
        DataRowCursor cursor;
        QVERIFY(cursor.Open(db, u"dHistory"_s, 1, {u"e1"_s}, at(3, 31, 2, 0), at(10, 27, 3, 0)));
        DataRows rows;
        rows.columns = 1;
        while (!cursor.AtEnd())
            QVERIFY2(cursor.Next(portion, rows), qPrintable(cursor.LastError()));
        // The span starts at 02:00 on 31 March, so only the 01:30 row is left out; the end is
        // inclusive, so 03:00 on 27 October is in.
        QCOMPARE(rows.times, std::vector<std::int64_t>(times.begin() + 1, times.end()));
        QCOMPARE(rows.values, (std::vector<double>{2, 3, 4, 5, 6, 7}));
    }
    // 02:30 and 02:59 on 31 March, both inside the skipped hour, are counted.
    QCOMPARE(db.CountRows(u"dHistory"_s, 1, at(3, 31, 2, 30), at(3, 31, 2, 59)), 2);
    qint64 removed = 0;
    // Removes the 02:00 and 02:30 rows, both ends included, and reports 2 through removed.
    QVERIFY(db.DeleteRows(u"dHistory"_s, 1, at(3, 31, 2, 0), at(3, 31, 2, 30), &removed));
    QCOMPARE(removed, 2);
}

void TestAnalysisDb::deleteRemovesExactlyStationTableAndSpan()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    TempDatabases dbs;
    AnalysisDb db;
    QVERIFY(open(dbs, db,
                 {Row(1, At(9, 59, 59), {1}), Row(1, At(10, 0, 0), {2}), Row(1, At(10, 30, 0), {3}),
                  Row(1, At(11, 0, 0), {4}), Row(1, At(11, 0, 1), {5}), Row(2, At(10, 30, 0), {6})},
                 {Row(1, At(10, 30, 0), {7})}));
    // Preset to -1 so the comparison shows that DeleteRows wrote the count.
    qint64 removed = -1;
    QVERIFY(db.DeleteRows(u"dHistory"_s, 1, At(10, 0, 0), At(11, 0, 0), &removed));
    // The rows at 10:00, 10:30 and 11:00 go; the neighbours one second outside the span, with e1
    // of 1 and 5, stay.
    QCOMPARE(removed, 3);
    DbConnection& conn = db.Connection();
    QCOMPARE(Count(conn, u"SELECT COUNT(*) FROM dHistory WHERE idfac = 1"_s), 2);
    // Station 2's row and dCurrent's row at the same 10:30 are untouched.
    QCOMPARE(Count(conn, u"SELECT COUNT(*) FROM dHistory WHERE idfac = 2"_s), 1);
    QCOMPARE(Count(conn, u"SELECT COUNT(*) FROM dCurrent"_s), 1);
    QCOMPARE(Count(conn, u"SELECT COUNT(*) FROM dHistory WHERE e1 = 1 OR e1 = 5"_s), 2);
}

void TestAnalysisDb::foreignNamesAreRefused()
{
    TempDatabases dbs;
    AnalysisDb db;
    QVERIFY(db.Open(dbs.SqliteFile(), u"test-names"));
    // A table name carrying extra SQL is refused with -1 instead of being run; the last line
    // confirms dHistory still exists.
    QCOMPARE(db.CountRows(u"dHistory WHERE 1=1; DROP TABLE dHistory; --"_s, 1, At(0, 0, 0), At(1, 0, 0)), -1);
    // equ is not accepted as a table to delete from.
    QVERIFY(!db.DeleteRows(u"equ"_s, 1, At(0, 0, 0), At(1, 0, 0)));
    DataRowCursor cursor;
    // e17, a list of columns and an unknown table name are refused, while e16 on dCurrent is
    // accepted.
    QVERIFY(!cursor.Open(db, u"dHistory"_s, 1, {u"e17"_s}, At(0, 0, 0), At(1, 0, 0)));
    QVERIFY(!cursor.Open(db, u"dHistory"_s, 1, {u"e1, idfac"_s}, At(0, 0, 0), At(1, 0, 0)));
    QVERIFY(!cursor.Open(db, u"dHzdzfz"_s, 1, {u"e9"_s}, At(0, 0, 0), At(1, 0, 0)));
    QVERIFY(cursor.Open(db, u"dCurrent"_s, 1, {u"e16"_s}, At(0, 0, 0), At(1, 0, 0)));
    QVERIFY(db.Connection().Db().tables().contains(u"dHistory"_s));
}

void TestAnalysisDb::failedReadIsLogged()
{
    // The dialog shows the short form; the log keeps station, table and cause.
    TempDatabases dbs;
    AnalysisDb db;
    QVERIFY(db.Open(dbs.SqliteFile(), u"test-failed-read"));
    DataRowCursor cursor;
    // Open succeeds while the table still exists; dropping it afterwards makes the first Next
    // fail.
    QVERIFY(cursor.Open(db, u"dHistory"_s, 7, {u"e1"_s}, At(0, 0, 0), At(1, 0, 0)));
    QVERIFY(db.Connection().Exec(u"DROP TABLE dHistory"_s, {}));
    // Gathers what is logged under the corvane.analysis category from here on, so only the
    // failure's line is counted.
    CategoryMessages log("corvane.analysis");
    DataRows rows;
    rows.columns = 1;
    QVERIFY(!cursor.Next(10, rows));
    QVERIFY(!cursor.LastError().isEmpty());
    // Exactly one line is logged for the failed read.
    QCOMPARE(log.Lines().size(), 1);
    const QString line = log.Lines().constFirst();
    QVERIFY2(line.contains(u"dHistory"_s) && line.contains(u"station 7"_s) && line.contains(cursor.LastError()),
             qPrintable(line));
}

void TestAnalysisDb::spanReadUsesTheIndex()
{
    TempDatabases dbs;
    AnalysisDb db;
    QVERIFY(db.Open(dbs.SqliteFile(), u"test-plan"));
    QSqlQuery plan(db.Connection().Db());
    // Six values are bound in the order of the statement's placeholders so that EXPLAIN QUERY PLAN
    // can run it; only the plan is read.
    QVERIFY(plan.prepare(u"EXPLAIN QUERY PLAN "_s + DataRowCursor::Statement(u"dHistory"_s, {u"e1"_s, u"e2"_s})));
    plan.addBindValue(1);
    plan.addBindValue(u"2024-01-01 00:00:00"_s);
    plan.addBindValue(u"2024-12-31 23:59:59"_s);
    plan.addBindValue(u"2024-01-01 00:00:00"_s);
    plan.addBindValue(5);
    plan.addBindValue(2000);
    QVERIFY(plan.exec());
    QString text;
    while (plan.next())
        text += plan.value(3).toString() + u'\n';
    // A search on the station and the time range of the (idfac, time) key, not a scan.
    QVERIFY2(text.contains(u"SEARCH"_s) && text.contains(u"idfac=? AND time>"_s), qPrintable(text));
    QVERIFY2(!text.contains(u"TEMP B-TREE"_s), qPrintable(text));   // no sort of its own
}

void TestAnalysisDb::exportBytes()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    TempDatabases dbs;
    AnalysisDb db;
    // The second row's speed is 32767, so its speed cell is exported as a dash.
    QVERIFY(open(dbs, db, {Row(3, At(8, 5, 0), {5.2, 123.0}), Row(3, At(8, 6, 0), {32767, 350.0})}));
    DataQueryModel model;
    model.SetStation(WindStation(3));
    QCOMPARE(model.BeginQuery(db, u"dHistory"_s, At(8, 0, 0), At(9, 0, 0)), DataQueryModel::Start::Started);
    QBuffer out;
    QVERIFY(out.open(QIODevice::WriteOnly));
    // The title and footer come from the resource strings in language 1, and a fixed compile time
    // keeps the footer's bytes stable.
    QVERIFY(ListExport::Write(out, model, LoadResString(AnalysisIds::kStrQueryTitle), LoadResString(AnalysisIds::kStrStatistically),
                              QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))));
    // BOM; "Data query table" CRLF; "Recording time" TAB "Wind speed (m/s)" TAB "Wind direction (°)" TAB CRLF;
    // two rows; "Compiled on 2024-05-06 07:08:09" without a line end.
    const QByteArray expected = QByteArray::fromHex(
        "efbbbf"
        "44617461207175657279207461626c65" "0d0a"
        "5265636f7264696e672074696d65" "09" "57696e64207370656564" "20286d2f7329" "09"
        "57696e6420646972656374696f6e" "2028c2b029" "09" "0d0a"
        "323032342d30332d30312030383a30353a3030" "09" "352e32283329" "09" "3132332e3028455345" "29" "09" "0d0a"
        "323032342d30332d30312030383a30363a3030" "09" "2d" "09" "3335302e30284e29" "09" "0d0a"
        "436f6d70696c6564206f6e20" "323032342d30352d30362030373a30383a3039");
    // Compared as hex so that a mismatch shows the differing bytes.
    QCOMPARE(out.data().toHex(), expected.toHex());
}

void TestAnalysisDb::exportWritesCellsAsTheyStand()
{
    FixedList list;
    list.headings = {u"A"_s};
    // A cell holding a tab and a cell in Chinese characters must reach the file as they stand.
    list.rows = {{u"x\ty"_s}, {u"温度"_s}};
    QTemporaryDir dir;
    const QString path = dir.filePath(u"out.xls"_s);
    // The target already holds a longer file, so the exact expected bytes also show that none of
    // the old tail survives.
    QVERIFY(WriteBytes(path, "an older file, longer than the new one ......................................"));
    QString error;
    QVERIFY(ListExport::WriteFile(path, list, u"T"_s, u"F"_s, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), &error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().toHex(),
             QByteArray::fromHex("efbbbf" "540d0a" "41090d0a" "78097909" "0d0a" "e6b8a9e5baa6090d0a"
                                 "46" "323032342d30312d30322030333a30343a3035").toHex());
    // The default name is the time as yyyyMMddhhmmss followed by the given extension.
    QCOMPARE(ListExport::DefaultFileName(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), u".xls"_s),
             u"20240102030405.xls"_s);
    // A folder that does not exist: the reason comes back.
    QVERIFY(!ListExport::WriteFile(dir.filePath(u"no/such/out.xls"_s), list, u"T"_s, u"F"_s, QDateTime(), &error));
    QVERIFY(!error.isEmpty());
}

void TestAnalysisDb::backupContents()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    TempDatabases dbs;
    AnalysisDb db;
    // Values on e4 and e9.
    auto row = [](const QDateTime& t, double a, double b) {
        // Starting from no values leaves every slot at 32767, and only e4 (index 3) and e9 (index
        // 8) are set.
        DataRecord r = Row(3, t, {});
        r.values[3] = a;
        r.values[8] = b;
        return r;
    };
    // The second and third rows share 08:06; the first of them has 32767 on e4 and 1234567 on e9.
    QVERIFY(open(dbs, db, {row(At(8, 5, 0), 5.2, 123.0), row(At(8, 6, 0), 32767, 1234567.0),
                           row(At(8, 6, 0), 0.25, 1.0)}));
    DataQueryModel model;
    CStationEqu station = WindStation(3);
    station.EleColumns = {u"e4"_s, u"e9"_s};   // the station's own columns name the backup's
    station.EleDots = {2, 0};
    model.SetStation(station);
    QCOMPARE(model.BeginQuery(db, u"dHistory"_s, At(8, 0, 0), At(9, 0, 0)), DataQueryModel::Start::Started);
    QCOMPARE(model.ListRowCount(), 3);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"list.db"_s);
    QString error;
    // Two rows of the same time: refused as such (the operator clears them
    // first), and no file is made.
    QCOMPARE(ListBackup::Write(path, model, station.EleColumns, &error), ListBackup::Result::DuplicateTimes);
    QVERIFY(!QFile::exists(path));
    // After clearing the repeated time the list backs up completely.
    model.ClearDuplicateTimes();
    QCOMPARE(ListBackup::Write(path, model, station.EleColumns, &error), ListBackup::Result::Done);
    DbConnection check;
    // MustExist opens the backup only if ListBackup actually made the file.
    QVERIFY(check.Open(DbConnectionSettings::SqliteFile(path), u"test-check", DbKind::None, DbConnection::MustExist));
    QSqlQuery q(check.Db());
    QVERIFY(q.exec(u"SELECT save_time, e4, e9, typeof(e4) FROM backup ORDER BY save_time"_s));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), u"2024-03-01 08:05:00"_s);
    QCOMPARE(q.value(1).toString(), u"5.2"_s);     // the cell 5.20(3)
    QCOMPARE(q.value(2).toString(), u"123"_s);     // the cell 123(ESE)
    QVERIFY(q.next());
    QVERIFY(q.value(1).isNull());                  // the cell "-"
    // typeof shows that the dash cell is stored as SQL NULL, not as text or as 32767.
    QCOMPARE(q.value(3).toString(), u"null"_s);
    // With no decimals configured, 1234567 comes back as 1.23457e+06, six significant digits, not
    // the exact number.
    QCOMPARE(q.value(2).toString(), u"1.23457e+06"_s);
    // Only two rows remain: the 0.25 row at 08:06 was the repeat that ClearDuplicateTimes removed.
    QVERIFY(!q.next());
}

void TestAnalysisDb::backupRefusesAnExistingFile()
{
    FixedList list;
    list.headings = {u"time"_s, u"v"_s};
    QTemporaryDir dir;
    const QString path = dir.filePath(u"old.db"_s);
    QVERIFY(WriteBytes(path, "keep me"));
    QString error;
    // An existing file is refused with FileExists and left byte for byte as it was.
    QCOMPARE(ListBackup::Write(path, list, {u"e1"_s}, &error), ListBackup::Result::FileExists);
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("keep me"));
    // Columns and no rows: the empty table.
    const QString fresh = dir.filePath(u"empty.db"_s);
    QCOMPARE(ListBackup::Write(fresh, list, {u"e1"_s}, &error), ListBackup::Result::Done);
    DbConnection check;
    QVERIFY(check.Open(DbConnectionSettings::SqliteFile(fresh), u"test-check", DbKind::None, DbConnection::MustExist));
    QCOMPARE(Count(check, u"SELECT COUNT(*) FROM backup"_s), 0);
}

void TestAnalysisDb::failedBackupLeavesNoFile()
{
    FixedList list;
    list.headings = {u"time"_s, u"v"_s};
    list.rows = {{u"2024-01-01 00:00:00"_s, u"1"_s}};
    QTemporaryDir dir;
    QString error;
    // A column name that is not one of the program's.
    const QString path = dir.filePath(u"bad.db"_s);
    // The result is Failed with a reason, and no partly written file remains at the path.
    QCOMPARE(ListBackup::Write(path, list, {u"e1 varchar(20)); DROP TABLE x; --"_s}, &error), ListBackup::Result::Failed);
    QVERIFY(!QFile::exists(path));
    QVERIFY(!error.isEmpty());
}

void TestAnalysisDb::yearFixtureIsPlausible()
{
    // A week of the year: values in their ranges, some rain, some missing pressure.
    const QDateTime start = YearFixture::YearStart().addDays(180);
    int rainy = 0;
    for (int i = 0; i < 7 * 1440; ++i) {
        const DataRecord r = YearFixture::Record(1, start.addSecs(i * 60));
        QVERIFY(r.values[0] > -30 && r.values[0] < 45);
        QVERIFY(r.values[1] >= 12 && r.values[1] <= 100);
        // Pressure may be 32767, the missing marker, instead of lying in its range; values[6] is
        // always missing.
        QVERIFY((r.values[2] > 980 && r.values[2] < 1040) || r.values[2] == 32767);
        QVERIFY(r.values[3] >= 0 && r.values[3] <= 0.5);
        QVERIFY(r.values[4] >= 0 && r.values[4] < 20);
        QVERIFY(r.values[5] >= 0 && r.values[5] < 360);
        QCOMPARE(r.values[6], 32767.0);
        rainy += r.values[3] > 0;
        // The same time gives the same record.
        if (i % 1000 == 0)
            QCOMPARE(YearFixture::Record(1, start.addSecs(i * 60)).values, r.values);
    }
    // Rain must fall in more than 30 minutes but in fewer than half of the 10080.
    QVERIFY(rainy > 30 && rainy < 7 * 1440 / 2);
}

CORVANE_TEST(TestAnalysisDb)
#include "tst_analysisdb.moc"
