/*
 * Writes logger-disk files into a temporary directory and runs HistoryImporter against a fresh
 * SQLite or PostgreSQL database, then checks what reaches dHistory. Request builds a
 * HistoryImportRequest whose scaling makes stored values easy to predict. At builds one RawRecord
 * from March 2024 whose words count up from a given first value. Scalar reads one number back.
 * Tests with the engines() data table run once per engine and skip the PostgreSQL row when no
 * server is available. The last test routes the connection through ServerProxy to lose or stall
 * the answer to a COMMIT.
 */
#include "ServerProxy.h"
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "UnreadableFile.h"

#include "core/acquisition/import/HistoryImport.h"
#include "core/acquisition/loggerdisk/LoggerDiskWriter.h"
#include "core/storage/DbConnection.h"
#include "core/storage/WorkGuard.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;
using namespace LoggerDisk;

// Needed so DbEngine can be a QTest data column.
Q_DECLARE_METATYPE(DbEngine)

namespace {

// Word i is first + i, so with the default 100, word 0 is 100 and word 15 is 115.
RawRecord At(int day, int hour, int minute, quint16 first = 100)
{
    RawRecord r;
    r.year = 2024;
    r.month = 3;
    r.day = day;
    r.hour = hour;
    r.minute = minute;
    for (size_t i = 0; i < r.words.size(); ++i)
        r.words[i] = static_cast<quint16>(first + i);
    return r;
}

// Channel 1 × 0.1 with one decimal, channel 2 + 1, the rest as they come.
HistoryImportRequest Request(const QString& root, int facType = 2)
{
    // facIndex 3 becomes the idfac that the stored rows carry; every channel stores two decimals
    // except channel 1, which stores one.
    HistoryImportRequest request;
    request.root = root;
    request.facIndex = 3;
    request.facType = facType;
    for (int k = 0; k < 16; ++k) {
        request.scaling.ratio[k] = 1;
        request.scaling.offset[k] = 0;
        request.scaling.dots[k] = 2;
    }
    request.scaling.ratio[0] = 0.1;
    request.scaling.dots[0] = 1;
    request.scaling.offset[1] = 1;
    return request;
}

// Returns -1 if preparing or running the query fails or it yields no row, which no count can
// equal.
qlonglong Scalar(DbConnection& conn, const QString& sql)
{
    QSqlQuery q(conn.Db());
    if (!conn.Prepare(q, sql) || !conn.Run(q) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

} // namespace

class TestHistoryImport : public QObject
{
    Q_OBJECT

private slots:
    void storedValuesRoundAndKeepMissing();
    void importsOnceAndSkipsDuplicates_data() { engines(); }
    void importsOnceAndSkipsDuplicates();
    void missingFilesAndBadRecords_data() { engines(); }
    void missingFilesAndBadRecords();
    void portableChannelsAfterTenAreMissing_data() { engines(); }
    void portableChannelsAfterTenAreMissing();
    void channelsWithoutElementAreMissing_data();
    void channelsWithoutElementAreMissing();
    void cancelStopsAfterTheFileInHand();
    void readErrorEndsTheImport();
    void unansweredCommitIsSettledFromTheStoredTimes_data();
    void unansweredCommitIsSettledFromTheStoredTimes();

private:
    void engines();
    bool openFresh(TempDatabases& dbs, DbConnection& conn);
};

// The row tags "sqlite" and "postgres" are what openFresh reads to choose the engine.
void TestHistoryImport::engines()
{
    QTest::addColumn<DbEngine>("engine");
    QTest::newRow("sqlite") << DbEngine::Sqlite;
    QTest::newRow("postgres") << DbEngine::Postgres;
}

bool TestHistoryImport::openFresh(TempDatabases& dbs, DbConnection& conn)
{
    // The engine comes from the current data tag; without a tag, SQLite is used.
    const DbEngine engine = QTest::currentDataTag() && QByteArray(QTest::currentDataTag()) == "postgres"
        ? DbEngine::Postgres
        : DbEngine::Sqlite;
    // No PostgreSQL server available: returns false so OPEN_OR_SKIP skips the row.
    if (engine == DbEngine::Postgres && !TempDatabases::HasPostgres())
        return false;
    QString error;
    const DbConnectionSettings settings = dbs.Fresh(engine, &error);
    // A server exists but no database could be created, so the whole run aborts rather than
    // skipping.
    if (settings.engine == DbEngine::Postgres && settings.database.isEmpty())
        qFatal("%s", qPrintable(error));
    if (!conn.Open(settings, u"test-import", DbKind::Data))
        qFatal("%s", qPrintable(conn.LastError()));
    return true;
}

// Expands to an unbraced if, so it must stand as a statement of its own.
#define OPEN_OR_SKIP(dbs, conn)                                             \
    if (!openFresh(dbs, conn))                                              \
        QSKIP(TempDatabases::PostgresSkipReason());

void TestHistoryImport::storedValuesRoundAndKeepMissing()
{
    // Values are rounded to `dots` decimals, half away from zero: 12.346 gives 12.35 and -0.05
    // gives -0.1. Values a hair off the no-value 32767 come back as exactly 32767.
    QCOMPARE(HistoryImporter::StoredValue(12.346, 2), 12.35);
    QCOMPARE(HistoryImporter::StoredValue(-0.05, 1), -0.1);
    QCOMPARE(HistoryImporter::StoredValue(32767.0000004, 1), 32767.0);
    QCOMPARE(HistoryImporter::StoredValue(32767.0005, 3), 32767.0);
    QCOMPARE(HistoryImporter::StoredValue(7.6, 0), 8.0);
}

void TestHistoryImport::importsOnceAndSkipsDuplicates()
{
    TempDatabases dbs;
    DbConnection conn;
    OPEN_OR_SKIP(dbs, conn);
    QTemporaryDir disk;
    QList<RawRecord> first;
    // The first file has 15 records at minutes 0 to 14, plus a repeat of minute 2; the second file
    // has 2 records. That gives 17 stored and 1 duplicate.
    for (int i = 0; i < 15; ++i)
        first.append(At(1, 0, i));
    first[4].words[0] = 0x7FFF;  // missing: stored as it is, not scaled
    first.append(At(1, 0, 2));   // the same time twice on the disk: stored once
    QList<RawRecord> second{At(2, 10, 0), At(2, 10, 10)};
    QVERIFY(WriteRecords(disk.path(), 2, {first, second}));

    HistoryImporter importer(conn);
    QList<int> progress;
    // The callback runs after each file with the file number and the running stored count: 1, 15,
    // then 2, 17.
    const HistoryImportResult result = importer.Run(Request(disk.path()), [&](int file, int files, int stored, int) {
        QCOMPARE(files, 2);
        progress << file << stored;
    });
    QVERIFY2(result.dbError.isEmpty(), qPrintable(result.dbError));
    QVERIFY(result.indexRead);
    QCOMPARE(result.stored, 17);
    QCOMPARE(result.duplicates, 1);
    QCOMPARE(progress, (QList<int>{1, 15, 2, 17}));
    QCOMPARE(Scalar(conn, u"SELECT count(*) FROM dHistory WHERE idfac = 3"_s), qlonglong(17));

    QSqlQuery q(conn.Db());
    QVERIFY(conn.Prepare(q, u"SELECT e1, e2, e3, e16 FROM dHistory WHERE idfac = 3 ORDER BY \"time\""_s));
    QVERIFY(conn.Run(q));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), 10.0);  // 100 × 0.1
    QCOMPARE(q.value(1).toDouble(), 102.0); // 101 + 1
    // Word 2 is 102 and stays 102 under ratio 1 and offset 0; e16 is word 15, 115.
    QCOMPARE(q.value(2).toDouble(), 102.0);
    QCOMPARE(q.value(3).toDouble(), 115.0);
    // Four more rows reach minute 4, the record whose first word was set to 0x7FFF.
    for (int i = 0; i < 4; ++i)
        QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), 32767.0);

    // The same disk again adds nothing.
    const HistoryImportResult again = importer.Run(Request(disk.path()));
    QCOMPARE(again.stored, 0);
    // All 18 records on the disk, repeats included, are now duplicates.
    QCOMPARE(again.duplicates, 18);
    QCOMPARE(Scalar(conn, u"SELECT count(*) FROM dHistory"_s), qlonglong(17));

    // Another station takes the same times.
    HistoryImportRequest other = Request(disk.path());
    other.facIndex = 4;
    // Duplicates are judged per idfac, so station 4 stores all 17 again.
    QCOMPARE(importer.Run(other).stored, 17);
}

