/*
 * Tests, with Qt Test, how the program's database layer makes, upgrades and writes its tables on
 * SQLite files and on a PostgreSQL server. Most cases open a fresh database through openFresh,
 * store rows with DataTableWriter, and read them back through the small query helpers in the
 * anonymous namespace, comparing values, times, counts and schema details. The data-driven cases
 * take their engine from engines(), so each runs once per engine; the server-only cases go through
 * CORVANE_FRESH_POSTGRES or TempDatabases::HasPostgres. Other cases cover connection naming across
 * threads, the take-over of kept connections, program-folder setup, file modes, recovery after a
 * server session ends, and several sessions opening one fresh server database at once.
 */
#include "CategoryMessages.h"
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "TimeZone.h"

#include "core/common/MessageBoxButtons.h"
#include "core/common/ProgramConfig.h"
#include "core/shell/FolderSetup.h"
#include "core/storage/YearReader.h"
#include "core/storage/DataTableWriter.h"
#include "core/storage/DbConnection.h"
#include "core/storage/ProgramDatabases.h"
#include "core/storage/StartupDbTest.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>
#include <limits>

using namespace Qt::StringLiterals;

// The data database on both engines: its tables, their index, and the rows the
// writers store.
class TestDataDb : public QObject
{
    Q_OBJECT

private slots:
    // Each *_data slot that calls engines() gives its test one row per engine, so the test body
    // runs twice and reads the engine with QFETCH, either directly or through openFresh.
    void schemaCreatedOnceAndIdempotent_data() { engines(); }
    void schemaCreatedOnceAndIdempotent();
    void existingTableUntouched_data() { engines(); }
    void existingTableUntouched();
    void rowsReadBackExactly_data() { engines(); }
    void rowsReadBackExactly();
    void timesKeepTheirFieldsInAnyZone_data() { engines(); }
    void timesKeepTheirFieldsInAnyZone();
    void failedBatchStoresNothing_data() { engines(); }
    void failedBatchStoresNothing();
    void refusedKeyUndoesTheBatch_data() { engines(); }
    void refusedKeyUndoesTheBatch();
    void statusRows_data() { engines(); }
    void statusRows();
    void missingFileIsNotCreatedWhenItMustExist();
    void everyDatabaseGetsItsTables_data();
    void everyDatabaseGetsItsTables();
    void connectionsAreNamedPerThreadAndRemoved();
    void openOnTellsTheSameFileOrSession_data() { engines(); }
    void openOnTellsTheSameFileOrSession();
    void keptConnectionsAreTakenOverOnce();
    void newProgramFolderGetsEmptyDatabases();
    void missingDataDbReachesTheStartupTest();
    void filesAreTheOwnersOnly();
    void landedTablesMoveIntoStationTimeOrder();
    void serverWriteAfterTheSessionWasKilled();
    void landedServerIndexCarriesTheValues();
    void serverUnreachableAtTheRetry();
    void serverAwayIsToldOnce();
    void sessionsOpeningAFreshServerDatabaseTogether();

private:
    // Fills the "engine" column with one SQLite row and one PostgreSQL row.
    void engines();
    // Opens a fresh data database of the row's engine, or skips.
    bool openFresh(TempDatabases& dbs, DbConnection& conn, DbConnectionSettings* settingsOut = nullptr);
};

void TestDataDb::engines()
{
    QTest::addColumn<DbEngine>("engine");
    QTest::newRow("sqlite") << DbEngine::Sqlite;
    QTest::newRow("postgres") << DbEngine::Postgres;
}

// Must be called from a test whose _data slot ran engines(), because it fetches the "engine"
// column. It returns false with a warning, rather than failing, so that the caller's QVERIFY
// reports the failure at the test's own line.
bool TestDataDb::openFresh(TempDatabases& dbs, DbConnection& conn, DbConnectionSettings* settingsOut)
{
    QFETCH(DbEngine, engine);
    QString error;
    const DbConnectionSettings settings = dbs.Fresh(engine, &error);
    // For PostgreSQL, an empty database name in the returned settings means no server database
    // could be made, and the reason is in error. A SQLite file needs no such check.
    if (engine == DbEngine::Postgres && settings.database.isEmpty()) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    // The settings are copied out before the open, so a caller that opens a second connection gets
    // the same file or server database.
    if (settingsOut)
        *settingsOut = settings;
    // Opening with DbKind::Data is what creates the data tables; the remaining tests rely on
    // dCurrent, dHistory and dHzdzfz being present afterwards.
    if (!conn.Open(settings, u"test-data", DbKind::Data)) {
        qWarning("%s", qPrintable(conn.LastError()));
        return false;
    }
    return true;
}

