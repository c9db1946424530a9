/*
 * Tests the rewrite of an old-form data file into tables stored in station and time order. The
 * helpers build an old file with known rows, dump it in sorted or stored order and read the table
 * shapes. Each test takes the file's contents before `Run`, runs it with a callback that records
 * progress, and then checks the contents, the table shapes and that no working files are left. The
 * tests also cover a stop from the callback, files left by a crash, a refusal for lack of space
 * and the rewrite at start-up through `RewriteOldDataFile`.
 */
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "core/common/Session.h"

#include "core/common/ResStrings.h"
#include "core/storage/DataFileRewrite.h"
#include "core/storage/DbConnection.h"
#include "core/storage/DbSchema.h"
#include "core/storage/StartupDbTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace Qt::StringLiterals;

// A data file of the earlier form rewritten beside itself into station and time order.
class TestDataFileRewrite : public QObject
{
    Q_OBJECT

private slots:
    void rewriteKeepsEveryRowInKeyOrder();
    void tableWithUnkeyedRowsIsCopiedAsItIs();
    void interruptedRewriteLeavesTheOldFile_data();
    void interruptedRewriteLeavesTheOldFile();
    void tooLittleSpaceRefusesWithoutTouchingTheFile();
    void startRewritesTheLocalDataFile();
};

namespace {

// The three data tables that the rewrite turns into clustered tables. The notes table in the old
// file is checked separately, as a table the rewrite must leave alone.
const QStringList kTables{u"dCurrent"_s, u"dHistory"_s, u"dHzdzfz"_s};

// Builds ", e1, e2, …" up to the schema's value count for the table. Dumps and copies then name
// exactly the columns the program defines; for example, a count of 3 gives ", e1, e2, e3".
QString ValueList(const QString& table)
{
    QString out;
    for (int i = 1; i <= DbSchema::ValueCountOf(table); ++i)
        out += u", e"_s + QString::number(i);
    return out;
}

// The tables as the first releases made them, rows in arrival order: four
// stations taking turns each minute, one row stored late for an early time, and
// one time stored twice. unkeyed adds a dCurrent row without a time.
bool MakeOldFile(const QString& path, int minutes, bool unkeyed = false)
{
    // The tables are made below with raw SQL in the old layout, one row per arrival with an `idm`
    // key.
    DbConnection raw;
    if (!raw.Open(DbConnectionSettings::SqliteFile(path), u"test-old", DbKind::None))
        return false;
    QString values;
    // Sixteen value columns, each defaulting to 32767, so a column the inserts never set still
    // reads as a number.
    for (int i = 1; i <= 16; ++i)
        values += u", e"_s + QString::number(i) + u" REAL DEFAULT 32767"_s;
    bool ok = true;
    for (const QString& table : {u"dCurrent"_s, u"dHistory"_s}) {
        ok = ok && raw.Exec(u"CREATE TABLE "_s + table + u" (idm INTEGER PRIMARY KEY, idfac INTEGER, \"time\" TEXT"_s
                            + values + u')')
            && raw.Exec(u"CREATE INDEX ix_"_s + table.toLower() + u"_idfac_time ON "_s + table + u" (idfac, \"time\")"_s);
    }
    // dHzdzfz has no `idm` and integer values. notes uses AUTOINCREMENT, so it gets an
    // sqlite_sequence entry that the test checks survives.
    ok = ok
        && raw.Exec(u"CREATE TABLE dHzdzfz (idfac INTEGER, \"time\" TEXT, e1 INTEGER, e2 INTEGER, e3 INTEGER, "
                    "e4 INTEGER, e5 INTEGER, e6 INTEGER, e7 INTEGER, e8 INTEGER)"_s)
        && raw.Exec(u"CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, txt TEXT)"_s)
        && raw.Exec(u"CREATE INDEX ix_notes_txt ON notes (txt)"_s);
    // The recursive series runs i = 0..rows, which gives minutes × 4 rows; for example, 1500
    // minutes gives 6000 rows per table.
    const QString rows = QString::number(minutes * 4 - 1);
    const QString series = u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < "_s + rows
        + u") "_s;
    // Station numbers go i = 0→4, 1→3, 2→2, 3→1, so each minute's stations arrive in the reverse
    // of key order.
    const QString station = u"4 - i % 4"_s;
    // Each group of four rows shares one minute, i / 4 minutes after the series start; for
    // example, i = 5 falls in minute 1.
    const QString time = u"strftime('%Y-%m-%d %H:%M:%S', '2024-03-01', '+' || (i / 4) || ' minutes')"_s;
    for (const QString& table : {u"dCurrent"_s, u"dHistory"_s}) {
        ok = ok
            && raw.Exec(series + u"INSERT INTO "_s + table + u" (idfac, \"time\", e1, e2, e16) SELECT "_s + station
                        + u", "_s + time + u", i * 0.25, -i, NULL FROM n"_s);
    }
    // dHistory gets two extra rows. Station 1's row has a time before the series and is stored
    // last. Station 2's row repeats the (station, time) that i = 2 already holds. Deleting 'b'
    // leaves notes with one row but a sequence of 2.
    ok = ok
        && raw.Exec(series + u"INSERT INTO dHzdzfz (idfac, \"time\", e1, e8) SELECT "_s + station + u", "_s + time
                    + u", i, i % 7 FROM n"_s)
        && raw.Exec(u"INSERT INTO dHistory (idfac, \"time\", e1) VALUES (1, '2024-02-29 23:00:00', 99)"_s)
        && raw.Exec(u"INSERT INTO dHistory (idfac, \"time\", e1) VALUES (2, '2024-03-01 00:00:00', 98)"_s)
        && raw.Exec(u"INSERT INTO notes (txt) VALUES ('a'), ('b')"_s) && raw.Exec(u"DELETE FROM notes WHERE txt = 'b'"_s);
    // A dCurrent row with no time, which cannot take a place in (station, time) order.
    if (unkeyed)
        ok = ok && raw.Exec(u"INSERT INTO dCurrent (idfac, e1) VALUES (1, 7.5)"_s);
    return ok;
}

// Every row of a table with its row id, in (station, time, row id) order; in a
// table of the new form the rows are read as stored, without sorting.
QString Dump(DbConnection& conn, const QString& table, bool asStored)
{
    // The probe with LIMIT 0 tells whether `idm` exists without reading rows. The old dHzdzfz has
    // no `idm`, so its rowid stands in, and the rewritten file must show the same numbers under
    // `idm` for the dumps to match.
    const bool hasIdm = QSqlQuery(conn.Db()).exec(u"SELECT idm FROM "_s + table + u" LIMIT 0"_s);
    const QString idm = hasIdm ? u"idm"_s : u"rowid"_s;
    QString sql = u"SELECT "_s + idm + u", idfac, \"time\""_s + ValueList(table) + u" FROM "_s + table;
    // NOT INDEXED makes SQLite scan the table itself, so a clustered table comes back in its key
    // order. Comparing this unsorted read with a sorted read of the old file shows the storage
    // order.
    sql += asStored ? u" NOT INDEXED"_s : u" ORDER BY idfac, \"time\", "_s + idm;
    QSqlQuery q(conn.Db());
    if (!q.exec(sql))
        return u"error: "_s + sql;
    QStringList out;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << (q.isNull(i) ? u"-"_s : q.value(i).toString());
        out << row.join(u',');
    }
    return out.join(u'\n');
}