void TestHistoryImport::missingFilesAndBadRecords()
{
    TempDatabases dbs;
    DbConnection conn;
    OPEN_OR_SKIP(dbs, conn);
    QTemporaryDir disk;
    // 29 February 2024 is valid; the 30th and the year 2100 are refused, giving invalid = 2. The
    // record in 003 is the second stored one.
    RawRecord feb29 = At(1, 1, 1);
    feb29.month = 2;
    feb29.day = 29;
    RawRecord feb30 = feb29;
    feb30.day = 30;
    RawRecord century = At(1, 1, 1);
    century.year = 2100; // year byte 100: refused
    QVERIFY(WriteRecords(disk.path(), 7, {{feb29, feb30, century}, {}, {At(5, 5, 5)}, {At(6, 6, 6)}}));
    QVERIFY(QFile::remove(disk.filePath(u"002.TXT"_s)));
    QVERIFY(QFile::remove(disk.filePath(u"004.TXT"_s)));
    // Names written in lower case elsewhere are found.
    QVERIFY(QFile::rename(disk.filePath(u"003.TXT"_s), disk.filePath(u"003.txt"_s)));

    HistoryImporter importer(conn);
    HistoryImportResult result = importer.Run(Request(disk.path(), 7));
    QCOMPARE(result.stored, 2);
    QCOMPARE(result.invalid, 2);
    QCOMPARE(result.missingFiles, (QStringList{u"002.TXT"_s, u"004.TXT"_s}));
    QCOMPARE(Scalar(conn, u"SELECT count(*) FROM dHistory WHERE \"time\" = '2024-02-29 01:01:00'"_s), qlonglong(1));

    // An index naming more files than a disk has reads the 100 there can be.
    QFile index(disk.filePath(u"CFG.INF"_s));
    QVERIFY(index.open(QIODevice::ReadWrite));
    // Overwrites the first byte of CFG.INF with a count above 100.
    QVERIFY(index.write("\xC8", 1) == 1);
    index.close();
    result = importer.Run(Request(disk.path(), 7));
    QVERIFY(result.countClamped);
    QCOMPARE(result.filesInUse, 100);
    // Of files 001 to 100, only 001 and 003 exist, so 98 are missing. Nothing is stored because
    // every record there is already in the database.
    QCOMPARE(result.missingFiles.size(), qsizetype(98));
    QCOMPARE(result.missingFiles.last(), u"100.TXT"_s);
    QCOMPARE(result.stored, 0);

    // No index, or a type without disk records: nothing.
    QVERIFY(!importer.Run(Request(disk.path(), 9)).supported);
    QVERIFY(index.remove());
    result = importer.Run(Request(disk.path(), 7));
    QVERIFY(!result.indexRead);
    QCOMPARE(result.stored, 0);
}