namespace {

// Builds a data row whose values count up from first. For example, Record(2, t, 100.0) gives e1 =
// 100, e2 = 101, and so on up to the last value slot.
DataRecord Record(int idfac, const QDateTime& time, double first)
{
    DataRecord r;
    r.idfac = idfac;
    r.time = time;
    for (size_t i = 0; i < r.values.size(); ++i)
        r.values[i] = first + double(i);
    return r;
}

// Runs a one-value query and returns its first column as an integer. Any failure to prepare or
// run, and a result with no row, all give -1. A count compared against a non-negative expectation
// therefore fails instead of passing by accident.
qlonglong Scalar(DbConnection& conn, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q;
    if (!conn.Prepare(q, sql))
        return -1;
    // Values are bound by position, in the order of the ? marks in sql.
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(int(i), values[i]);
    if (!conn.Run(q) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// Each engine lists its indexes in its own catalog: pg_indexes on the server and sqlite_master in
// a file. A count of exactly 1 means an index with that name exists.
bool HasIndex(DbConnection& conn, const QString& name)
{
    const QString sql = conn.Engine() == DbEngine::Postgres
        ? u"SELECT count(*) FROM pg_indexes WHERE indexname = ?"_s
        : u"SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?"_s;
    return Scalar(conn, sql, {name}) == 1;
}

// A station's span is read in (idfac, time) order without visiting other rows: in a
// file the table itself is kept in that order, on the server an index carries the
// values.
bool IsInStationTimeOrder(DbConnection& conn, const QString& table)
{
    // On the server only the index is checked, and table is expected in lower case, because the
    // index name is built from it, for example ix_dhistory_idfac_time_values.
    if (conn.Engine() == DbEngine::Postgres)
        return HasIndex(conn, u"ix_"_s + table + u"_idfac_time_values"_s);
    // In a file the stored CREATE text must end in a WITHOUT ROWID table keyed on (idfac, "time",
    // idm), and a separate ix_<table>_idm index must exist. The name match ignores case, so
    // "dhistory" finds dHistory.
    return Scalar(conn, u"SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE "
                        "AND sql LIKE '%PRIMARY KEY (idfac, \"time\", idm)) WITHOUT ROWID'"_s,
                  {table})
        == 1
        && HasIndex(conn, u"ix_"_s + table + u"_idm"_s);
}

// Ends the server session of conn from the admin connection, as a server restart
// would, and waits until it is gone.
bool KillSession(DbConnection& admin, DbConnection& conn)
{
    // The backend pid is read on conn itself, since only that session knows its own pid. If conn
    // has already failed, this yields -1 and the termination below does not return 1.
    const qlonglong pid = Scalar(conn, u"SELECT pg_backend_pid()"_s);
    // The second argument makes pg_terminate_backend wait up to 5000 milliseconds for the session
    // to end. The boolean result is cast to an integer so that Scalar reads true as 1.
    return Scalar(admin, u"SELECT CAST(pg_terminate_backend(CAST(? AS integer), 5000) AS integer)"_s, {pid}) == 1;
}

} // namespace

void TestDataDb::schemaCreatedOnceAndIdempotent()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    TempDatabases dbs;
    DbConnection conn;
    DbConnectionSettings settings;
    QVERIFY(openFresh(dbs, conn, &settings));
    // Table names are compared without regard to case, because the catalogs can report them in a
    // different case from the one the code writes.
    for (const char* table : {"dcurrent", "dhistory", "dhzdzfz"}) {
        bool found = false;
        for (const QString& t : conn.Db().tables())
            found = found || t.compare(QLatin1StringView(table), Qt::CaseInsensitive) == 0;
        QVERIFY2(found, table);
    }
    for (const char* table : {"dcurrent", "dhistory", "dhzdzfz"})
        QVERIFY2(IsInStationTimeOrder(conn, QLatin1StringView(table)), table);

    // Unset values take the "no value" default.
    QVERIFY(conn.Exec(u"INSERT INTO dHistory (idm, idfac, \"time\") VALUES (?, ?, ?)"_s,
                      {1, 4, conn.TimeValue(QDateTime(QDate(2024, 1, 1), QTime(0, 0)))}));
    // e16 was not given in the INSERT, so it takes the column default. Reading 32767 shows the "no
    // value" mark is the default on both engines.
    QCOMPARE(Scalar(conn, u"SELECT CAST(e16 AS INTEGER) FROM dHistory WHERE idfac = ?"_s, {4}), 32767);

    // Opening again finds everything in place and adds nothing.
    DbConnection again;
    // A second connection with a different role name runs the schema step again on the same
    // database. The single row that is still there and the unchanged order check show that step
    // drops and rebuilds nothing.
    QVERIFY2(again.Open(settings, u"test-data-2", DbKind::Data), qPrintable(again.LastError()));
    QCOMPARE(Scalar(again, u"SELECT count(*) FROM dHistory"_s), 1);
    QVERIFY(IsInStationTimeOrder(again, u"dhistory"_s));
}

void TestDataDb::existingTableUntouched()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    TempDatabases dbs;
    QFETCH(DbEngine, engine);
    QString error;
    const DbConnectionSettings settings = dbs.Fresh(engine, &error);
    // SQLite needs no created database; for PostgreSQL an empty name carries the reason in error.
    QVERIFY2(engine == DbEngine::Sqlite || !settings.database.isEmpty(), qPrintable(error));
    {
        // A dCurrent of another shape, with a row, made before the program sees it.
        DbConnection raw;
        // DbKind::None opens the database without making any program tables, so dCurrent here has
        // only the two columns given.
        QVERIFY(raw.Open(settings, u"test-raw", DbKind::None));
        QVERIFY(raw.Exec(u"CREATE TABLE dCurrent (idfac INTEGER, e1 DOUBLE PRECISION)"_s));
        QVERIFY(raw.Exec(u"INSERT INTO dCurrent (idfac, e1) VALUES (?, ?)"_s, {9, 1.5}));
    }
    DbConnection conn;
    QVERIFY2(conn.Open(settings, u"test-data", DbKind::Data), qPrintable(conn.LastError()));
    // The foreign dCurrent keeps its shape and its row: the data schema adds only the tables that
    // are missing.
    QCOMPARE(Scalar(conn, u"SELECT count(*) FROM dCurrent WHERE idfac = 9 AND e1 = 1.5"_s), 1);
    QCOMPARE(Scalar(conn, u"SELECT count(*) FROM dHistory"_s), 0);   // the missing one was made
}

void TestDataDb::rowsReadBackExactly()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    TempDatabases dbs;
    DbConnection conn;
    QVERIFY(openFresh(dbs, conn));
    const QDateTime t0(QDate(2024, 2, 29), QTime(23, 59, 58));
    // Record(2, t0, 0.0) starts every value at its index; the lines below then overwrite e1 to e4
    // and e16 with edge cases.
    DataRecord a = Record(2, t0, 0.0);
    a.values[0] = 13.9;      // stored as a float it would read 13.899999…
    a.values[1] = -0.3;
    a.values[2] = 32767;     // no value
    // A NaN is written as the no-value mark, so e4 reads back 32767, just as e3 does.
    a.values[3] = std::numeric_limits<double>::quiet_NaN();   // no reading either
    a.values[15] = 1013.25;
    // 2024 is a leap year, so two seconds after 23:59:58 on 29 February is midnight on 1 March.
    // This checks that the stored date text rolls over the month correctly.
    const DataRecord b = Record(2, t0.addSecs(2), 100.0);   // 2024-03-01 00:00:00

    DataTableWriter writer(conn);
    // History takes both rows and Current takes only b. The count of 1 in dCurrent below shows
    // that each table receives only the batch sent to it.
    QVERIFY2(writer.Insert(DataTableWriter::Table::History, {a, b}), qPrintable(writer.LastError()));
    QVERIFY2(writer.Insert(DataTableWriter::Table::Current, {b}), qPrintable(writer.LastError()));

    QSqlQuery q;
    QVERIFY(conn.Prepare(q, u"SELECT idfac, \"time\", e1, e2, e3, e4, e16 FROM dHistory "
                            "WHERE idfac = ? ORDER BY \"time\""_s));
    q.bindValue(0, 2);
    QVERIFY(conn.Run(q));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2);
    // DbTimeText turns the engine's time value into one text form, so the same expectation holds
    // whether the column is text in a file or a timestamp on the server.
    QCOMPARE(DbTimeText(q.value(1)), u"2024-02-29 23:59:58"_s);
    QCOMPARE(q.value(2).toDouble(), 13.9);
    QCOMPARE(q.value(3).toDouble(), -0.3);
    // The no-value mark comes back as a plain number; nothing turns it into NULL on reading.
    QCOMPARE(q.value(4).toDouble(), 32767.0);
    QCOMPARE(q.value(5).toDouble(), 32767.0);
    QCOMPARE(q.value(6).toDouble(), 1013.25);
    QVERIFY(q.next());
    QCOMPARE(DbTimeText(q.value(1)), u"2024-03-01 00:00:00"_s);
    QCOMPARE(q.value(2).toDouble(), 100.0);
    QVERIFY(!q.next());
    QCOMPARE(Scalar(conn, u"SELECT count(*) FROM dCurrent WHERE idfac = 2"_s), 1);

    // A time bound the same way finds its rows on either engine.
    QCOMPARE(Scalar(conn, u"SELECT count(*) FROM dHistory WHERE \"time\" >= ?"_s,
                    {conn.TimeValue(QDateTime(QDate(2024, 3, 1), QTime(0, 0)))}),
             1);

    // A batch larger than one statement carries.
    QList<DataRecord> many;
    // 2500 rows, one minute apart, starting at t0. They are more than a single statement carries,
    // so the writer has to split them and still store every row.
    for (int i = 0; i < 2500; ++i)
        many.append(Record(3, t0.addSecs(60 * i), i * 0.1));
    QVERIFY2(writer.Insert(DataTableWriter::Table::History, many), qPrintable(writer.LastError()));
    QCOMPARE(Scalar(conn, u"SELECT count(*) FROM dHistory WHERE idfac = 3"_s), 2500);
    // The last row, i = 2499, has e1 = 2499 * 0.1. Matching it against 249.9 shows the values are
    // stored as doubles.
    QCOMPARE(Scalar(conn, u"SELECT count(*) FROM dHistory WHERE idfac = 3 AND e1 = ?"_s, {249.9}), 1);
}