// A snapshot of one file, compared as a whole before and after a rewrite.
struct Contents
{
    QStringList tables;     // Dump in key order, one per data table
    QString notes;
    QString sequence;
};

// If the file cannot be opened, this returns an empty Contents, which fails any comparison with a
// real snapshot.
Contents Read(const QString& path, bool asStored)
{
    Contents c;
    DbConnection conn;
    if (!conn.Open(DbConnectionSettings::SqliteFile(path), u"test-read", DbKind::None))
        return c;
    for (const QString& table : kTables)
        c.tables << Dump(conn, table, asStored);
    QSqlQuery q(conn.Db());
    q.exec(u"SELECT group_concat(id || ':' || txt) FROM notes"_s);
    c.notes = q.next() ? q.value(0).toString() : QString();
    q.exec(u"SELECT group_concat(name || ':' || seq) FROM sqlite_sequence"_s);
    c.sequence = q.next() ? q.value(0).toString() : QString();
    return c;
}

// A table counts as clustered when its CREATE statement in sqlite_master contains WITHOUT ROWID.
bool IsClustered(const QString& path, const QString& table)
{
    DbConnection conn;
    if (!conn.Open(DbConnectionSettings::SqliteFile(path), u"test-shape", DbKind::None))
        return false;
    QSqlQuery q(conn.Db());
    q.exec(u"SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '"_s + table + u"'"_s);
    return q.next() && q.value(0).toString().contains(u"WITHOUT ROWID"_s);
}

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// `total` stays at -1 until the first call. `monotonic` turns false if `done` ever falls or
// `total` changes between calls.
struct Calls
{
    QList<qint64> done;
    qint64 total = -1;
    bool monotonic = true;
};

