#include "IntakeFolder.h"
#include "OpenIntake.h"
#include "RecordAt.h"
#include "ServerProxy.h"
#include "TempAppDir.h"
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "TimeZone.h"

#include "core/common/LogFile.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "core/monitor/HistoryStore.h"
#include "core/registry/FrameStatus.h"
#include "core/monitor/RealtimeIntake.h"
#include "core/shell/MainFrameState.h"
#include "core/storage/DbConnection.h"

#include <QSqlQuery>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(DbEngine)

namespace {

constexpr double kRefused = -999;   // the value the refusing trigger turns away

COneData Record(int minute, double e1, double e2, quint8 status0 = 0)
{
    COneData r = RecordAt(2024, 6, 3, 10, minute);
    r.valid = 1;
    r.value[0] = e1;
    r.value[1] = e2;
    r.dots.fill(1);
    r.status = {status0, 1, 0, 0, 0, 0, 0, 1};
    return r;
}

// Rows of a table in time order: "idfac|time|e1|e2…" (the first `columns` values).
QStringList Rows(const DbConnectionSettings& settings, const QString& table, int columns)
{
    DbConnection conn;
    if (!conn.Open(settings, u"test-history-rows", DbKind::None))
        return {u"cannot open: "_s + conn.LastError()};
    QString sql = u"SELECT idfac, \"time\""_s;
    for (int i = 1; i <= columns; ++i)
        sql += u", e"_s + QString::number(i);
    QSqlQuery q(conn.Db());
    if (!q.exec(sql + u" FROM "_s + table + u" ORDER BY \"time\""_s))
        return {u"cannot read "_s + table};
    QStringList out;
    while (q.next()) {
        QString row = q.value(0).toString() + u'|' + DbTimeText(q.value(1));
        for (int i = 0; i < columns; ++i)
            row += u'|' + q.value(2 + i).toString();
        out.append(row);
    }
    return out;
}

// A trigger that refuses every dHistory row whose e1 is kRefused.
bool RefuseRows(const DbConnectionSettings& settings)
{
    DbConnection conn;
    if (!conn.Open(settings, u"test-refuse", DbKind::Data))
        return false;
    if (conn.Engine() == DbEngine::Sqlite) {
        return conn.Exec(u"CREATE TRIGGER refuse BEFORE INSERT ON dHistory WHEN NEW.e1 = -999 "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    }
    return conn.Exec(u"CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN "
                     "IF NEW.e1 = -999 THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ "
                     "LANGUAGE plpgsql"_s)
        && conn.Exec(u"CREATE TRIGGER refuse BEFORE INSERT ON dHistory FOR EACH ROW EXECUTE FUNCTION refuse()"_s);
}

} // namespace

// History batches stored in the data database and its web copy, with the
// status rows of evaporation stations, on both engines, by the intake's
// writer thread.
class TestHistoryStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void storesBatchPastARefusedRow_data();
    void storesBatchPastARefusedRow();
    void downloadTakesFewRoundTrips();
    void springForwardHourIsStored();
    void lockedFileHoldsNeitherTheLoopNorTheDownload();
    void aFileIsNamedInTheOperatorsWords_data();
    void aFileIsNamedInTheOperatorsWords();
    void spooledBatchBytesAreFixed();

private:
    void AddStation(const QString& name, int type);
    std::unique_ptr<RealtimeIntake> MakeIntake(const DbConnectionSettings& data, const DbConnectionSettings& web);

    std::unique_ptr<TempAppDir> m_app;
    std::unique_ptr<TempDatabases> m_dbs;
    std::unique_ptr<MainFrameState> m_frame;
};

void TestHistoryStore::init()
{
    QVERIFY(MakeIntakeFolder(m_app, m_dbs, m_frame));
}

void TestHistoryStore::cleanup()
{
    DbConnection::SetTimeouts(10, 10000);
    m_frame.reset();
    m_dbs.reset();
    m_app.reset();
}

void TestHistoryStore::AddStation(const QString& name, int type)
{
    QVERIFY(AddIntakeStation(*m_frame, name, type));
}