void TestDataDb::timesKeepTheirFieldsInAnyZone()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    // Record times are the stations' clocks; no zone of the host may move them.
    ScopedTimeZone newYork("America/New_York");

    TempDatabases dbs;
    DbConnection conn;
    QVERIFY(openFresh(dbs, conn));
    DataTableWriter writer(conn);
    const QDateTime summer(QDate(2023, 7, 1), QTime(8, 0, 5));
    QVERIFY(writer.Insert(DataTableWriter::Table::History, {Record(1, summer, 1.0)}));
    // The second row goes in through a plain INSERT with conn.TimeValue rather than through the
    // writer. Both paths have to keep the same clock fields.
    QVERIFY(conn.Exec(u"INSERT INTO dCurrent (idm, idfac, \"time\") VALUES (?, ?, ?)"_s,
                      {1, 5, conn.TimeValue(summer)}));

    QSqlQuery q;
    QVERIFY(conn.Prepare(q, u"SELECT \"time\" FROM dHistory UNION ALL SELECT \"time\" FROM dCurrent"_s));
    QVERIFY(conn.Run(q));
    int rows = 0;
    while (q.next()) {
        QCOMPARE(DbTimeText(q.value(0)), u"2023-07-01 08:00:05"_s);
        ++rows;
    }
    // Exactly two rows must have been read, so the loop did compare both times.
    QCOMPARE(rows, 2);
}

void TestDataDb::failedBatchStoresNothing()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    TempDatabases dbs;
    DbConnection conn;
    QVERIFY(openFresh(dbs, conn));
    // The database refuses the third row of the batch.
    if (conn.Engine() == DbEngine::Postgres)
        QVERIFY(conn.Exec(u"ALTER TABLE dHistory ADD CONSTRAINT below_limit CHECK (e1 < 1000)"_s));
    else
        QVERIFY(conn.Exec(u"CREATE TRIGGER below_limit BEFORE INSERT ON dHistory WHEN NEW.e1 >= 1000 "
                          "BEGIN SELECT RAISE(ABORT, 'e1 out of limit'); END"_s));
    const QDateTime t0(QDate(2024, 5, 1), QTime(0, 0));
    DataTableWriter writer(conn);
    // The third record has e1 = 5000. Since the count afterwards is 0, the first two rows, which
    // are valid, were undone along with it.
    QVERIFY(!writer.Insert(DataTableWriter::Table::History,
                           {Record(1, t0, 1), Record(1, t0.addSecs(60), 2), Record(1, t0.addSecs(120), 5000)}));
    QVERIFY(!writer.LastError().isEmpty());
    QCOMPARE(Scalar(conn, u"SELECT count(*) FROM dHistory"_s), 0);
    // The connection goes on working after the failure.
    QVERIFY2(writer.Insert(DataTableWriter::Table::History, {Record(1, t0, 1)}), qPrintable(writer.LastError()));
    QCOMPARE(Scalar(conn, u"SELECT count(*) FROM dHistory"_s), 1);

    // A long batch goes to the file many rows a statement: a row refused within
    // one of them undoes the whole batch all the same, and every row of the
    // repaired batch arrives once.
    QList<DataRecord> many;
    for (int i = 0; i < 40; ++i)
        many << Record(2, t0.addSecs(60 * i), i == 20 ? 5000 : i);
    QVERIFY(!writer.Insert(DataTableWriter::Table::History, many));
    QCOMPARE(Scalar(conn, u"SELECT count(*) FROM dHistory WHERE idfac = 2"_s), 0);
    // After the repair the e1 values are 0 to 39, whose sum is 39 * 40 / 2 = 780. The 40 distinct
    // times and a sum of exactly 780 rule out leftover rows from the refused attempt.
    many[20] = Record(2, t0.addSecs(60 * 20), 20);
    QVERIFY2(writer.Insert(DataTableWriter::Table::History, many), qPrintable(writer.LastError()));
    QCOMPARE(Scalar(conn, u"SELECT count(DISTINCT \"time\") FROM dHistory WHERE idfac = 2"_s), 40);
    QCOMPARE(Scalar(conn, u"SELECT sum(e1) FROM dHistory WHERE idfac = 2"_s), 780);
}

// A row the table's own key refuses, far into a long batch, undoes the rows of
// its statement and of the statements before it; the writer then stores the
// next batch in a transaction of its own.
void TestDataDb::refusedKeyUndoesTheBatch()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    TempDatabases dbs;
    DbConnection conn;
    QVERIFY(openFresh(dbs, conn));
    // The extra unique index allows only one row per station and time, so a repeated time is
    // refused by the table itself rather than by a check.
    QVERIFY(conn.Exec(u"CREATE UNIQUE INDEX one_row_a_minute ON dHistory (idfac, \"time\")"_s));
    const QDateTime t0(QDate(2024, 5, 1), QTime(0, 0));
    QList<DataRecord> batch;
    for (int i = 0; i < 40; ++i)
        batch << Record(3, t0.addSecs(60 * (i == 37 ? 3 : i)), i);
    DataTableWriter writer(conn);
    QVERIFY(!writer.Insert(DataTableWriter::Table::History, batch));
    QVERIFY(!writer.LastError().isEmpty());
    // A count of 0 shows that rows from statements already run in the same batch were undone as
    // well.
    QCOMPARE(Scalar(conn, u"SELECT count(*) FROM dHistory"_s), 0);

    batch[37] = Record(3, t0.addSecs(60 * 37), 37);
    QVERIFY2(writer.Insert(DataTableWriter::Table::History, batch), qPrintable(writer.LastError()));
    // A separate batch for station 4 stored right after the repaired one shows each Insert call
    // gets its own transaction.
    QVERIFY2(writer.Insert(DataTableWriter::Table::History, {Record(4, t0, 1)}), qPrintable(writer.LastError()));
    QCOMPARE(Scalar(conn, u"SELECT count(*) FROM dHistory WHERE idfac = 3"_s), 40);
    // As in failedBatchStoresNothing, e1 runs from 0 to 39, so the sum is 780.
    QCOMPARE(Scalar(conn, u"SELECT sum(e1) FROM dHistory WHERE idfac = 3"_s), 780);
    QCOMPARE(Scalar(conn, u"SELECT count(*) FROM dHistory WHERE idfac = 4"_s), 1);
}

