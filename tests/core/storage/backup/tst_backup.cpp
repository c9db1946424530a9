/*
 * Tests the backup and restore of the program's station file and data database: BackupThread
 * copies both into a named SQLite file in the Backup folder, and RestoreThread brings that file
 * back either by adding the rows not yet stored or by overwriting. Each test builds a Fixture (a
 * temporary program folder, its station file and a data database on SQLite or a temporary
 * PostgreSQL server), seeds it with the static helpers, backs up, changes the sources, restores,
 * and compares the tables row by row through Rows. PostgreSQL rows are skipped when no server is
 * at hand. The failure cases cover refused names, an existing backup, corrupted or spoiled
 * backups, a stopped or killed overwrite, and a lost COMMIT answer seen through a proxy.
 */
#include "TempAppDir.h"
#include "ServerProxy.h"
#include "TempDatabases.h"
#include "TestRegistry.h"

#include "core/common/FileStamp.h"
#include "core/storage/DataFileRewrite.h"
#include "core/storage/DataTableWriter.h"
#include "core/storage/DbConnection.h"
#include "core/storage/backup/BackupFiles.h"
#include "core/storage/backup/DatabaseBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <atomic>
#include <cmath>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Lets QTest data columns hold DbEngine values, which addColumn<DbEngine> and QFETCH in the
// FIXTURE macro require.
Q_DECLARE_METATYPE(DbEngine)

// Backup into a file of the Backup folder and restore from it, with the data on
// either engine and the stations in their file.
class TestDatabaseBackup : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs each slot once per row of its _data slot of the same name; these three get an
    // sqlite and a postgres row from engines().
    void emptyBackupHasTheDataTables_data() { engines(); }
    void emptyBackupHasTheDataTables();
    void restoreAddsOrOverwrites_data() { engines(); }
    void restoreAddsOrOverwrites();
    void addingSkipsRowsAlreadyStored_data() { engines(); }
    void addingSkipsRowsAlreadyStored();
    void backupWithoutStatusTableRestores();
    void refusedNames_data();
    void refusedNames();
    void existingBackupIsNotReplaced();
    void failedRestoreChangesNothing_data();
    void failedRestoreChangesNothing();
    void overwriteGivesTheBackupsRows_data();
    void overwriteGivesTheBackupsRows();
    void interruptedOverwriteKeepsTheData_data();
    void interruptedOverwriteKeepsTheData();
    void acquisitionStoresDuringBackup();
    void listAndRemove();
    void lostCommitAnswerOfARestoreIsSettled();

private:
    // Fills the shared "engine" column used by FIXTURE.
    static void engines();
    // A program folder with its station file and a data database of the engine.
    struct Fixture
    {
        // Temporary program folder; its folder() gives every path the backup code and the tests
        // use.
        TempAppDir app;
        // Makes the PostgreSQL data database when the engine asks for one.
        TempDatabases dbs;
        // Station and data settings that each BackupThread and RestoreThread call of a test
        // receives.
        DatabaseBackup::Sources sources;
        // False when any part could not be set up; the tests stop at QVERIFY then.
        bool Init(DbEngine engine);
    };
    // Station numbers run 1 … count on every call, so a second call inserts the same FacIndex
    // values again.
    static bool SeedStations(const DbConnectionSettings& station, int count);
    static bool SeedData(const DbConnectionSettings& data, DataTableWriter::Table table, int idfac, int rows,
                         int firstMinute = 0);
    static bool SeedStatus(const DbConnectionSettings& data, int idfac, int rows);
    static QStringList Rows(const DbConnectionSettings& settings, const QString& table);
    static QStringList Tables(const QString& path);
    static QString Pragma(const QString& path, const QString& pragma);
    // A data file that differs from the backup "b" made of it.
    static bool SeedAndBackUp(Fixture& f);
};

// Two rows, so the tests using it run once on each engine.
void TestDatabaseBackup::engines()
{
    QTest::addColumn<DbEngine>("engine");
    QTest::newRow("sqlite") << DbEngine::Sqlite;
    QTest::newRow("postgres") << DbEngine::Postgres;
}

// The station file is Data/Access/ele.db in the program folder; the data is dat.db beside it on
// SQLite, or a fresh PostgreSQL database.
bool TestDatabaseBackup::Fixture::Init(DbEngine engine)
{
    if (!app.isValid())
        return false;
    sources.station = DbConnectionSettings::SqliteFile(app.folder().Path(u"Data/Access/ele.db"));
    sources.data = engine == DbEngine::Sqlite
                       ? DbConnectionSettings::SqliteFile(app.folder().Path(u"Data/Access/dat.db"))
                       : dbs.CreatePostgres();
    // Both connections are opened once with their DbKind and closed when they go out of scope on
    // return.
    DbConnection station, data;
    // An empty database name means CreatePostgres gave no database, so Init fails before trying to
    // open it.
    return (engine == DbEngine::Sqlite || !sources.data.database.isEmpty())
        && station.Open(sources.station, u"test", DbKind::Station) && data.Open(sources.data, u"test", DbKind::Data);
}