// Sets 300-row batches and 2^40 free bytes, so the space check passes. The callback captures
// `calls` by reference, so `calls` must outlive the Run.
DataFileRewrite::Options Recording(Calls& calls, qint64 stopAt = -1)
{
    DataFileRewrite::Options options;
    options.batchRows = 300;
    options.freeBytes = qint64(1) << 40;
    options.progress = [&calls, stopAt](qint64 done, qint64 total) {
        if (!calls.done.isEmpty() && (done < calls.done.last() || total != calls.total))
            calls.monotonic = false;
        calls.done << done;
        calls.total = total;
        // Returning false asks the rewrite to stop. With `stopAt` at -1 it never stops; otherwise
        // it stops at the first report of `done` ≥ `stopAt`.
        return stopAt < 0 || done < stopAt;
    };
    return options;
}

// Checks the work, aside and packed files and the SQLite rollback journal.
bool NoLeftovers(const QString& path)
{
    return !QFile::exists(DataFileRewrite::WorkPath(path)) && !QFile::exists(DataFileRewrite::AsidePath(path))
        && !QFile::exists(DataFileRewrite::PackedPath(path)) && !QFile::exists(path + u"-journal"_s);
}

} // namespace

void TestDataFileRewrite::rewriteKeepsEveryRowInKeyOrder()
{
    TempDatabases dbs;
    const QString path = dbs.SqliteFile(u"dat.db"_s).path;
    // 1500 minutes gives 6000 rows in each data table.
    QVERIFY(MakeOldFile(path, 1500));
    const Contents before = Read(path, false);
    // Needed must be true for the old file, or the later check that it turns false would prove
    // nothing.
    QVERIFY(DataFileRewrite::Needed(path));

    Calls calls;
    const DataFileRewrite::Result result = DataFileRewrite::Run(path, Recording(calls));
    QCOMPARE(int(result.outcome), int(DataFileRewrite::Outcome::Done));
    QVERIFY2(NoLeftovers(path), "files of the rewrite left behind");
    QVERIFY(!DataFileRewrite::Needed(path));
    for (const QString& table : kTables)
        QVERIFY2(IsClustered(path, table), qPrintable(table));

    // Same rows and row ids, stored in key order; other tables as they were.
    const Contents after = Read(path, true);
    QCOMPARE(after.tables, before.tables);
    QCOMPARE(after.notes, u"1:a"_s);
    QCOMPARE(after.sequence, before.sequence);
    // The sequence stays at 2 although only id 1 is left, so it is carried over rather than worked
    // out from the rows.
    QCOMPARE(after.sequence, u"notes:2"_s);

    // Progress in batches, never back, ending at every row of the file.
    const qint64 rows = 3 * 6000 + 2 + 1;
    QVERIFY(calls.monotonic);
    QCOMPARE(calls.total, rows);
    QCOMPARE(calls.done.first(), 0);
    QCOMPARE(calls.done.last(), rows);
    // 18003 / 300 = 60, so there must be more than one call for each 300-row batch.
    QVERIFY(calls.done.size() > rows / 300);

    // The program opens it as one of its own, keys and row ids in place.
    {
        DbConnection conn;
        QVERIFY2(conn.Open(DbConnectionSettings::SqliteFile(path), u"test-data", DbKind::Data),
                 qPrintable(conn.LastError()));
        QSqlQuery q(conn.Db());
        // Opening as DbKind::Data must accept the file, and it must then hold one `ix_…_idm` index
        // for each data table.
        QVERIFY(q.exec(u"SELECT count(*) FROM sqlite_master WHERE name LIKE 'ix_%_idm'"_s) && q.next());
        QCOMPARE(q.value(0).toInt(), 3);
    }

    // No larger than a file that took the same rows as they came.
    const QString fresh = dbs.SqliteFile(u"fresh.db"_s).path;
    {
        DbConnection conn;
        QVERIFY(conn.Open(DbConnectionSettings::SqliteFile(fresh), u"test-fresh", DbKind::Data));
        QVERIFY(conn.Exec(u"ATTACH DATABASE '"_s + path + u"' AS src"_s));
        QVERIFY(conn.Exec(u"BEGIN"_s));
        for (const QString& table : kTables) {
            const QString cols = u"idm, idfac, \"time\""_s + ValueList(table);
            QVERIFY(conn.Exec(u"INSERT INTO main."_s + table + u" ("_s + cols + u") SELECT "_s + cols + u" FROM src."_s
                              + table + u" ORDER BY idm"_s));
        }
        QVERIFY(conn.Exec(u"CREATE TABLE notes AS SELECT * FROM src.notes"_s));
        QVERIFY(conn.Exec(u"COMMIT"_s));
        QVERIFY(conn.Exec(u"DETACH DATABASE src"_s));
    }
    const qint64 rewritten = QFileInfo(path).size();
    const qint64 grown = QFileInfo(fresh).size();
    // The rewritten file may exceed the grown one by no more than 2 × 16384 bytes.
    QVERIFY2(rewritten <= grown + 2 * 16384,
             qPrintable(QString::number(rewritten) + u" > "_s + QString::number(grown)));
}