void TestDataDb::statusRows()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    TempDatabases dbs;
    DbConnection conn;
    QVERIFY(openFresh(dbs, conn));
    StatusRecord s;
    s.idfac = 7;
    s.time = QDateTime(QDate(2024, 6, 1), QTime(12, 30));
    // The eight status values go to e1 to e8 in order, so e1 = 0, e4 = 1, e5 = 1 and e8 = 0, which
    // the reads below check.
    s.status = {0, 0, 0, 1, 1, 0, 0, 0};
    DataTableWriter writer(conn);
    // The same record is sent twice, and exactly two rows come back. Status rows therefore have no
    // unique key on station and time.
    QVERIFY2(writer.InsertStatus({s, s}), qPrintable(writer.LastError()));
    QSqlQuery q;
    QVERIFY(conn.Prepare(q, u"SELECT \"time\", e1, e4, e5, e8 FROM dHzdzfz WHERE idfac = 7"_s));
    QVERIFY(conn.Run(q));
    QVERIFY(q.next());
    QCOMPARE(DbTimeText(q.value(0)), u"2024-06-01 12:30:00"_s);
    QCOMPARE(q.value(1).toInt(), 0);
    QCOMPARE(q.value(2).toInt(), 1);
    QCOMPARE(q.value(3).toInt(), 1);
    QCOMPARE(q.value(4).toInt(), 0);
    QVERIFY(q.next());
    QVERIFY(!q.next());
}

void TestDataDb::missingFileIsNotCreatedWhenItMustExist()
{
    TempDatabases dbs;
    const DbConnectionSettings settings = dbs.SqliteFile(u"absent.db"_s);
    DbConnection conn;
    // With MustExist, opening a missing file fails instead of creating it.
    QVERIFY(!conn.Open(settings, u"test", DbKind::None, DbConnection::MustExist));
    // The error text names the path it failed on, and no empty file is left behind.
    QVERIFY(conn.LastError().contains(settings.path));
    QVERIFY(!QFile::exists(settings.path));
}

void TestDataDb::everyDatabaseGetsItsTables_data()
{
    // The columns other parts of the program read and write, as they name them.
    QTest::addColumn<DbKind>("kind");
    // Each probe is the text after SELECT: a column list and its table. If any column or the table
    // is missing, the SELECT fails.
    QTest::addColumn<QStringList>("probes");
    QString values;
    for (int i = 1; i <= 16; ++i)
        values += u", e"_s + QString::number(i);
    // The data tables have idm, idfac and "time", followed by e1 to e16.
    const QString data = u"idm, idfac, \"time\""_s + values;
    const QString equ = u"idm, FacIndex, FacName, FacAddress, FacType, FacComm, CommPort, CommSet, NetRIP, "
                        "NetRPort, NetLPort, TimeOut, ReLoad, IntValC, IntValH, Expand, Wele, WeleT, Remark, "
                        "ResCmd, ord, ResWarn FROM equ"_s;
    QString hours;
    // The month report has one column for each hour, h0 to h23, between its text columns and its
    // totals.
    for (int h = 0; h < 24; ++h)
        hours += u", h"_s + QString::number(h);
    QTest::newRow("station") << DbKind::Station
                             << QStringList{equ, u"idm, FacIndex, UserEle, ParentEle, UserDefName, AdjustValue, ord, tmp FROM elepro"_s};
    QTest::newRow("user") << DbKind::User
                          << QStringList{u"UserName, UserPwd, UserPerm, CheckPwd, CheckAuto, CreateTime FROM LogUser"_s};
    // The intake's marks of what it stored go with the data tables.
    const QString marks = u"writer, seq FROM dIntakeMark"_s;
    const QString status = u"idm, idfac, \"time\", e1, e2, e3, e4, e5, e6, e7, e8 FROM dHzdzfz"_s;
    // The data kind has four tables: dCurrent, dHistory, the status table dHzdzfz and dIntakeMark.
    // The web data kind swaps the status table for equ.
    QTest::newRow("data") << DbKind::Data
                          << QStringList{data + u" FROM dCurrent"_s, data + u" FROM dHistory"_s, status, marks};
    QTest::newRow("web data") << DbKind::WebData
                              << QStringList{equ, data + u" FROM dCurrent"_s, data + u" FROM dHistory"_s, marks};
    QTest::newRow("web elements") << DbKind::WebElement
                                  << QStringList{u"fac, \"index\", parent, name, info, ord, tmp FROM elepro"_s};
    QTest::newRow("water additions") << DbKind::WaterAdditions
                                     << QStringList{u"FacIndex, AddTime, AddVal, Tongdao FROM addw"_s};
    QTest::newRow("month report") << DbKind::MonthReport
                                  << QStringList{u"id_num, riqi, ele_name, yy_text"_s + hours
                                                 + u", tjsum24, tjavg24, tjsum4, tjavg4, tjmax, tjmin FROM pmonth"_s};
}

void TestDataDb::everyDatabaseGetsItsTables()
{
    QFETCH(DbKind, kind);
    QFETCH(QStringList, probes);
    TempDatabases dbs;
    DbConnection conn;
    // Every kind is checked on a SQLite file only; this test has no server rows.
    QVERIFY2(conn.Open(dbs.SqliteFile(), u"test", kind), qPrintable(conn.LastError()));
    for (const QString& probe : probes)
        QVERIFY2(conn.Exec(u"SELECT "_s + probe), qPrintable(probe + u": "_s + conn.LastError()));
    // There is one probe per table of the kind, so the size check fails if DbSchema gains a table
    // that no probe covers.
    QCOMPARE(DbSchema::Tables(kind).size(), probes.size());
}