std::unique_ptr<RealtimeIntake> TestHistoryStore::MakeIntake(const DbConnectionSettings& data,
                                                             const DbConnectionSettings& web)
{
    auto intake = std::make_unique<RealtimeIntake>(m_frame->Registry(), m_frame->Status(), m_app->folder(), m_app->log());
    IntakeWriter::Bounds bounds;
    bounds.retryMs = 50;
    bounds.spoolDir = m_dbs->folder();
    intake->SetBounds(bounds);
    if (!OpenIntake(*intake, data, web))
        return nullptr;
    return intake;
}

void TestHistoryStore::storesBatchPastARefusedRow_data()
{
    QTest::addColumn<DbEngine>("engine");
    QTest::newRow("SQLite") << DbEngine::Sqlite;
    QTest::newRow("PostgreSQL") << DbEngine::Postgres;
}

void TestHistoryStore::storesBatchPastARefusedRow()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    QFETCH(DbEngine, engine);
    QString error;
    const DbConnectionSettings data = m_dbs->Fresh(engine, &error);
    QVERIFY2(engine == DbEngine::Sqlite || !data.database.isEmpty(), qPrintable(error));
    QVERIFY(RefuseRows(data));
    const DbConnectionSettings web = m_dbs->SqliteFile(u"web.db"_s);
    AddStation(u"Plain"_s, 2);
    AddStation(u"Pan"_s, HistoryStore::kEvaporationStation);

    auto intake = MakeIntake(data, web);
    QVERIFY(intake);
    COneData month13 = Record(2, 5, 5);
    month13.month = 13;
    COneData april31 = Record(3, 6, 6);   // passes the record's own check, not the calendar
    april31.month = 4;
    april31.day = 31;
    int stored = 0;
    intake->StoreHistoryBatch(2, {Record(1, 21.46, 32767.0000004, 1), month13, Record(4, kRefused, 1), april31,
                                  Record(5, 22.0, 50.0)},
                              [&] { ++stored; });
    intake->WaitForWriter();
    // A refused row is the row's fault, not the store's: the batch counts as
    // stored without it, and the download goes on.
    QCOMPARE(stored, 1);
    QCOMPARE(intake->WaitingRows(), 0);
    QCOMPARE(Rows(data, u"dHistory"_s, 2),
             QStringList({u"2|2024-06-03 10:01:00|21.5|32767"_s, u"2|2024-06-03 10:05:00|22|50"_s}));
    QCOMPARE(Rows(web, u"dHistory"_s, 2),
             QStringList({u"2|2024-06-03 10:01:00|21.5|32767"_s, u"2|2024-06-03 10:04:00|-999|1"_s,
                          u"2|2024-06-03 10:05:00|22|50"_s}));
    QCOMPARE(Rows(data, u"dHzdzfz"_s, 8),
             QStringList({u"2|2024-06-03 10:01:00|1|1|0|0|0|0|0|1"_s, u"2|2024-06-03 10:04:00|0|1|0|0|0|0|0|1"_s,
                          u"2|2024-06-03 10:05:00|0|1|0|0|0|0|0|1"_s}));
    // The refused row and the impossible date are logged.
    const QString log = ReadFile(m_app->log().Path());
    QCOMPARE(log.count(u"History record 2024-06-03 10:04:00 of station 2"_s), 1);
    QCOMPARE(log.count(u"History record 2024-04-31 10:03:00 of station 2"_s), 1);

    // A next batch and another station: row ids go on, no status rows for a
    // station of another type.
    intake->StoreHistoryRecords(1, {Record(6, 1.0, 2.0)});
    intake->WaitForWriter();
    QCOMPARE(Rows(data, u"dHistory"_s, 2).size(), 3);
    QCOMPARE(Rows(web, u"dHistory"_s, 2).size(), 4);
    QCOMPARE(Rows(data, u"dHzdzfz"_s, 8).size(), 3);
}