void TestDataFileRewrite::tableWithUnkeyedRowsIsCopiedAsItIs()
{
    TempDatabases dbs;
    const QString path = dbs.SqliteFile(u"dat.db"_s).path;
    // 50 minutes gives 200 rows per table. The timeless dCurrent row must keep dCurrent a rowid
    // table while dHistory is still clustered.
    QVERIFY(MakeOldFile(path, 50, true));
    const Contents before = Read(path, false);
    Calls calls;
    QCOMPARE(int(DataFileRewrite::Run(path, Recording(calls)).outcome), int(DataFileRewrite::Outcome::Done));
    QVERIFY(!IsClustered(path, u"dCurrent"_s));
    QVERIFY(IsClustered(path, u"dHistory"_s));
    QCOMPARE(Read(path, false).tables, before.tables);
    // 200 rows in each of three tables, the two extra dHistory rows, the notes row and the unkeyed
    // dCurrent row: 604.
    QCOMPARE(calls.done.last(), 3 * 200 + 2 + 1 + 1);
    // The table that stayed is not a reason to rewrite again at every start,
    // though its shape alone still looks like one.
    QVERIFY(!DataFileRewrite::Needed(path));
    // The default check looks past the table kept as it was, while `Check::Shape` still reports
    // it.
    QVERIFY(DataFileRewrite::Needed(path, DataFileRewrite::Check::Shape));
}

void TestDataFileRewrite::interruptedRewriteLeavesTheOldFile_data()
{
    // What a stop leaves, made as a crash would leave it.
    QTest::addColumn<QString>("leftover");
    // An empty leftover means the test adds no crash files and only checks a clean stop.
    QTest::newRow("stopped from the progress") << u""_s;
    QTest::newRow("unfinished new file") << u"work"_s;
    QTest::newRow("new file and its unfinished packed copy") << u"packed"_s;
    QTest::newRow("old file set aside, new one not yet in place") << u"aside"_s;
    QTest::newRow("new file in place, old one not yet removed") << u"both"_s;
}

void TestDataFileRewrite::interruptedRewriteLeavesTheOldFile()
{
    QFETCH(QString, leftover);
    TempDatabases dbs;
    const QString path = dbs.SqliteFile(u"dat.db"_s).path;
    // 500 minutes gives 2000 rows per table, so the stop at 3000 falls well before the 6004 total.
    QVERIFY(MakeOldFile(path, 500));
    const Contents before = Read(path, false);
    const QByteArray oldBytes = Bytes(path);

    Calls calls;
    QCOMPARE(int(DataFileRewrite::Run(path, Recording(calls, 3000)).outcome), int(DataFileRewrite::Outcome::Stopped));
    // The stop comes on the first report at or past 3000, before the end. The old file must then
    // be byte for byte the same, with no work files left.
    QVERIFY(calls.done.last() >= 3000 && calls.done.last() < calls.total);
    QCOMPARE(Bytes(path), oldBytes);
    QVERIFY(NoLeftovers(path));

    const QString work = DataFileRewrite::WorkPath(path);
    const QString aside = DataFileRewrite::AsidePath(path);
    // A truncated copy of the first 40000 bytes stands in for a half-written work file. For "work"
    // the loop stops after the first file, and for "packed" it also writes the packed file.
    if (leftover == u"work"_s || leftover == u"packed"_s) {
        for (const QString& file : {work, DataFileRewrite::PackedPath(path)}) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(oldBytes.left(40000));
            if (leftover == u"work"_s)
                break;
        }
    } else if (leftover == u"aside"_s) {
        // With no file at the path and only the aside copy left, the next run has to bring the
        // data back from the aside copy.
        QVERIFY(QFile::rename(path, aside));
    } else if (leftover == u"both"_s) {
        // Both the file and the aside copy exist, as after the new file was put in place but
        // before the old one was removed.
        QVERIFY(QFile::copy(path, aside));
    }

    Calls again;
    // Whatever was left, a second run must finish, clear every leftover and report progress up to
    // its total.
    QCOMPARE(int(DataFileRewrite::Run(path, Recording(again)).outcome), int(DataFileRewrite::Outcome::Done));
    QVERIFY(NoLeftovers(path));
    QCOMPARE(again.done.last(), again.total);
    QCOMPARE(Read(path, true).tables, before.tables);
}