void TestDataDb::connectionsAreNamedPerThreadAndRemoved()
{
    // Any warning at all fails the test, so opening, writing and removing the connections must
    // stay silent.
    QTest::failOnWarning(QRegularExpression(u"."_s));
    TempDatabases dbs;
    const DbConnectionSettings file = dbs.SqliteFile();
    QString firstName;
    {
        DbConnection a;
        DbConnection b;
        QVERIFY(a.Open(file, u"role", DbKind::Data));
        // Two connections with the same role on one thread still need distinct names, since Qt
        // keys its connections by name. Both names start with the role and a slash.
        QVERIFY(b.Open(file, u"role", DbKind::Data));
        QVERIFY(a.Name().startsWith(u"role/"_s));
        QVERIFY(a.Name() != b.Name());
        firstName = a.Name();
        QVERIFY(QSqlDatabase::contains(firstName));
        DataTableWriter writer(a);
        QVERIFY(writer.Insert(DataTableWriter::Table::Current, {Record(1, QDateTime(QDate(2024, 1, 1), QTime(1, 2, 3)), 1)}));
    }
    // Once a and b go out of scope, their named connections are gone from Qt's list as well.
    QVERIFY(!QSqlDatabase::contains(firstName));

    // A worker thread opens its own connection under its own name.
    QString workerName;
    bool workerStored = false;
    // The lambda captures by reference, which is sound only because the thread is waited for
    // before workerName and workerStored are read.
    QThread* worker = QThread::create([&] {
        DbConnection conn;
        if (!conn.Open(file, u"role", DbKind::Data))
            return;
        workerName = conn.Name();
        DataTableWriter writer(conn);
        workerStored = writer.Insert(DataTableWriter::Table::Current,
                                     {Record(2, QDateTime(QDate(2024, 1, 1), QTime(1, 2, 3)), 1)});
    });
    worker->start();
    // Twenty seconds is the limit. If it passes, QVERIFY returns while the thread is still
    // running.
    QVERIFY(worker->wait(20000));
    delete worker;
    QVERIFY(workerStored);
    QVERIFY(workerName != firstName);
    QVERIFY(!QSqlDatabase::contains(workerName));
    // The part after the slash differs between the two threads even though both used the role
    // "role", so a name is never shared across threads.
    QCOMPARE(QStringView(workerName).split(u'/').at(1) == QStringView(firstName).split(u'/').at(1), false);
    DbConnection check;
    QVERIFY(check.Open(file, u"check", DbKind::Data));
    // Both stations' rows, one written from each thread, are in the shared file.
    QCOMPARE(Scalar(check, u"SELECT count(*) FROM dCurrent"_s), 2);
}

void TestDataDb::openOnTellsTheSameFileOrSession()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    TempDatabases dbs;
    DbConnection conn;
    DbConnectionSettings settings;
    QVERIFY(openFresh(dbs, conn, &settings));
    // IsOpenOn compares this connection's open target with the given settings without opening
    // anything.
    QVERIFY(conn.IsOpenOn(settings));
    if (settings.engine == DbEngine::Postgres) {
        DbConnectionSettings other = settings;
        // On the server a different user or a different database name means a different session,
        // and SQLite settings never match a server connection.
        other.user += u"x"_s;
        QVERIFY(!conn.IsOpenOn(other));
        other = settings;
        other.database += u"x"_s;
        QVERIFY(!conn.IsOpenOn(other));
        QVERIFY(!conn.IsOpenOn(dbs.SqliteFile()));
        conn.Close();
        QVERIFY(!conn.IsOpenOn(settings));
        return;
    }
    // The same file under another spelling of its path is the same file.
    const QFileInfo file(settings.path);
    // The path is rebuilt with "/./" in the middle, which names the same file. The comparison
    // therefore resolves paths instead of comparing their text.
    QVERIFY(conn.IsOpenOn(DbConnectionSettings::SqliteFile(file.path() + u"/./"_s + file.fileName())));
    QVERIFY(!conn.IsOpenOn(dbs.SqliteFile(u"other.db"_s)));

    // A file put in its place (as a restore may do) is another file.
    DbConnection other;
    QVERIFY(other.Open(dbs.SqliteFile(u"other.db"_s), u"other", DbKind::Data));
    other.Close();
    QVERIFY(QFile::remove(settings.path));
    // other.db is renamed to the open file's path. Since the same path now holds a different file,
    // the comparison cannot rest on the path alone.
    QVERIFY(QFile::rename(dbs.SqliteFile(u"other.db"_s).path, settings.path));
    QVERIFY(!conn.IsOpenOn(settings));
    QVERIFY(QFile::remove(settings.path));
    // With nothing at the path, the connection is open on no file of that name.
    QVERIFY(!conn.IsOpenOn(settings));
}

void TestDataDb::keptConnectionsAreTakenOverOnce()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    QString errors;
    // The final true asks PrepareProgramFolder to keep its connections open, and they show up in
    // Qt's list under the "program-databases/" prefix.
    QVERIFY2(PrepareProgramFolder(app.folder(), &errors, true), qPrintable(errors));
    // A connection keeps its name when another object takes it over.
    const auto kept = [] {
        QStringList names;
        for (const QString& name : QSqlDatabase::connectionNames()) {
            if (name.startsWith(u"program-databases/"_s))
                names << name;
        }
        names.sort();
        return names;
    };
    const QStringList before = kept();
    // At least three database files of the folder must have kept a connection.
    QVERIFY(before.size() >= 3);
    const DbConnectionSettings ele = DbConnectionSettings::SqliteFile(app.filePath(u"Data/Access/ele.db"_s));
    const DbConnectionSettings webEle = DbConnectionSettings::SqliteFile(app.filePath(u"Web/data/ele.db"_s));

    // Another thread opens its own.
    QString workerName;
    QThread* worker = QThread::create([&] {
        DbConnection conn;
        // A kept connection belongs to the thread that made it, so the worker opens a new one
        // under its own role.
        if (conn.Open(ele, u"worker", DbKind::Station))
            workerName = conn.Name();
    });
    worker->start();
    QVERIFY(worker->wait(20000));
    delete worker;
    QVERIFY(workerName.startsWith(u"worker/"_s));

    // The first open of a file on this thread takes the kept one, the second opens anew.
    DbConnection first;
    DbConnection second;
    QVERIFY(first.Open(ele, u"first", DbKind::Station));
    QVERIFY(second.Open(ele, u"second", DbKind::Station));
    // The first open of ele.db on this thread takes over the kept connection and keeps its name.
    // The second open of the same file gets a new "second/" name.
    QVERIFY(before.contains(first.Name()));
    QVERIFY(second.Name().startsWith(u"second/"_s));
    // The generation is recorded here so that, after the release below, it can be shown the taken
    // connection was not reopened.
    const quint64 generation = first.Generation();

    // Taken over for another kind of tables, it gets that kind's tables.
    DbConnection other;
    // webEle.db was kept for another kind of tables. Opening it as a Station database adds the equ
    // table, which the SELECT then finds.
    QVERIFY(other.Open(webEle, u"other", DbKind::Station));
    QVERIFY(before.contains(other.Name()));
    QVERIFY(other.Name() != first.Name());
    QVERIFY(other.Exec(u"SELECT count(*) FROM equ"_s));

    // Release closes the rest; what was taken stays open and in use.
    ReleaseProgramDatabases();
    QStringList taken{first.Name(), other.Name()};
    taken.sort();
    QCOMPARE(kept(), taken);
    QVERIFY(first.IsOpen());
    QCOMPARE(first.Generation(), generation);
    QVERIFY(first.Exec(u"INSERT INTO equ (FacIndex, FacName) VALUES (?, ?)"_s, {1, u"A"_s}));
    // A row written through first is seen through second, because both are open on the same file.
    QCOMPARE(Scalar(second, u"SELECT count(*) FROM equ"_s), 1);
    const QString firstName = first.Name();
    first.Close();
    // Closing a taken connection removes its kept name from Qt's list too.
    QVERIFY(!QSqlDatabase::contains(firstName));
}