void TestHistoryStore::downloadTakesFewRoundTrips()
{
    // A server a network away waits a round trip for every statement: a
    // download's batches go in a few statements each, not one (or six) a row.
    TempDatabases dbs;
    CORVANE_FRESH_POSTGRES(dbs, server);
    ServerProxy proxy(quint16(server.port));
    AddStation(u"Plain"_s, 2);
    AddStation(u"Pan"_s, HistoryStore::kEvaporationStation);
    auto intake = MakeIntake(proxy.Through(server), m_dbs->SqliteFile(u"web.db"_s));
    QVERIFY(intake);
    constexpr int kBatches = 20;
    constexpr int kRecords = 28;   // a full reply of a station of type 2
    const QDateTime start(QDate(2024, 6, 3), QTime(0, 0), Qt::UTC);
    const qint64 before = proxy.RoundTrips();
    int minute = 0;
    for (int b = 0; b < kBatches; ++b) {
        QList<COneData> records;
        for (int r = 0; r < kRecords; ++r, ++minute) {
            const QDateTime t = start.addSecs(minute * 60);
            COneData record = Record(0, 20.0 + r, 50.0, quint8(r % 2));
            record.year = t.date().year();
            record.month = t.date().month();
            record.day = t.date().day();
            record.hour = t.time().hour();
            record.minute = t.time().minute();
            records.append(record);
        }
        intake->StoreHistoryRecords(1 + b % 2, records);
    }
    intake->WaitForWriter();
    const qint64 trips = proxy.RoundTrips() - before;
    const int rows = kBatches * kRecords;
    qInfo() << "round trips for" << rows << "history rows of" << kBatches << "batches:" << trips;
    QCOMPARE(intake->WaitingRows(), 0);
    QCOMPARE(Rows(server, u"dHistory"_s, 1).size(), rows);
    QCOMPARE(Rows(server, u"dHzdzfz"_s, 1).size(), rows / 2);
    QVERIFY2(trips * 2 <= rows, qPrintable(QString::number(trips)));
}

void TestHistoryStore::springForwardHourIsStored()
{
    // 02:00 to 03:00 of 2024-03-31 does not exist in Berlin; the station's
    // clock, which keeps no daylight saving, reads it all the same.
    ScopedTimeZone zone("Europe/Berlin");
    AddStation(u"Plain"_s, 2);
    const DbConnectionSettings data = m_dbs->SqliteFile();
    auto intake = MakeIntake(data, m_dbs->SqliteFile(u"web.db"_s));
    QVERIFY(intake);
    COneData r = Record(30, 1.5, 2.5);
    r.year = 2024;
    r.month = 3;
    r.day = 31;
    r.hour = 2;
    intake->StoreHistoryRecords(1, {r});
    intake->WaitForWriter();
    QCOMPARE(Rows(data, u"dHistory"_s, 2), QStringList({u"1|2024-03-31 02:30:00|1.5|2.5"_s}));
}

void TestHistoryStore::lockedFileHoldsNeitherTheLoopNorTheDownload()
{
    // Another program holds the data file's write lock: the writer waits
    // for it, the event loop does not, and the download goes on once the
    // batches are kept in the spool.
    DbConnection::SetTimeouts(10, 100);
    AddStation(u"Plain"_s, 2);
    const DbConnectionSettings data = m_dbs->SqliteFile();
    const DbConnectionSettings web = m_dbs->SqliteFile(u"web.db"_s);
    auto intake = MakeIntake(data, web);
    QVERIFY(intake);
    QSignalSpy storeStatus(&m_frame->Status(), &FrameStatus::storeStatusChanged);
    DbConnection other;
    QVERIFY(other.Open(data, u"test-lock", DbKind::Data));
    QVERIFY(other.Begin() && other.Exec(u"DELETE FROM dHistory WHERE idfac = 99"_s));

    QList<int> stored;
    intake->StoreHistoryBatch(1, {Record(1, 1.0, 2.0), Record(2, 3.0, 4.0)}, [&] { stored.append(1); });
    intake->StoreHistoryBatch(1, {Record(3, 5.0, 6.0)}, [&] { stored.append(2); });
    intake->WaitForWriter();
    QCOMPARE(stored, QList<int>({1, 2}));
    QCOMPARE(intake->WaitingRows(), 3);
    QVERIFY(!storeStatus.isEmpty());
    const QString shown = m_frame->Status().StoreStatus();
    QVERIFY2(shown.contains(u"3 readings are waiting"_s), qPrintable(shown));
    QCOMPARE(ReadFile(m_app->log().Path()).count(u"cannot store"_s), 1);
    // The web copy is another file: it has the batches already.
    QCOMPARE(Rows(web, u"dHistory"_s, 1).size(), 3);

    // Let go: the writer stores the kept batches on its own, in order, once each.
    other.Rollback();
    QTRY_COMPARE(intake->WaitingRows(), 0);
    QCOMPARE(stored, QList<int>({1, 2}));
    QCOMPARE(Rows(data, u"dHistory"_s, 1),
             QStringList({u"1|2024-06-03 10:01:00|1"_s, u"1|2024-06-03 10:02:00|3"_s, u"1|2024-06-03 10:03:00|5"_s}));
    QCOMPARE(Rows(web, u"dHistory"_s, 1).size(), 3);
    QTRY_VERIFY(m_frame->Status().StoreStatus().isEmpty());
    QCOMPARE(ReadFile(m_app->log().Path()).count(u"stores again: 3 waiting readings were written"_s), 1);
}