void TestDataFileRewrite::tooLittleSpaceRefusesWithoutTouchingTheFile()
{
    TempDatabases dbs;
    const QString path = dbs.SqliteFile(u"dat.db"_s).path;
    QVERIFY(MakeOldFile(path, 200));
    const QByteArray oldBytes = Bytes(path);
    const qint64 needed = DataFileRewrite::BytesNeeded(path);
    // The rewrite needs more room than the file itself, so giving exactly the file size as free
    // space would also be refused.
    QVERIFY(needed > oldBytes.size());

    Calls calls;
    DataFileRewrite::Options options = Recording(calls);
    // One byte short of `needed`, so the test pins down the boundary.
    options.freeBytes = needed - 1;
    const DataFileRewrite::Result refused = DataFileRewrite::Run(path, options);
    QCOMPARE(int(refused.outcome), int(DataFileRewrite::Outcome::NoSpace));
    QCOMPARE(refused.bytesNeeded, needed);
    QCOMPARE(refused.bytesFree, needed - 1);
    QCOMPARE(QDir(refused.folder), QFileInfo(path).absoluteDir());
    // No progress call at all, so the refusal happens before any row is read.
    QVERIFY(calls.done.isEmpty());
    QCOMPARE(Bytes(path), oldBytes);
    QVERIFY(NoLeftovers(path));

    // Free space equal to `needed` is enough, so the check is "at least needed".
    options.freeBytes = needed;
    QCOMPARE(int(DataFileRewrite::Run(path, options).outcome), int(DataFileRewrite::Outcome::Done));
}

void TestDataFileRewrite::startRewritesTheLocalDataFile()
{
    TempAppDir app;
    QVERIFY(app.isValid());
    RecordingMessageBox boxes;
    // Language 1 is set before the messages are built, and language 0 is set back at the end.
    Session::Set(Session::WithLanguage(1));
    const QString path = app.filePath(u"Data/Access/dat.db"_s);
    // The file is removed first so that MakeOldFile builds a new old-form file at the program's
    // local data path.
    QFile::remove(path);
    QVERIFY(MakeOldFile(path, 100));
    const QByteArray oldBytes = Bytes(path);
    QVERIFY(DataFileRewriteDue(app.folder()));

    // Too little room: said with the bytes and the folder, and the file is kept.
    QList<qint64> seen;
    const auto progress = [&seen](qint64 done, qint64) { seen << done; };
    // The third argument is the free space to assume. Its 1000 must show in the message next to
    // the bytes needed and the native-separator folder.
    RewriteOldDataFile(app.folder(), progress, 1000);
    QCOMPARE(boxes.count(), 1);
    const QString text = boxes.last().text;
    QVERIFY2(text.contains(QString::number(DataFileRewrite::BytesNeeded(path)))
                 && text.contains(QDir::toNativeSeparators(QFileInfo(path).absolutePath())) && text.contains(u"1000"_s),
             qPrintable(text));
    QCOMPARE(Bytes(path), oldBytes);
    QVERIFY(seen.isEmpty());

    // Without the limit the rewrite finishes with no further message. 100 minutes gives 400 rows
    // per table, so the last count is 1203.
    RewriteOldDataFile(app.folder(), progress);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(seen.last(), 3 * 400 + 2 + 1);
    QVERIFY(!DataFileRewriteDue(app.folder()));
    QVERIFY(IsClustered(path, u"dHistory"_s));
    // After the rewrite, the program's own test of the data connection passes on the same folder.
    QVERIFY(TestDataDbConnection(app.folder(), app.log()));
    Session::Set(Session::WithLanguage(0));
}

CORVANE_TEST(TestDataFileRewrite)
#include "tst_datafilerewrite.moc"