void TestHistoryImport::portableChannelsAfterTenAreMissing()
{
    TempDatabases dbs;
    DbConnection conn;
    OPEN_OR_SKIP(dbs, conn);
    QTemporaryDir disk;
    RawRecord r = At(9, 9, 9);
    // On the portable type, words 11 and 12 form the count on e10: 0x0001 × 65536 + 0x8000 =
    // 98304. Every later column reads as missing.
    r.words[11] = 0x0001;
    r.words[12] = 0x8000;
    QVERIFY(WriteRecords(disk.path(), 4, {{r}}));
    HistoryImporter importer(conn);
    HistoryImportRequest request = Request(disk.path(), 4);
    QCOMPARE(importer.Run(request).stored, 1);
    QSqlQuery q(conn.Db());
    QVERIFY(conn.Prepare(q, u"SELECT e10, e11, e12, e13, e14, e16 FROM dHistory"_s));
    QVERIFY(conn.Run(q));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), 98304.0);
    for (int i = 1; i < 6; ++i)
        QCOMPARE(q.value(i).toDouble(), 32767.0);
}

void TestHistoryImport::channelsWithoutElementAreMissing_data()
{
    QTest::addColumn<int>("facType");
    for (const int type : {1, 2, 3, 4, 5, 6, 7, 8})
        QTest::addRow("type %d", type) << type;
}