// A batch waiting in the spool is read back by later versions of the
// program: its bytes are fixed.
void TestHistoryStore::aFileIsNamedInTheOperatorsWords_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
}

// A data file that cannot store is named in the operator's words, in the
// status bar's note and in the log: no English word in a Chinese text.
void TestHistoryStore::aFileIsNamedInTheOperatorsWords()
{
    QFETCH(int, language);
    const Session::Scope session(Session::WithLanguage(language));
    DbConnection::SetTimeouts(10, 100);
    AddStation(u"Plain"_s, 2);
    const DbConnectionSettings data = m_dbs->SqliteFile();
    auto intake = MakeIntake(data, m_dbs->SqliteFile(u"web.db"_s));
    QVERIFY(intake);
    DbConnection other;
    QVERIFY(other.Open(data, u"test-lock", DbKind::Data));
    QVERIFY(other.Begin() && other.Exec(u"DELETE FROM dHistory WHERE idfac = 99"_s));
    intake->StoreHistoryBatch(1, {Record(1, 1.0, 2.0)}, [] {});
    intake->WaitForWriter();
    const QString named = (language == 0 ? u"文件 "_s : u"file "_s) + data.path;
    const QString shown = m_frame->Status().StoreStatus();
    const QString log = ReadFile(m_app->log().Path());
    QVERIFY2(shown.contains(named), qPrintable(shown));
    QVERIFY2(log.contains(named), qPrintable(log));
    if (language == 0)
        QVERIFY2(!shown.contains(u"file "_s + data.path) && !log.contains(u"file "_s + data.path),
                 qPrintable(shown + u'\n' + log));
    other.Rollback();
    QTRY_COMPARE(intake->WaitingRows(), 0);
}

void TestHistoryStore::spooledBatchBytesAreFixed()
{
    // Format 1, ticket 7, station 2, an evaporation station, one row at
    // 2024-06-03 10:05:00 (day 2460465, 36,300,000 ms): 1.5, 50, fourteen
    // times 32767, and status flags 1 1 0 0 0 0 0 1.
    const QByteArray bytes = QByteArray::fromHex(
        "0100000000000000070000000201000000010000000000258b310229e4e03ff8000000000000404900000000000040df"
        "ffc00000000040dfffc00000000040dfffc00000000040dfffc00000000040dfffc00000000040dfffc00000000040df"
        "ffc00000000040dfffc00000000040dfffc00000000040dfffc00000000040dfffc00000000040dfffc00000000040df"
        "ffc00000000040dfffc0000000000000000100000001000000000000000000000000000000000000000000000001");
    HistoryBatch batch = HistoryBatch::From(2, true, {Record(5, 1.5, 50, 1)}, nullptr);
    batch.ticket = 7;
    QCOMPARE(batch.Serialize().toHex(), bytes.toHex());
    HistoryBatch read;
    QVERIFY(HistoryBatch::Deserialize(bytes, read));
    QCOMPARE(read.Serialize(), bytes);
    QCOMPARE(read.rows.size(), 1);
    QCOMPARE(read.rows.constFirst().time, QDateTime(QDate(2024, 6, 3), QTime(10, 5), Qt::UTC));
}

CORVANE_TEST(TestHistoryStore)
#include "tst_historystore.moc"