void TestDataDb::newProgramFolderGetsEmptyDatabases()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    QString errors;
    QVERIFY2(ProgramDatabases::Init(app.folder(), &errors), qPrintable(errors));
    // Init sets up seven database files, and each must exist after the first start.
    QCOMPARE(ProgramDatabases::Files().size(), 7);
    for (const QString& file : ProgramDatabases::Files())
        QVERIFY2(QFile::exists(app.filePath(file)), qPrintable(file));

    // A second start keeps what the databases hold.
    {
        DbConnection conn;
        QVERIFY(
            conn.Open(DbConnectionSettings::SqliteFile(app.filePath(u"Data/Access/dat.db")), u"test", DbKind::Data));
        DataTableWriter writer(conn);
        QVERIFY(writer.Insert(DataTableWriter::Table::Current, {Record(1, QDateTime(QDate(2024, 1, 1), QTime(0, 0)), 1)}));
    }
    // The second Init runs on a folder that already holds data; the row count below shows dat.db
    // was not replaced.
    QVERIFY(ProgramDatabases::Init(app.folder()));
    DbConnection conn;
    QVERIFY(conn.Open(DbConnectionSettings::SqliteFile(app.filePath(u"Data/Access/dat.db")), u"test", DbKind::None));
    QCOMPARE(Scalar(conn, u"SELECT count(*) FROM dCurrent"_s), 1);

    // And the start-up test of the default configuration passes.
    RecordingMessageBox boxes;
    // RecordingMessageBox records the boxes the start-up test would show. Passing with none shown
    // is the expected result for the default configuration.
    QVERIFY(TestDataDbConnection(app.folder(), app.log()));
    QCOMPARE(boxes.count(), 0);
}

void TestDataDb::missingDataDbReachesTheStartupTest()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    // A folder without its configuration has never been used: it gets every database.
    QVERIFY(QFile::remove(app.folder().ConfigIni()));
    QString errors;
    QVERIFY2(PrepareProgramFolder(app.folder(), &errors), qPrintable(errors));
    const QString dat = app.filePath(u"Data/Access/dat.db");
    QVERIFY(QFile::exists(dat));

    // Gone after the first start: the next start leaves it missing ...
    QVERIFY(QFile::remove(dat));
    QVERIFY(QFile::remove(app.filePath(u"Tools/zfl/zfl.db")));
    // The configuration now exists, so this start makes zfl.db again but does not make dat.db.
    QVERIFY2(PrepareProgramFolder(app.folder(), &errors), qPrintable(errors));
    QVERIFY(!QFile::exists(dat));
    QVERIFY(QFile::exists(app.filePath(u"Tools/zfl/zfl.db"))); // the other databases come back empty

    // ... so that the start-up test warns and switches to the local file.
    RecordingMessageBox boxes;
    // The start-up test fails and shows one box naming the missing dat.db. The configuration's
    // DbMenuID is then 32805.
    QVERIFY(!TestDataDbConnection(app.folder(), app.log()));
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.last().text.contains(dat), qPrintable(boxes.last().text));
    QCOMPARE(ProgramConfig(app.folder()).DbMenuID(), 32805);
}

void TestDataDb::filesAreTheOwnersOnly()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    QVERIFY(QFile::remove(app.folder().ConfigIni()));
    QString errors;
    QVERIFY2(PrepareProgramFolder(app.folder(), &errors), qPrintable(errors));

    const auto mode = [](const QString& path) {
        // Only the nine read, write and execute bits for owner, group and others are kept. Qt's
        // separate user bits are masked out so they cannot skew the comparison.
        return QFileInfo(path).permissions()
            & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
               | QFile::ExeOther | QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    // Files may be readable and writable by the owner only, and folders may also be entered by the
    // owner only.
    const auto file = QFile::ReadOwner | QFile::WriteOwner;
    const auto folder = file | QFile::ExeOwner;
    QCOMPARE(mode(app.folder().ConfigIni()), file);
    for (const QString& db : ProgramDatabases::Files())
        QCOMPARE(mode(app.filePath(db)), file);
    for (const QString& dir : {u"Lang"_s, u"Data"_s, u"Data/Access"_s, u"Data/Log"_s, u"Web/data"_s})
        QCOMPARE(mode(app.filePath(dir)), folder);

    // The write-ahead log takes the mode of its database, and the writes are durable.
    DbConnection conn;
    QVERIFY(conn.Open(DbConnectionSettings::SqliteFile(app.filePath(u"Data/Access/dat.db")), u"test", DbKind::Data));
    DataTableWriter writer(conn);
    // The insert creates the write-ahead log beside dat.db, which the mode check below needs.
    QVERIFY(writer.Insert(DataTableWriter::Table::History, {Record(1, QDateTime(QDate(2024, 1, 1), QTime(0, 0)), 1)}));
    QCOMPARE(mode(app.filePath(u"Data/Access/dat.db-wal")), file);
    QCOMPARE(Scalar(conn, u"PRAGMA synchronous"_s), 2);   // FULL
    // The page size is read back to show the file was made with 16384-byte pages.
    QCOMPARE(Scalar(conn, u"PRAGMA page_size"_s), 16384);
}