void TestHistoryImport::channelsWithoutElementAreMissing()
{
    QFETCH(int, facType);
    TempDatabases dbs;
    DbConnection conn;
    QVERIFY(conn.Open(dbs.SqliteFile(), u"test-import", DbKind::Data));
    QTemporaryDir disk;
    RawRecord r = At(9, 9, 9, 359);   // a bearing, a coordinate, a count: whatever the words say
    QVERIFY(WriteRecords(disk.path(), facType, {{r}}));
    // As the registry scales a station whose channels' elements are gone.
    HistoryImportRequest request = Request(disk.path(), facType);
    for (int k = 0; k < 16; ++k) {
        // Codes alternate 109 and 144 with ratio 0 and offset kMissingValue, as the registry
        // scales channels whose elements are gone; every column must store 32767 whatever the
        // words say.
        request.scaling.codes[k] = k % 2 == 0 ? 109 : 144;
        request.scaling.baseCodes[k] = request.scaling.codes[k];
        request.scaling.ratio[k] = 0.0;
        request.scaling.offset[k] = kMissingValue;
    }
    QCOMPARE(HistoryImporter(conn).Run(request).stored, 1);
    QSqlQuery q(conn.Db());
    QVERIFY(conn.Prepare(q, u"SELECT e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15, e16 FROM dHistory"_s));
    QVERIFY(conn.Run(q));
    QVERIFY(q.next());
    for (int k = 0; k < 16; ++k)
        QCOMPARE(q.value(k).toDouble(), 32767.0);
}

void TestHistoryImport::cancelStopsAfterTheFileInHand()
{
    TempDatabases dbs;
    DbConnection conn;
    QVERIFY(conn.Open(dbs.SqliteFile(), u"test-import", DbKind::Data));
    QTemporaryDir disk;
    QVERIFY(WriteRecords(disk.path(), 3, {{At(1, 1, 1), At(1, 1, 2)}, {At(2, 1, 1)}, {At(3, 1, 1)}}));
    std::atomic_bool cancel = false;
    HistoryImporter importer(conn);
    // The callback raises the cancel flag after the first file, so only that file's 2 records are
    // stored and the import stops.
    const HistoryImportResult result = importer.Run(Request(disk.path(), 3), [&](int, int, int, int) { cancel = true; },
                                                    &cancel);
    QVERIFY(result.cancelled);
    QCOMPARE(result.stored, 2);
    QCOMPARE(Scalar(conn, u"SELECT count(*) FROM dHistory"_s), qlonglong(2));
}

void TestHistoryImport::readErrorEndsTheImport()
{
    TempDatabases dbs;
    DbConnection conn;
    QVERIFY(conn.Open(dbs.SqliteFile(), u"test-import", DbKind::Data));
    QTemporaryDir disk;
    QVERIFY(WriteRecords(disk.path(), 3, {{At(1, 1, 1), At(1, 1, 2)}, {At(2, 1, 1)}, {At(3, 1, 1)}}));
    // The second file cannot be read; the first file's 2 records are already stored, and the error
    // names the failing file.
    QVERIFY(MakeUnreadableFile(disk.filePath(u"002.TXT"_s)));
    HistoryImporter importer(conn);
    const HistoryImportResult result = importer.Run(Request(disk.path(), 3));
    // What was read before the failure is stored; nothing behind it is read.
    QVERIFY2(result.readError.startsWith(u"002.TXT: "_s), qPrintable(result.readError));
    QCOMPARE(result.stored, 2);
    QCOMPARE(Scalar(conn, u"SELECT count(*) FROM dHistory"_s), qlonglong(2));
}

