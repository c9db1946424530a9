#include "TempAppDir.h"
#include "TempDatabases.h"
#include "TestRegistry.h"

#include "core/common/LogFile.h"
#include "core/common/ResStrings.h"
#include "core/monitor/HistoryStore.h"
#include "core/monitor/RealtimeIntake.h"
#include "core/registry/StationRecord.h"
#include "core/shell/MainFrameState.h"
#include "core/storage/DbConnection.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(DbEngine)

namespace {

constexpr double kRefused = -999;   // the value the refusing trigger turns away

COneData Record(int minute, double e1, double e2, quint8 status0 = 0)
{
    COneData r;
    r.valid = 1;
    r.year = 2024;
    r.month = 6;
    r.day = 3;
    r.hour = 10;
    r.minute = minute;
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
// status rows of evaporation stations, on both engines.
class TestHistoryStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void storesBatchPastARefusedRow_data();
    void storesBatchPastARefusedRow();
    void missingDatabaseLeavesTheOther();
    void intakeHandsBatchesOn();

private:
    void AddStation(const QString& name, int type);

    std::unique_ptr<TempAppDir> m_app;
    std::unique_ptr<TempDatabases> m_dbs;
    std::unique_ptr<MainFrameState> m_frame;
};

void TestHistoryStore::init()
{
    g_nLanguage = 1;
    m_app = std::make_unique<TempAppDir>();
    QVERIFY(m_app->isValid());
    QVERIFY(QDir().mkpath(m_app->filePath(u"Lang")));
    m_dbs = std::make_unique<TempDatabases>();
    m_frame = std::make_unique<MainFrameState>();
    QVERIFY(m_frame->ConnectDB());
    m_frame->InitEquInfo();
    m_frame->InitEleInfo();
}

void TestHistoryStore::cleanup()
{
    m_frame.reset();
    m_dbs.reset();
    m_app.reset();
}

void TestHistoryStore::AddStation(const QString& name, int type)
{
    CStationRecord r;
    r.FacName = name;
    r.FacType = type;
    r.FacAddress = 1;
    r.ResCmd = CStationRecord::DefaultResCmd();
    QVERIFY(m_frame->AddStation(r, false));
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

    HistoryStore store(m_frame->Registry());
    QVERIFY(store.SetDBConn(data));
    QVERIFY(store.SetWebDBConn(web));

    COneData month13 = Record(2, 5, 5);
    month13.month = 13;
    COneData april31 = Record(3, 6, 6);   // passes the record's own check, not the calendar
    april31.month = 4;
    april31.day = 31;
    store.StoreHistoryRecords(2, {Record(1, 21.46, 32767.0000004, 1), month13, Record(4, kRefused, 1),
                                  april31, Record(5, 22.0, 50.0)});
    // The refused row and the impossible date are logged; the rows after them are stored.
    QCOMPARE(store.FailedRows(), 2);
    QCOMPARE(Rows(data, u"dHistory"_s, 2),
             QStringList({u"2|2024-06-03 10:01:00|21.5|32767"_s, u"2|2024-06-03 10:05:00|22|50"_s}));
    QCOMPARE(Rows(web, u"dHistory"_s, 2),
             QStringList({u"2|2024-06-03 10:01:00|21.5|32767"_s, u"2|2024-06-03 10:04:00|-999|1"_s,
                          u"2|2024-06-03 10:05:00|22|50"_s}));
    QCOMPARE(Rows(data, u"dHzdzfz"_s, 8),
             QStringList({u"2|2024-06-03 10:01:00|1|1|0|0|0|0|0|1"_s, u"2|2024-06-03 10:04:00|0|1|0|0|0|0|0|1"_s,
                          u"2|2024-06-03 10:05:00|0|1|0|0|0|0|0|1"_s}));
    QVERIFY(QFile(CLogFile::Path()).size() > 0);

    // A next batch and another station: row ids go on, no status rows for a
    // station of another type.
    store.StoreHistoryRecords(1, {Record(6, 1.0, 2.0)});
    QCOMPARE(Rows(data, u"dHistory"_s, 2).size(), 3);
    QCOMPARE(Rows(web, u"dHistory"_s, 2).size(), 4);
    QCOMPARE(Rows(data, u"dHzdzfz"_s, 8).size(), 3);
}

void TestHistoryStore::missingDatabaseLeavesTheOther()
{
    AddStation(u"Plain"_s, 2);
    HistoryStore store(m_frame->Registry());
    const DbConnectionSettings web = m_dbs->SqliteFile(u"web.db"_s);
    QVERIFY(store.SetWebDBConn(web));
    store.StoreHistoryRecords(1, {Record(1, 1.0, 2.0), Record(2, 3.0, 4.0)});
    QCOMPARE(Rows(web, u"dHistory"_s, 1),
             QStringList({u"1|2024-06-03 10:01:00|1"_s, u"1|2024-06-03 10:02:00|3"_s}));
    QCOMPARE(store.FailedRows(), 0);
}

void TestHistoryStore::intakeHandsBatchesOn()
{
    AddStation(u"Plain"_s, 2);
    HistoryStore store(m_frame->Registry());
    const DbConnectionSettings data = m_dbs->SqliteFile();
    QVERIFY(store.SetDBConn(data));
    RealtimeIntake intake(m_frame->Registry(), m_frame->Status());
    intake.StoreHistoryRecords(1, {Record(1, 1.0, 2.0)});   // no store set: nothing
    intake.SetHistoryStore(&store);
    intake.StoreHistoryRecords(1, {Record(2, 3.0, 4.0)});
    QCOMPARE(Rows(data, u"dHistory"_s, 1), QStringList({u"1|2024-06-03 10:02:00|3"_s}));
}

CORVANE_TEST(TestHistoryStore)
#include "tst_historystore.moc"