void TestDataDb::landedTablesMoveIntoStationTimeOrder()
{
    TempDatabases dbs;
    const DbConnectionSettings settings = dbs.SqliteFile();
    QString values;
    for (int i = 1; i <= 16; ++i)
        values += u", e"_s + QString::number(i) + u" REAL DEFAULT 32767"_s;
    {
        // The tables as the first releases made them: rows in arrival order.
        DbConnection raw;
        QVERIFY(raw.Open(settings, u"test-raw", DbKind::None));
        for (const QString& table : {u"dCurrent"_s, u"dHistory"_s}) {
            // The old form uses idm as an INTEGER PRIMARY KEY and has a plain (idfac, time) index,
            // so rows sit in arrival order.
            QVERIFY(raw.Exec(u"CREATE TABLE "_s + table + u" (idm INTEGER PRIMARY KEY, idfac INTEGER, \"time\" TEXT"_s
                             + values + u')'));
            QVERIFY(raw.Exec(u"CREATE INDEX ix_"_s + table.toLower() + u"_idfac_time ON "_s + table
                             + u" (idfac, \"time\")"_s));
        }
        // The old status table has no idm column at all.
        QVERIFY(raw.Exec(u"CREATE TABLE dHzdzfz (idfac INTEGER, \"time\" TEXT, e1 INTEGER, e2 INTEGER, e3 INTEGER, "
                         "e4 INTEGER, e5 INTEGER, e6 INTEGER, e7 INTEGER, e8 INTEGER)"_s));
        // Rows are inserted minute by minute with station 2 before station 1, so arrival order
        // differs from station-time order. In dHistory e1 = station * 100 + minute; for example,
        // station 2 at minute 1 gives 201.
        for (int minute = 0; minute < 3; ++minute) {
            for (int station : {2, 1}) {
                const QString time = u"2024-03-01 00:0"_s + QString::number(minute) + u":00"_s;
                QVERIFY(raw.Exec(u"INSERT INTO dHistory (idfac, \"time\", e1) VALUES (?, ?, ?)"_s,
                                 {station, time, station * 100 + minute}));
                QVERIFY(raw.Exec(u"INSERT INTO dHzdzfz (idfac, \"time\", e1) VALUES (?, ?, ?)"_s,
                                 {station, time, minute}));
            }
        }
        // A row without a time cannot be keyed: its table stays as it is.
        QVERIFY(raw.Exec(u"INSERT INTO dCurrent (idfac, e1) VALUES (?, ?)"_s, {1, 7.5}));
    }
    DbConnection conn;
    QVERIFY2(conn.Open(settings, u"test-data", DbKind::Data), qPrintable(conn.LastError()));
    // Opening as Data converts dHistory and dHzdzfz but leaves dCurrent as it was.
    QVERIFY(IsInStationTimeOrder(conn, u"dhistory"_s));
    QVERIFY(IsInStationTimeOrder(conn, u"dhzdzfz"_s));
    QVERIFY(!IsInStationTimeOrder(conn, u"dcurrent"_s));
    QCOMPARE(Scalar(conn, u"SELECT count(*) FROM dHistory"_s), 6);
    // Every row keeps its row id and values; dHzdzfz takes its old row numbers.
    const auto rows = [&conn](const QString& table) {
        QSqlQuery q;
        QStringList out;
        if (conn.Prepare(q, u"SELECT idm, idfac, CAST(e1 AS INTEGER) FROM "_s + table + u" ORDER BY idm"_s)
            && conn.Run(q)) {
            while (q.next())
                out << q.value(0).toString() + u':' + q.value(1).toString() + u':' + q.value(2).toString();
        }
        return out.join(u' ');
    };
    // Ordered by idm, rows keep their arrival order: idm 1 is station 2 at minute 0 with e1 = 200,
    // idm 2 is station 1 with 100, and so on.
    QCOMPARE(rows(u"dHistory"_s), u"1:2:200 2:1:100 3:2:201 4:1:101 5:2:202 6:1:102"_s);
    // dHzdzfz had no idm, so after conversion each row gets its former row number: the same six
    // numbers in arrival order, with e1 being the minute.
    QCOMPARE(rows(u"dHzdzfz"_s), u"1:2:0 2:1:0 3:2:1 4:1:1 5:2:2 6:1:2"_s);

    // Both forms go on taking rows, with the next row ids.
    DataTableWriter writer(conn);
    const QDateTime t(QDate(2024, 3, 1), QTime(0, 3));
    QVERIFY2(writer.Insert(DataTableWriter::Table::History, {Record(1, t, 103)}), qPrintable(writer.LastError()));
    QVERIFY2(writer.Insert(DataTableWriter::Table::Current, {Record(1, t, 5)}), qPrintable(writer.LastError()));
    // After the converted dHistory's six rows the next idm is 7, and the unconverted dCurrent,
    // holding one row, gives 2.
    QCOMPARE(Scalar(conn, u"SELECT idm FROM dHistory WHERE e1 = 103"_s), 7);
    QCOMPARE(Scalar(conn, u"SELECT idm FROM dCurrent WHERE e1 = 5"_s), 2);

    QList<double> e1;
    YearReader reader(conn);
    // Reading station 1 over 1 March in station-time order gives its three old rows followed by
    // the new one: 100, 101, 102 and 103.
    QVERIFY(reader.Read(1, YearReader::Table::History, {1}, QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                        QDateTime(QDate(2024, 3, 2), QTime(0, 0)),
                        [&e1](qint64, const double* v) { e1 << v[0]; }));
    QCOMPARE(e1, (QList<double>{100, 101, 102, 103}));
}

void TestDataDb::serverWriteAfterTheSessionWasKilled()
{
    TempDatabases dbs;
    CORVANE_FRESH_POSTGRES(dbs, settings);
    DbConnection conn;
    QVERIFY2(conn.Open(settings, u"test-data", DbKind::Data), qPrintable(conn.LastError()));
    DataTableWriter writer(conn);
    const QDateTime t0(QDate(2024, 5, 1), QTime(0, 0));
    // The first write opens the session that the admin connection will then end.
    QVERIFY(writer.Insert(DataTableWriter::Table::History, {Record(1, t0, 1)}));

    DbConnection admin;
    // The admin connection goes to the server's postgres database, since it must not be one of the
    // sessions being ended.
    QVERIFY(admin.Open(TempDatabases::ServerSettings(u"postgres"_s), u"test-admin", DbKind::None));
    const qlonglong pid = Scalar(conn, u"SELECT pg_backend_pid()"_s);
    QVERIFY(KillSession(admin, conn));

    // The next write finds the session gone, opens a new one and stores its rows.
    QVERIFY2(writer.Insert(DataTableWriter::Table::History, {Record(1, t0.addSecs(60), 2)}),
             qPrintable(writer.LastError()));
    // A different backend pid shows the writer opened a new session instead of reusing the dead
    // one.
    QVERIFY(Scalar(conn, u"SELECT pg_backend_pid()"_s) != pid);
    QCOMPARE(Scalar(conn, u"SELECT count(*) FROM dHistory"_s), 2);

    // Other statements of the connection reopen it by themselves too.
    QVERIFY(KillSession(admin, conn));
    // The first statement after the loss fails and reports it; the repeat runs on a newly opened
    // session.
    QVERIFY(!conn.Exec(u"DELETE FROM dHistory WHERE idfac = ?"_s, {99}));   // the loss shows once
    QVERIFY2(conn.Exec(u"DELETE FROM dHistory WHERE idfac = ?"_s, {99}), qPrintable(conn.LastError()));
}