// Each station gets one equ row and one elepro row whose name ends with its number; the first
// failed insert ends the seeding with false.
bool TestDatabaseBackup::SeedStations(const DbConnectionSettings& station, int count)
{
    DbConnection conn;
    if (!conn.Open(station, u"seed", DbKind::Station))
        return false;
    for (int i = 1; i <= count; ++i) {
        if (!conn.Exec(u"INSERT INTO equ (FacIndex, FacName, FacType, Expand, ResCmd, ord) VALUES (?, ?, 2, 1, ?, 1)"_s,
                       QVariantList{i, QString(u"站点"_s + QString::number(i)), u"1,60"_s})
            || !conn.Exec(u"INSERT INTO elepro (FacIndex, UserEle, ParentEle, UserDefName, AdjustValue, ord, tmp) "
                          "VALUES (?, 501, 104, ?, 2.5, '1', '')"_s,
                          QVariantList{i, QString(u"雨量"_s + QString::number(i))}))
            return false;
    }
    return true;
}

// One row per minute, starting firstMinute minutes after 2024-03-01 00:00; channel c of row i
// holds i*0.5 + c, except channel 15, which is fixed. With firstMinute 40, row 0 is at 00:40 with
// channel 0 = 0, while the same minute seeded from 0 is row 40 with channel 0 = 20.
bool TestDatabaseBackup::SeedData(const DbConnectionSettings& data, DataTableWriter::Table table, int idfac, int rows,
                                  int firstMinute)
{
    DbConnection conn;
    if (!conn.Open(data, u"seed", DbKind::Data))
        return false;
    QList<DataRecord> records;
    // 60LL keeps the seconds in 64 bits, the type addSecs takes, for large minute offsets.
    const QDateTime start = QDateTime(QDate(2024, 3, 1), QTime(0, 0)).addSecs(60LL * firstMinute);
    for (int i = 0; i < rows; ++i) {
        DataRecord r;
        r.idfac = idfac;
        r.time = start.addSecs(60LL * i);
        for (int c = 0; c < 16; ++c)
            r.values[c] = c == 15 ? 32767.0 : i * 0.5 + c;
        records.append(r);
    }
    // Rows go in through DataTableWriter, the same writer the program stores with, so they take
    // its table layout.
    DataTableWriter writer(conn);
    return writer.Insert(table, records);
}

// Status rows ten minutes apart from 2024-03-01 00:00; flag c of row i is (i + c) % 2, so the
// flags alternate 0/1 and shift by one from row to row.
bool TestDatabaseBackup::SeedStatus(const DbConnectionSettings& data, int idfac, int rows)
{
    DbConnection conn;
    if (!conn.Open(data, u"seed", DbKind::Data))
        return false;
    QList<StatusRecord> records;
    const QDateTime start(QDate(2024, 3, 1), QTime(0, 0));
    for (int i = 0; i < rows; ++i) {
        StatusRecord r;
        r.idfac = idfac;
        r.time = start.addSecs(600LL * i);
        for (int c = 0; c < 8; ++c)
            r.status[c] = (i + c) % 2;
        records.append(r);
    }
    DataTableWriter writer(conn);
    return writer.InsertStatus(records);
}

// Every row of the table but its row number, as text, in a fixed order.
QStringList TestDatabaseBackup::Rows(const DbConnectionSettings& settings, const QString& table)
{
    // On failure a single error text is returned, so a comparison with the expected rows fails
    // visibly instead of matching an empty table.
    DbConnection conn;
    if (!conn.Open(settings, u"rows", DbKind::None))
        return {u"cannot open"_s};
    QSqlQuery q(conn.Db());
    if (!q.exec(u"SELECT * FROM "_s + table))
        return {u"cannot read "_s + table};
    QStringList out;
    while (q.next()) {
        QStringList cells;
        // Cells keep SELECT * column order, so a cell's position in the joined text is its
        // column's position less any skipped idm.
        for (int i = 0; i < q.record().count(); ++i) {
            const QString name = q.record().fieldName(i).toLower();
            // Field names are lowered so that idm and time are found whatever case the engine
            // reports.
            if (name == u"idm"_s)
                continue;
            // Times go through DbTimeText; the tests match its text, for example 1|2024-03-01
            // 00:40:00|.
            cells << (name == u"time"_s ? DbTimeText(q.value(i)) : q.value(i).toString());
        }
        out << cells.join(u'|');
    }
    // Sorting makes the list independent of the order the engine returns rows in, so two tables
    // compare as sets of rows.
    out.sort();
    return out;
}