void TestHistoryImport::unansweredCommitIsSettledFromTheStoredTimes_data()
{
    QTest::addColumn<bool>("cancelWhileSilent");
    // The answer to the first file's COMMIT is lost and the session goes:
    // the server answers the next one, and its stored times say the rows are in.
    QTest::newRow("answer lost") << false;
    // The path is silent from the COMMIT on, and the import is cancelled
    // meanwhile: nothing is said of those rows but that it is not known.
    QTest::newRow("silent, then cancelled") << true;
}

// A server's answer to a data file's COMMIT does not come: the rows are
// counted stored only when the server says they are, and never told failed
// when they went in.
void TestHistoryImport::unansweredCommitIsSettledFromTheStoredTimes()
{
    QFETCH(bool, cancelWhileSilent);
    if (!TempDatabases::HasPostgres())
        QSKIP(TempDatabases::PostgresSkipReason());
    TempDatabases dbs;
    QString error;
    const DbConnectionSettings server = dbs.CreatePostgres(&error);
    QVERIFY2(!server.database.isEmpty(), qPrintable(error));
    ServerProxy proxy(quint16(server.port));
    // Shortened timeouts for this test; the scope guard restores 10 and 10000 on every exit path.
    DbConnection::SetTimeouts(1, 10000);
    const auto timeouts = qScopeGuard([] { DbConnection::SetTimeouts(10, 10000); });
    WorkGuard work(1, 1000);
    DbConnection conn;
    // The guard's cancel flag is passed to Run below, so work.Cancel() stops the import.
    work.Guard(conn);
    QVERIFY2(conn.Open(proxy.Through(server), u"test-import", DbKind::Data), qPrintable(conn.LastError()));
    QTemporaryDir disk;
    QVERIFY(WriteRecords(disk.path(), 2, {{At(1, 1, 1), At(1, 1, 2), At(1, 1, 3)}, {At(2, 1, 1)}}));
    std::thread cancel;
    if (cancelWhileSilent) {
        // The proxy stalls once the first file's COMMIT has been sent, and the thread cancels the
        // work 3 seconds later.
        proxy.StallAtCommitOnceSent("INSERT INTO dHistory");
        cancel = std::thread([&work] {
            std::this_thread::sleep_for(std::chrono::milliseconds(3000));
            work.Cancel();
        });
    } else {
        proxy.LoseNextCommitAnswer();
    }

    HistoryImporter importer(conn);
    const HistoryImportResult result = importer.Run(Request(disk.path()), {}, &work.CancelFlag());
    // Joined before the checks so the thread never outlives `work`.
    if (cancel.joinable())
        cancel.join();
    // Releasing the stall lets the held COMMIT complete on the server.
    proxy.Stall(false);
    DbConnection check;
    // A direct connection to the server, not through the proxy, checks what is actually stored.
    QVERIFY(check.Open(server, u"test-check", DbKind::Data));
    if (cancelWhileSilent) {
        // The cancelled file's 3 rows count as unsettled, not stored, yet the server ends up
        // holding them.
        QCOMPARE(result.stored, 0);
        QCOMPARE(result.unsettled, 3);
        QVERIFY(!result.dbError.isEmpty());
        // The COMMIT reached the server: the rows are in, as the next import finds.
        QTRY_COMPARE(Scalar(check, u"SELECT count(*) FROM dHistory WHERE idfac = 3"_s), qlonglong(3));
    } else {
        QCOMPARE(proxy.CommitAnswersLost(), 1);
        QVERIFY2(result.dbError.isEmpty(), qPrintable(result.dbError));
        QCOMPARE(result.unsettled, 0);
        // 3 + 1: the first file's rows are counted once the stored times confirm them, even though
        // their COMMIT answer was lost.
        QCOMPARE(result.stored, 4);
        QCOMPARE(Scalar(check, u"SELECT count(*) FROM dHistory WHERE idfac = 3"_s), qlonglong(4));
    }
}

CORVANE_TEST(TestHistoryImport)
#include "tst_historyimport.moc"