void TestDataDb::landedServerIndexCarriesTheValues()
{
    TempDatabases dbs;
    CORVANE_FRESH_POSTGRES(dbs, settings);
    {
        // A database of the first releases: the plain (idfac, time) index.
        DbConnection conn;
        QVERIFY(conn.Open(settings, u"test-data", DbKind::Data));
        // Swapping the values index for the plain one reproduces the older server schema on a
        // fresh database.
        QVERIFY(conn.Exec(u"DROP INDEX ix_dhistory_idfac_time_values"_s));
        QVERIFY(conn.Exec(u"CREATE INDEX ix_dhistory_idfac_time ON dHistory (idfac, \"time\")"_s));
    }
    DbConnection conn;
    QVERIFY(conn.Open(settings, u"test-data", DbKind::Data));
    // Reopening as Data rebuilds the values index and drops the plain one.
    QVERIFY(IsInStationTimeOrder(conn, u"dhistory"_s));
    QVERIFY(!HasIndex(conn, u"ix_dhistory_idfac_time"_s));
}

void TestDataDb::serverUnreachableAtTheRetry()
{
    TempDatabases dbs;
    CORVANE_FRESH_POSTGRES(dbs, settings);
    DbConnection conn;
    QVERIFY2(conn.Open(settings, u"test-data", DbKind::Data), qPrintable(conn.LastError()));
    DataTableWriter writer(conn);
    const QDateTime t0(QDate(2024, 5, 1), QTime(0, 0));
    QVERIFY(writer.Insert(DataTableWriter::Table::History, {Record(1, t0, 1)}));

    DbConnection admin;
    QVERIFY(admin.Open(TempDatabases::ServerSettings(u"postgres"_s), u"test-admin", DbKind::None));
    // With connections to the database refused, the writer's reconnect after the killed session
    // cannot succeed.
    QVERIFY(admin.Exec(u"ALTER DATABASE "_s + settings.database + u" ALLOW_CONNECTIONS false"_s));
    QVERIFY(KillSession(admin, conn));

    // The caller learns that these rows were not stored ...
    QVERIFY(!writer.Insert(DataTableWriter::Table::History, {Record(1, t0.addSecs(60), 2)}));
    QVERIFY(!writer.LastError().isEmpty());

    // ... and once the server takes connections again, the next batch is stored.
    QVERIFY(admin.Exec(u"ALTER DATABASE "_s + settings.database + u" ALLOW_CONNECTIONS true"_s));
    QVERIFY2(writer.Insert(DataTableWriter::Table::History, {Record(1, t0.addSecs(120), 3)}),
             qPrintable(writer.LastError()));
    QCOMPARE(Scalar(conn, u"SELECT count(*) FROM dHistory WHERE e1 IN (1, 3)"_s), 2);
    // Only the rows with e1 = 1 and e1 = 3 are present. The batch with e1 = 2, refused while the
    // server was away, was not stored later.
    QCOMPARE(Scalar(conn, u"SELECT count(*) FROM dHistory"_s), 2);
}

// A server that stays away while the writer tries again and again is told
// on standard error when the connection goes and when it is back, not at
// every attempt.
void TestDataDb::serverAwayIsToldOnce()
{
    TempDatabases dbs;
    CORVANE_FRESH_POSTGRES(dbs, settings);
    DbConnection conn;
    QVERIFY2(conn.Open(settings, u"test-data", DbKind::Data), qPrintable(conn.LastError()));
    DataTableWriter writer(conn);
    const QDateTime t0(QDate(2024, 5, 1), QTime(0, 0));
    DbConnection admin;
    QVERIFY(admin.Open(TempDatabases::ServerSettings(u"postgres"_s), u"test-admin", DbKind::None));
    QVERIFY(admin.Exec(u"ALTER DATABASE "_s + settings.database + u" ALLOW_CONNECTIONS false"_s));
    QVERIFY(KillSession(admin, conn));

    // CategoryMessages collects what the "corvane.storage" logging category writes from here on.
    CategoryMessages messages("corvane.storage");
    // Five failed attempts in a row must not produce a message per attempt.
    for (int attempt = 1; attempt <= 5; ++attempt)
        QVERIFY(!writer.Insert(DataTableWriter::Table::History, {Record(1, t0.addSecs(60 * attempt), attempt)}));
    QVERIFY(admin.Exec(u"ALTER DATABASE "_s + settings.database + u" ALLOW_CONNECTIONS true"_s));
    QVERIFY2(writer.Insert(DataTableWriter::Table::History, {Record(1, t0, 6)}), qPrintable(writer.LastError()));
    // Lines are kept only if they name this connection, so messages from other connections, such
    // as the admin one, are not counted.
    const QStringList told = messages.Lines().filter(conn.Name());
    QCOMPARE(told.size(), 3);
    // The order matters, because "open again" also appears within "cannot open again". The three
    // lines report the loss, the first failed reopen, and the return.
    QVERIFY2(told[0].contains(u"lost"_s) && told[1].contains(u"cannot open again"_s)
                 && told[2].contains(u"open again"_s),
             qPrintable(told.join(u'\n')));
}

// The frame, the intake's writer and a window's worker may open a new server
// database at the same moment, each making the tables it lacks: the server
// refuses the second of two that make the same table, which is then there
// all the same, and every session opens.
void TestDataDb::sessionsOpeningAFreshServerDatabaseTogether()
{
    if (!TempDatabases::HasPostgres())
        QSKIP(TempDatabases::PostgresSkipReason());
    constexpr int kSessions = 4;
    for (int round = 0; round < 5; ++round) {
        TempDatabases dbs;
        QString error;
        // Each round makes a new empty server database, so every round races to create its tables
        // from scratch.
        const DbConnectionSettings settings = dbs.CreatePostgres(&error);
        QVERIFY2(!settings.database.isEmpty(), qPrintable(error));
        // Each thread adds to ready and then spins until all four have arrived, so their Opens
        // start as close together as possible.
        std::atomic<int> ready{0};
        // Each thread writes only its own slot, i, so the list needs no lock; it is read only
        // after every thread is waited for.
        QList<QString> failures(kSessions);
        std::vector<std::unique_ptr<QThread>> threads;
        for (int i = 0; i < kSessions; ++i) {
            threads.push_back(std::unique_ptr<QThread>(QThread::create([&, i] {
                ++ready;
                while (ready.load() < kSessions)
                    QThread::yieldCurrentThread();
                DbConnection conn;
                if (!conn.Open(settings, u"test-together", DbKind::Data))
                    failures[i] = conn.LastError();
            })));
            threads.back()->start();
        }
        // The unique_ptr deletes each thread once the vector goes out of scope at the end of the
        // round.
        for (auto& thread : threads)
            QVERIFY(thread->wait(60000));
        for (const QString& failure : std::as_const(failures))
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
}

CORVANE_TEST(TestDataDb)
#include "tst_datadb.moc"