// MustExist keeps a missing path from creating a file; the list then is empty.
QStringList TestDatabaseBackup::Tables(const QString& path)
{
    DbConnection conn;
    if (!conn.Open(DbConnectionSettings::SqliteFile(path), u"tables", DbKind::None, DbConnection::MustExist))
        return {};
    QSqlQuery q(conn.Db());
    // SQLite's own tables are left out and names come sorted, which is why the expected lists in
    // the tests are alphabetical.
    q.exec(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name"_s);
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QString TestDatabaseBackup::Pragma(const QString& path, const QString& pragma)
{
    DbConnection conn;
    if (!conn.Open(DbConnectionSettings::SqliteFile(path), u"pragma", DbKind::None, DbConnection::MustExist))
        return {};
    QSqlQuery q(conn.Db());
    return q.exec(u"PRAGMA "_s + pragma) && q.next() ? q.value(0).toString() : QString();
}

// The backup "b" holds 2 stations, 30 current rows of station 1, 500 history rows of station 2 and
// 20 status rows of station 2 (00:00 … 03:10).
bool TestDatabaseBackup::SeedAndBackUp(Fixture& f)
{
    QString error;
    if (!f.Init(DbEngine::Sqlite) || !SeedStations(f.sources.station, 2)
        || !SeedData(f.sources.data, DataTableWriter::Table::Current, 1, 30)
        || !SeedData(f.sources.data, DataTableWriter::Table::History, 2, 500) || !SeedStatus(f.sources.data, 2, 20)
        || !DatabaseBackup::BackupThread(f.app.folder(), u"b"_s, f.sources, &error))
        return false;
    DbConnection data;
    // After the backup: one more station (number 1 again), 40 history rows of station 3, 10 of
    // station 2 from minute 1000, user_version 7 on the data file only, and the status rows after
    // 01:00 deleted, leaving 7 of the 20 (00:00 … 01:00).
    return SeedStations(f.sources.station, 1) && SeedData(f.sources.data, DataTableWriter::Table::History, 3, 40)
        && SeedData(f.sources.data, DataTableWriter::Table::History, 2, 10, 1000)
        && data.Open(f.sources.data, u"seed", DbKind::Data) && data.Exec(u"PRAGMA user_version=7"_s)
        && data.Exec(u"DELETE FROM dHzdzfz WHERE \"time\" > '2024-03-01 01:00:00'"_s);
}

// Only for tests whose data rows have the "engine" column; it declares the fixture under the given
// name and fails the test when Init fails.
#define FIXTURE(f)                                                                                 \
    QFETCH(DbEngine, engine);                                                                      \
    if (engine == DbEngine::Postgres && !TempDatabases::HasPostgres())                             \
        QSKIP(TempDatabases::PostgresSkipReason());                                                \
    Fixture f;                                                                                     \
    QVERIFY(f.Init(engine))

// A backup of sources with no rows still holds every data and station table, each empty.
void TestDatabaseBackup::emptyBackupHasTheDataTables()
{
    FIXTURE(f);
    QString error;
    QVERIFY2(DatabaseBackup::BackupThread(f.app.folder(), u"empty"_s, f.sources, &error), qPrintable(error));
    // The name maps to name.db in the Backup folder, as the folder listing below shows.
    const QString path = BackupFiles::FilePath(f.app.folder(), u"empty");
    const QStringList tables{u"dCurrent"_s, u"dHistory"_s, u"dHzdzfz"_s, u"dIntakeMark"_s, u"elepro"_s, u"equ"_s};
    QCOMPARE(Tables(path), tables);
    const DbConnectionSettings backup = DbConnectionSettings::SqliteFile(path);
    for (const QString& table : tables)
        QCOMPARE(Rows(backup, table), QStringList());
    // Nothing but the backup itself is left in the folder.
    QCOMPARE(QDir(BackupFiles::Folder(f.app.folder())).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"empty.db"_s});
}

// Backs up, changes the sources, then restores twice by adding and once by overwriting, comparing
// with snapshots taken at backup time.
void TestDatabaseBackup::restoreAddsOrOverwrites()
{
    FIXTURE(f);
    QVERIFY(SeedStations(f.sources.station, 2));
    QVERIFY(SeedData(f.sources.data, DataTableWriter::Table::Current, 1, 3));
    QVERIFY(SeedData(f.sources.data, DataTableWriter::Table::History, 2, 5));
    QVERIFY(SeedStatus(f.sources.data, 2, 4));
    QString error;
    QVERIFY2(DatabaseBackup::BackupThread(f.app.folder(), u"b1"_s, f.sources, &error), qPrintable(error));
    // Snapshots of the sources when the backup was made, to compare each restore with.
    const QStringList current = Rows(f.sources.data, u"dCurrent"_s);
    const QStringList history = Rows(f.sources.data, u"dHistory"_s);
    const QStringList status = Rows(f.sources.data, u"dHzdzfz"_s);
    const QStringList equ = Rows(f.sources.station, u"equ"_s);
    QCOMPARE(history.size(), 5);
    QCOMPARE(status.size(), 4);
    const DbConnectionSettings backup = DbConnectionSettings::SqliteFile(BackupFiles::FilePath(f.app.folder(), u"b1"));
    QCOMPARE(Rows(backup, u"dHistory"_s), history);
    QCOMPARE(Rows(backup, u"dHzdzfz"_s), status);

    // Later changes: one more station, more rows.
    QVERIFY(SeedStations(f.sources.station, 1));
    QVERIFY(SeedData(f.sources.data, DataTableWriter::Table::History, 3, 2));

    // Added twice, the backup's rows are there once each.
    for (int round = 1; round <= 2; ++round) {
        QVERIFY2(
            DatabaseBackup::RestoreThread(f.app.folder(), u"b1"_s, DatabaseBackup::AddToDatabase, f.sources, &error),
            qPrintable(error));
        // Even when adding, the station tables end as in the backup: the station added after it is
        // gone.
        QCOMPARE(Rows(f.sources.station, u"equ"_s), equ);
        // The 2 rows of station 3 stored later plus the backup's 5; a second add of the same
        // backup still gives 7.
        QCOMPARE(Rows(f.sources.data, u"dHistory"_s).size(), 2 + 5);
        QCOMPARE(Rows(f.sources.data, u"dCurrent"_s), current);
        QCOMPARE(Rows(f.sources.data, u"dHzdzfz"_s), status);
    }
    // The user elements come back with a whole adjustment value.
    const QStringList elepro = Rows(f.sources.station, u"elepro"_s);
    QCOMPARE(elepro.size(), 2);
    // Fifth cell of the first sorted row; it must carry no fraction, though 2.5 was seeded.
    const double adjust = elepro[0].split(u'|')[4].toDouble();
    QCOMPARE(adjust, std::round(adjust));

    // Status rows of station 3, which the backup lacks; the overwrite must remove them so the
    // table equals the snapshot.
    QVERIFY(SeedStatus(f.sources.data, 3, 2));
    QVERIFY2(DatabaseBackup::RestoreThread(f.app.folder(), u"b1"_s, DatabaseBackup::Overwrite, f.sources, &error),
             qPrintable(error));
    // Overwrite leaves only the backup's rows: the 2 of station 3 are gone.
    QCOMPARE(Rows(f.sources.data, u"dHistory"_s), history);
    QCOMPARE(Rows(f.sources.data, u"dCurrent"_s), current);
    QCOMPARE(Rows(f.sources.data, u"dHzdzfz"_s), status);
    QCOMPARE(Rows(f.sources.station, u"equ"_s), equ);
}

// Rows of the backup whose station and time are stored already are skipped;
// the others are added, however the two overlap.
void TestDatabaseBackup::addingSkipsRowsAlreadyStored()
{
    // Backup: station 1 minutes 0 … 49, station 2 minutes 0 … 9.
    FIXTURE(f);
    QVERIFY(SeedStations(f.sources.station, 2));
    QVERIFY(SeedData(f.sources.data, DataTableWriter::Table::History, 1, 50));
    QVERIFY(SeedData(f.sources.data, DataTableWriter::Table::History, 2, 10));
    QString error;
    QVERIFY2(DatabaseBackup::BackupThread(f.app.folder(), u"b2"_s, f.sources, &error), qPrintable(error));
    // Station 2 only in the backup; station 1: minutes 0 … 39 only in the
    // backup, 40 … 69 stored with other values (40 … 49 in both).
    DbConnection data;
    QVERIFY(data.Open(f.sources.data, u"test", DbKind::Data));
    // All history is deleted, then station 1 is reseeded for minutes 40 … 69 with channel values
    // starting again at 0.
    QVERIFY(data.Exec(u"DELETE FROM dHistory"_s));
    data.Close();
    QVERIFY(SeedData(f.sources.data, DataTableWriter::Table::History, 1, 30, 40));

    // Adding must take the backup's minutes 0 … 39 of station 1 and all of station 2, and keep the
    // stored 40 … 69.
    QVERIFY2(DatabaseBackup::RestoreThread(f.app.folder(), u"b2"_s, DatabaseBackup::AddToDatabase, f.sources, &error),
             qPrintable(error));
    const QStringList rows = Rows(f.sources.data, u"dHistory"_s);
    // Station 1: 40 minutes from the backup plus 30 stored gives 70; station 2 adds its 10.
    QCOMPARE(rows.size(), 70 + 10);
    QSet<QString> keys;
    for (const QString& row : rows)
        keys.insert(row.section(u'|', 0, 1));
    QCOMPARE(keys.size(), rows.size());
    // A stored row keeps its values (channel 1 of minute 40: 0 stored, 20 in the
    // backup); a row only in the backup comes back (minute 39: 19.5).
    const QStringList minute40 = rows.filter(u"1|2024-03-01 00:40:00|"_s);
    QCOMPARE(minute40.size(), 1);
    // Minute 40 was row 0 of the reseed (0 + 0*0.5 = 0), not row 40 of the backup (40*0.5 = 20).
    QCOMPARE(minute40[0].section(u'|', 2, 2).toDouble(), 0.0);
    const QStringList minute39 = rows.filter(u"1|2024-03-01 00:39:00|"_s);
    QCOMPARE(minute39.size(), 1);
    // Minute 39 exists only in the backup: row 39 gives 39*0.5 = 19.5.
    QCOMPARE(minute39[0].section(u'|', 2, 2).toDouble(), 19.5);
}

// A backup made before the status table was backed up restores all the same.
void TestDatabaseBackup::backupWithoutStatusTableRestores()
{
    Fixture f;
    QVERIFY(f.Init(DbEngine::Sqlite));
    QVERIFY(SeedStations(f.sources.station, 1));
    QVERIFY(SeedData(f.sources.data, DataTableWriter::Table::History, 1, 3));
    QVERIFY(SeedStatus(f.sources.data, 1, 2));
    QString error;
    QVERIFY2(DatabaseBackup::BackupThread(f.app.folder(), u"old"_s, f.sources, &error), qPrintable(error));
    {
        DbConnection bk;
        QVERIFY(bk.Open(DbConnectionSettings::SqliteFile(BackupFiles::FilePath(f.app.folder(), u"old")), u"old",
                        DbKind::None, DbConnection::MustExist));
        // Removes the status table from the backup file, leaving the rest as it was written.
        QVERIFY(bk.Exec(u"DROP TABLE dHzdzfz"_s));
    }
    // Both modes must succeed and give the backup's 3 history rows.
    for (const int mode : {DatabaseBackup::AddToDatabase, DatabaseBackup::Overwrite}) {
        QVERIFY2(DatabaseBackup::RestoreThread(f.app.folder(), u"old"_s, mode, f.sources, &error), qPrintable(error));
        QCOMPARE(Rows(f.sources.data, u"dHistory"_s).size(), 3);
    }
    // Overwrite replaces the tables the backup holds; the status rows stay.
    QCOMPARE(Rows(f.sources.data, u"dHzdzfz"_s).size(), 2);
}

// Each name must be refused by FilePath, BackupThread, RestoreThread and Remove alike.
void TestDatabaseBackup::refusedNames_data()
{
    QTest::addColumn<QString>("name");
    // Points at the station file's own name outside the Backup folder.
    QTest::newRow("parent path") << u"../Data/Access/ele"_s;
    QTest::newRow("sub folder") << u"a/b"_s;
    QTest::newRow("empty") << QString();
    // One character over the allowed length.
    QTest::newRow("very long") << QString(BackupFiles::kMaxNameLength + 1, u'x');
    QTest::newRow("hidden") << u".b1"_s;
    QTest::newRow("dot") << u"a.b"_s;
    QTest::newRow("space") << u"a b"_s;
}

// Nothing may be written, removed or restored for a refused name.
void TestDatabaseBackup::refusedNames()
{
    QFETCH(QString, name);
    Fixture f;
    QVERIFY(f.Init(DbEngine::Sqlite));
    QVERIFY(SeedStations(f.sources.station, 1));
    const QStringList equ = Rows(f.sources.station, u"equ"_s);
    QVERIFY(BackupFiles::FilePath(f.app.folder(), name).isEmpty());
    QString error;
    QVERIFY(!DatabaseBackup::BackupThread(f.app.folder(), name, f.sources, &error));
    // The error text must name the refused name.
    QVERIFY(error.contains(name));
    QVERIFY(!DatabaseBackup::RestoreThread(f.app.folder(), name, DatabaseBackup::Overwrite, f.sources, &error));
    QVERIFY(!BackupFiles::Remove(f.app.folder(), name));
    // The Backup folder holds no file at all, hidden ones included, so nothing was started.
    QCOMPARE(QDir(BackupFiles::Folder(f.app.folder())).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(Rows(f.sources.station, u"equ"_s), equ);
    // The station file still exists, though the parent path name pointed at it.
    QVERIFY(QFileInfo::exists(f.app.folder().Path(u"Data/Access/ele.db")));
}

// A second backup under a taken name fails and leaves the first one's bytes as they were.
void TestDatabaseBackup::existingBackupIsNotReplaced()
{
    Fixture f;
    QVERIFY(f.Init(DbEngine::Sqlite));
    QString error;
    QVERIFY(DatabaseBackup::BackupThread(f.app.folder(), u"same"_s, f.sources, &error));
    QFile file(BackupFiles::FilePath(f.app.folder(), u"same"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // Changes the station file so that a replaced backup would differ from the saved bytes.
    QVERIFY(SeedStations(f.sources.station, 3));
    QVERIFY(!DatabaseBackup::BackupThread(f.app.folder(), u"same"_s, f.sources, &error));
    QVERIFY(error.contains(u"same"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    // No second or work file is left beside the backup.
    QCOMPARE(QDir(BackupFiles::Folder(f.app.folder())).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"same.db"_s});
}

// Each engine with two kinds of bad backup: one that cannot be read, one whose copy fails partway.
void TestDatabaseBackup::failedRestoreChangesNothing_data()
{
    QTest::addColumn<DbEngine>("engine");
    QTest::addColumn<bool>("corrupt");   // else a bad row late in the copy
    QTest::newRow("sqlite, corrupted file") << DbEngine::Sqlite << true;
    QTest::newRow("sqlite, bad row half-way") << DbEngine::Sqlite << false;
    QTest::newRow("postgres, corrupted file") << DbEngine::Postgres << true;
    QTest::newRow("postgres, bad row half-way") << DbEngine::Postgres << false;
}

void TestDatabaseBackup::failedRestoreChangesNothing()
{
    QFETCH(bool, corrupt);
    FIXTURE(f);
    QVERIFY(SeedStations(f.sources.station, 2));
    QVERIFY(SeedData(f.sources.data, DataTableWriter::Table::Current, 1, 4));
    QVERIFY(SeedData(f.sources.data, DataTableWriter::Table::History, 1, 6));
    QString error;
    QVERIFY2(DatabaseBackup::BackupThread(f.app.folder(), u"bad"_s, f.sources, &error), qPrintable(error));
    const QString path = BackupFiles::FilePath(f.app.folder(), u"bad");
    if (corrupt) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Overwrites 4096 bytes from the middle of the file with one fixed byte, damaging the
        // file's pages.
        file.seek(file.size() / 2);
        file.write(QByteArray(4096, '\x5a'));
    } else {
        // Rows that no data table takes (no station on the file, no time on the
        // server) after good ones: the copy fails after it has begun.
        DbConnection bk;
        QVERIFY(bk.Open(DbConnectionSettings::SqliteFile(path), u"spoil", DbKind::None, DbConnection::MustExist));
        // CREATE TABLE AS copies the columns without their constraints, so the rebuilt table
        // accepts the two spoiling rows below.
        QVERIFY(bk.Exec(u"CREATE TABLE h2 AS SELECT * FROM dHistory"_s));
        QVERIFY(bk.Exec(u"DROP TABLE dHistory"_s));
        QVERIFY(bk.Exec(u"ALTER TABLE h2 RENAME TO dHistory"_s));
        QVERIFY(bk.Exec(u"INSERT INTO dHistory (idm, idfac, \"time\") VALUES (100, NULL, '2024-05-01 00:00:00'), "
                        "(101, 1, 'not a time')"_s));
    }
    // A station added after the backup, so any change a failed restore made to the station file
    // would show.
    QVERIFY(SeedStations(f.sources.station, 1));
    const QStringList before[] = {Rows(f.sources.station, u"equ"_s), Rows(f.sources.station, u"elepro"_s),
                                  Rows(f.sources.data, u"dCurrent"_s), Rows(f.sources.data, u"dHistory"_s)};
    // Each mode must fail with an error and leave the four tables as in the snapshot; the second
    // mode starts from that same state.
    for (const int mode : {DatabaseBackup::AddToDatabase, DatabaseBackup::Overwrite}) {
        error.clear();
        QVERIFY(!DatabaseBackup::RestoreThread(f.app.folder(), u"bad"_s, mode, f.sources, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(Rows(f.sources.station, u"equ"_s), before[0]);
        QCOMPARE(Rows(f.sources.station, u"elepro"_s), before[1]);
        QCOMPARE(Rows(f.sources.data, u"dCurrent"_s), before[2]);
        QCOMPARE(Rows(f.sources.data, u"dHistory"_s), before[3]);
    }
}

// Overwriting gives exactly the backup's rows in a data file of the program's
// layout, whether the backup's copy took the data file's place (a sealed backup,
// the file not open elsewhere) or the rows were copied into it.
void TestDatabaseBackup::overwriteGivesTheBackupsRows_data()
{
    // sealed keeps the backup's header fields; unsealing sets user_version and application_id to
    // 0.
    QTest::addColumn<bool>("sealed");
    QTest::addColumn<bool>("openElsewhere");
    // Whether the data file is expected to be replaced by another file rather than written into.
    QTest::addColumn<bool>("byFile");
    QTest::newRow("sealed backup") << true << false << true;
    QTest::newRow("backup made before sealing") << false << false << false;
    QTest::newRow("data file open elsewhere") << true << true << false;
}

void TestDatabaseBackup::overwriteGivesTheBackupsRows()
{
    QFETCH(bool, sealed);
    QFETCH(bool, openElsewhere);
    QFETCH(bool, byFile);
    Fixture f;
    QVERIFY(SeedAndBackUp(f));
    const QString path = f.sources.data.path;
    const DbConnectionSettings backup = DbConnectionSettings::SqliteFile(BackupFiles::FilePath(f.app.folder(), u"b"));
    if (!sealed) {
        // Scoped so the backup file is closed again before the restore runs.
        DbConnection bk;
        QVERIFY(bk.Open(backup, u"unseal", DbKind::None, DbConnection::MustExist));
        QVERIFY(bk.Exec(u"PRAGMA user_version=0"_s) && bk.Exec(u"PRAGMA application_id=0"_s));
    }
    const QStringList tables = Tables(path);
    // Identity of the data file before the restore, compared with the one after it.
    const std::optional<FileStamp> before = FileStamp::Of(path);
    DbConnection other;
    // This connection stays open through the restore and is read from afterwards.
    if (openElsewhere)
        QVERIFY(other.Open(f.sources.data, u"elsewhere", DbKind::Data));

    QString error;
    QVERIFY2(DatabaseBackup::RestoreThread(f.app.folder(), u"b"_s, DatabaseBackup::Overwrite, f.sources, &error),
             qPrintable(error));
    // A different file afterwards must come exactly when byFile is set.
    QCOMPARE(!FileStamp::Of(path)->SameFile(*before), byFile);
    for (const QString& table : {u"dCurrent"_s, u"dHistory"_s, u"dHzdzfz"_s})
        QCOMPARE(Rows(f.sources.data, table), Rows(backup, table));
    QCOMPARE(Rows(f.sources.station, u"equ"_s), Rows(backup, u"equ"_s));
    if (openElsewhere) {
        QSqlQuery q(other.Db());
        QVERIFY(q.exec(u"SELECT count(*) FROM dHistory"_s) && q.next());
        // The connection held open sees the backup's 500 history rows, not the 550 stored before
        // the restore.
        QCOMPARE(q.value(0).toInt(), 500);
        other.Close();
    }
    // The data file's own tables and header fields, in WAL mode, sound, and
    // nothing left beside it.
    QCOMPARE(Tables(path), tables);
    // The data file's own user_version 7 is kept, whatever the backup's header holds.
    QCOMPARE(Pragma(path, u"user_version"_s), u"7"_s);
    QCOMPARE(Pragma(path, u"journal_mode"_s), u"wal"_s);
    QCOMPARE(Pragma(path, u"integrity_check"_s), u"ok"_s);
    // Only dat.db matches, so no journal, WAL, shared-memory or work copy is left once every
    // connection is closed.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList({u"dat.db*"_s}, QDir::Files), QStringList{u"dat.db"_s});
}

// A restore that ends before the backup's copy took the data file's place
// leaves the data and the stations as they were: stopped (the copy is
// removed), or the process killed (the copy stays until the next start).
void TestDatabaseBackup::interruptedOverwriteKeepsTheData_data()
{
    // Whether the restore is stopped through its callback or its process ends at the swap.
    QTest::addColumn<bool>("killed");
    QTest::newRow("stopped") << false;
    QTest::newRow("process killed") << true;
}

void TestDatabaseBackup::interruptedOverwriteKeepsTheData()
{
    QFETCH(bool, killed);
    Fixture f;
    QVERIFY(SeedAndBackUp(f));
    const QString path = f.sources.data.path;
    const QStringList before[] = {Rows(f.sources.data, u"dCurrent"_s), Rows(f.sources.data, u"dHistory"_s),
                                  Rows(f.sources.data, u"dHzdzfz"_s), Rows(f.sources.station, u"equ"_s)};
    bool reachedSwap = false;
    // RestoreThread calls this and, on false, gives up; reachedSwap records whether at that call
    // the work copy exists and the data file has no journal.
    const auto stop = [&] {
        // The data file is held with no journal that the copy would take over.
        reachedSwap = !QFile::exists(path + u"-journal"_s) && !QFile::exists(path + u"-wal"_s)
            && QFile::exists(DataFileRewrite::WorkPath(path));
        if (killed)
            ::_exit(reachedSwap ? 0 : 2);
        return false;
    };
    QString error;
    if (killed) {
        // The restore runs in a child so it can die partway; _exit skips destructors, so the child
        // removes none of the parent's temporary files and leaves the work copy as a crash would.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            DatabaseBackup::RestoreThread(f.app.folder(), u"b"_s, DatabaseBackup::Overwrite, f.sources, &error, stop);
            ::_exit(1);   // the swap was never reached
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        // The complete copy lies beside the data file; the next start removes it.
        QVERIFY(QFile::exists(DataFileRewrite::WorkPath(path)));
        // Stands for the next start, which must remove the leftover copy, as checked below.
        DataFileRewrite::Recover(path);
    } else {
        QVERIFY(
            !DatabaseBackup::RestoreThread(f.app.folder(), u"b"_s, DatabaseBackup::Overwrite, f.sources, &error, stop));
        QVERIFY(reachedSwap);
    }
    // In both cases no work copy remains next to the data file.
    QVERIFY(!QFile::exists(DataFileRewrite::WorkPath(path)));
    const QStringList after[] = {Rows(f.sources.data, u"dCurrent"_s), Rows(f.sources.data, u"dHistory"_s),
                                 Rows(f.sources.data, u"dHzdzfz"_s), Rows(f.sources.station, u"equ"_s)};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(after[i], before[i]);
    // The data file's own user_version is still 7.
    QCOMPARE(Pragma(path, u"user_version"_s), u"7"_s);
    // The next restore goes through.
    QVERIFY2(DatabaseBackup::RestoreThread(f.app.folder(), u"b"_s, DatabaseBackup::Overwrite, f.sources, &error),
             qPrintable(error));
    // A later restore that is not stopped gives the backup's 500 history rows.
    QCOMPARE(Rows(f.sources.data, u"dHistory"_s).size(), 500);
}

// While the backup runs on another thread, the program's own connection keeps inserting; none of
// the inserts may fail.
void TestDatabaseBackup::acquisitionStoresDuringBackup()
{
    Fixture f;
    QVERIFY(f.Init(DbEngine::Sqlite));
    // Enough rows that the backup takes long enough for inserts to happen during it.
    QVERIFY(SeedData(f.sources.data, DataTableWriter::Table::History, 1, 200000));
    std::atomic<bool> done = false;
    bool ok = false;
    QString error;
    std::thread worker([&] {
        ok = DatabaseBackup::BackupThread(f.app.folder(), u"live"_s, f.sources, &error);
        done = true;
    });
    DbConnection live;
    QVERIFY(live.Open(f.sources.data, u"acquisition", DbKind::Data));
    DataTableWriter writer(live);
    int storedWhileRunning = 0;
    int batch = 0;
    while (!done) {
        DataRecord r;
        r.idfac = 7;
        // Each insert is one current row of station 7, one minute after the last, from 2025-01-01.
        r.time = QDateTime(QDate(2025, 1, 1), QTime(0, 0)).addSecs(60LL * batch++);
        QVERIFY2(writer.Insert(DataTableWriter::Table::Current, {r}), qPrintable(writer.LastError()));
        // Counted only when the backup was still running after the insert.
        if (!done)
            ++storedWhileRunning;
    }
    worker.join();
    QVERIFY2(ok, qPrintable(error));
    QVERIFY(storedWhileRunning > 0);
    // The backup holds all 200000 history rows, unharmed by the inserts.
    QCOMPARE(
        Rows(DbConnectionSettings::SqliteFile(BackupFiles::FilePath(f.app.folder(), u"live")), u"dHistory"_s).size(),
        200000);
    // Every row inserted, during the backup or after it, was stored.
    QCOMPARE(Rows(f.sources.data, u"dCurrent"_s).size(), batch);
}

void TestDatabaseBackup::listAndRemove()
{
    Fixture f;
    QVERIFY(f.Init(DbEngine::Sqlite));
    QCOMPARE(BackupFiles::List(f.app.folder()).size(), 0);
    QString error;
    QVERIFY(DatabaseBackup::BackupThread(f.app.folder(), u"b2"_s, f.sources, &error));
    QVERIFY(DatabaseBackup::BackupThread(f.app.folder(), u"b1"_s, f.sources, &error));
    // A copy whose name has a space is not a valid backup name, so List must leave it out.
    QFile::copy(BackupFiles::FilePath(f.app.folder(), u"b1"), BackupFiles::Folder(f.app.folder()) + u"/not one.db"_s);
    const QList<BackupFiles::Entry> list = BackupFiles::List(f.app.folder());
    // Listed by name: b1 comes first though it was made second.
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].name, u"b1"_s);
    QCOMPARE(list[1].name, u"b2"_s);
    QVERIFY(list[0].modified.isValid());
    QVERIFY(BackupFiles::Remove(f.app.folder(), u"b1"));
    QCOMPARE(BackupFiles::List(f.app.folder()).size(), 1);
    // A proposed name is the date and time as yyyyMMdd_hhmmss.
    QCOMPARE(BackupFiles::ProposeName(QDateTime(QDate(2014, 12, 31), QTime(23, 59, 59))), u"20141231_235959"_s);
}

// The server's answer to the restore's COMMIT is lost: the restore asks the
// server whether its rows went in, and the station files follow them, not
// the failure.
void TestDatabaseBackup::lostCommitAnswerOfARestoreIsSettled()
{
    if (!TempDatabases::HasPostgres())
        QSKIP(TempDatabases::PostgresSkipReason());
    Fixture f;
    QVERIFY(f.Init(DbEngine::Postgres));
    QVERIFY(SeedStations(f.sources.station, 2));
    QVERIFY(SeedData(f.sources.data, DataTableWriter::Table::History, 2, 5));
    QString error;
    QVERIFY2(DatabaseBackup::BackupThread(f.app.folder(), u"b"_s, f.sources, &error), qPrintable(error));
    const QStringList history = Rows(f.sources.data, u"dHistory"_s);
    const QStringList equ = Rows(f.sources.station, u"equ"_s);
    QVERIFY(SeedStations(f.sources.station, 1));
    QVERIFY(SeedData(f.sources.data, DataTableWriter::Table::History, 3, 2));

    // The proxy relays to the PostgreSQL server's port; Through gives data settings that connect
    // via it.
    ServerProxy proxy(quint16(f.sources.data.port));
    DatabaseBackup::Sources through = f.sources;
    through.data = proxy.Through(f.sources.data);
    // The next COMMIT reaches the server, but its answer is kept from the restore.
    proxy.LoseNextCommitAnswer();
    // The restore must still report success, having learnt from the server that its rows went in.
    QVERIFY2(DatabaseBackup::RestoreThread(f.app.folder(), u"b"_s, DatabaseBackup::Overwrite, through, &error),
             qPrintable(error));
    QCOMPARE(proxy.CommitAnswersLost(), 1);
    // Read directly from the server, not via the proxy: the data and the station file both hold
    // the backup's rows.
    QCOMPARE(Rows(f.sources.data, u"dHistory"_s), history);
    QCOMPARE(Rows(f.sources.station, u"equ"_s), equ);
}

CORVANE_TEST(TestDatabaseBackup)
#include "tst_backup.moc"
