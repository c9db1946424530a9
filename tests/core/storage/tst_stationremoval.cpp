#include "FileReader.h"
#include "PgCluster.h"
#include "ServerProxy.h"
#include "TempAppDir.h"
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "channels/UnusedTcpPort.h"

#include "core/registry/OperateEqu.h"
#include "core/registry/StationRecord.h"
#include "core/registry/StationRegistry.h"
#include "core/registry/StationRemoval.h"
#include "core/registry/StationRemovalRecord.h"
#include "core/storage/AnswerWatch.h"
#include "core/storage/DbConnection.h"
#include "core/storage/WaterAdditions.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStations = 3;
constexpr int kDeleted = 2;
constexpr int kSliceRows = 2;   // small, so that every station takes several slices
const QDateTime kFirst(QDate(2024, 1, 1), QTime(0, 0));

// Each station's data rows: seven of them, the first three at one time (more
// than a slice) and two more sharing another.
const int kMinutes[] = {0, 0, 0, 1, 2, 2, 3};

// "number:value" of every row of a table, the value telling whose row it is.
QString Rows(const DbConnectionSettings& db, const QString& table, const QString& column, const QString& value)
{
    DbConnection conn;
    QSqlQuery q;
    if (!conn.Open(db, u"test-rows", DbKind::None)
        || !conn.Prepare(q, u"SELECT %2, %3 FROM %1 ORDER BY %2, %3"_s.arg(table, column, value)) || !conn.Run(q))
        return conn.LastError();
    QStringList out;
    while (q.next())
        out << q.value(0).toString() + u':' + q.value(1).toString();
    return out.join(u' ');
}

} // namespace

// A station delete in every database at once: the later stations' rows move
// down, the deleted station's go or take number 0, in slices of bounded size
// whatever the number of rows sharing a time; when any database refuses
// before the first commit, or the program ends first, nothing changes
// anywhere; and once the data database committed, the delete is finished
// everywhere, whatever comes between the commits.
class TestStationRemoval : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void movesEveryRow_data();
    void movesEveryRow();
    void refusalChangesNothing_data();
    void refusalChangesNothing();
    void laterDatabaseTakesItOnceItCan();
    void lostCommitAnswerIsSettledFromTheServer_data();
    void lostCommitAnswerIsSettledFromTheServer();
    void killBetweenTheCommitsIsFinishedFromTheRecord();
    void childDeletesUntilKilled();

private:
    // Three stations in the station database and its web copies, each with
    // user elements, water additions and data rows in the data database and
    // the web copy; a row of a station 4 that is not in the list, and one of
    // an earlier delete's under 0.
    void Fill();
    // Every table the delete changes, as text.
    QString Everything() const;
    // Everything() once station 2 is deleted.
    static QString Expected(bool deleteOwnRows);
    QString RecordPath() const { return StationRemovalRecord::Path(m_app->folder()); }
    StationRemoval::Request Request(bool deleteOwnRows) const;
    StationRemoval::Databases Databases() const;
    DbConnectionSettings File(QStringView relative) const
    {
        return DbConnectionSettings::SqliteFile(m_app->filePath(relative));
    }

    std::unique_ptr<TempAppDir> m_app;
    std::unique_ptr<TempDatabases> m_dbs;
    DbConnectionSettings m_data;
};

void TestStationRemoval::init()
{
    m_app = std::make_unique<TempAppDir>();
    QVERIFY(m_app->isValid());
    m_dbs = std::make_unique<TempDatabases>();
    m_data = m_dbs->SqliteFile();
}

void TestStationRemoval::cleanup()
{
    DbConnection::SetTimeouts(10, 10000);
    m_dbs.reset();
    m_app.reset();
}

StationRemoval::Request TestStationRemoval::Request(bool deleteOwnRows) const
{
    return {kDeleted, kStations, deleteOwnRows, u"S2"_s, QString()};
}

StationRemoval::Databases TestStationRemoval::Databases() const
{
    return StationRemoval::Databases::Of(m_app->folder(), m_data, File(u"Web/data/dat.db"));
}

void TestStationRemoval::Fill()
{
    COperateEqu equ(m_app->folder());
    QVERIFY(equ.OpenDb(StationRegistry::StationDbSettings(m_app->folder())));
    DbConnection data;
    QVERIFY2(data.Open(m_data, u"test-fill", DbKind::Data), qPrintable(data.LastError()));
    DbConnection web;
    QVERIFY(web.Open(File(u"Web/data/dat.db"), u"test-fill", DbKind::WebData));
    DbConnection water;
    QVERIFY(water.Open(WaterAdditions::File(m_app->folder()), u"test-fill", DbKind::WaterAdditions));
    int idm = 0;
    const auto row = [&idm](DbConnection& conn, const QString& table, int idfac, int minute, int value) {
        QVERIFY2(conn.Exec(u"INSERT INTO %1 (idm, idfac, \"time\", e1) VALUES (?, ?, ?, ?)"_s.arg(table),
                           {++idm, idfac, conn.TimeValue(kFirst.addSecs(60 * minute)), value}),
                 qPrintable(conn.LastError()));
    };
    for (int n = 1; n <= kStations; ++n) {
        CStationRecord r;
        r.FacName = u"S"_s + QString::number(n);
        QVERIFY(equ.Add(r, true));
        QVERIFY(equ.Db().MainConnection().Exec(
            u"INSERT INTO elepro (FacIndex, UserEle, ParentEle, UserDefName, AdjustValue, ord, tmp) "
            "VALUES (?, 501, 101, 'x', ?, 'NoUse', 'NoUse')"_s,
            {n, n}));
        QVERIFY(equ.Db().WebElementConnection().Exec(
            u"INSERT INTO elepro (fac, \"index\", parent, name, info, ord, tmp) VALUES (?, 501, 101, 'x', ?, 0, 0)"_s,
            {n, n}));
        QVERIFY(water.Exec(u"INSERT INTO addw (FacIndex, AddVal) VALUES (?, ?)"_s, {n, n}));
        for (int i = 0; i < int(std::size(kMinutes)); ++i) {
            for (const QString& table : {u"dCurrent"_s, u"dHistory"_s}) {
                row(data, table, n, kMinutes[i], 100 * n + i);
                row(web, table, n, kMinutes[i], 100 * n + i);
            }
        }
        row(data, u"dHzdzfz"_s, n, 0, n);
    }
    row(data, u"dHistory"_s, 4, 0, 400);
    row(data, u"dHistory"_s, 0, 0, 9);
}

QString TestStationRemoval::Everything() const
{
    const DbConnectionSettings web = File(u"Web/data/dat.db");
    const DbConnectionSettings station = StationRegistry::StationDbSettings(m_app->folder());
    return QStringList{Rows(m_data, u"dCurrent"_s, u"idfac"_s, u"e1"_s),
                       Rows(m_data, u"dHistory"_s, u"idfac"_s, u"e1"_s),
                       Rows(m_data, u"dHzdzfz"_s, u"idfac"_s, u"e1"_s),
                       Rows(web, u"dCurrent"_s, u"idfac"_s, u"e1"_s),
                       Rows(web, u"dHistory"_s, u"idfac"_s, u"e1"_s),
                       Rows(web, u"equ"_s, u"FacIndex"_s, u"FacName"_s),
                       Rows(station, u"equ"_s, u"FacIndex"_s, u"FacName"_s),
                       Rows(station, u"elepro"_s, u"FacIndex"_s, u"AdjustValue"_s),
                       Rows(File(u"Web/data/ele.db"), u"elepro"_s, u"fac"_s, u"info"_s),
                       Rows(WaterAdditions::File(m_app->folder()), u"addw"_s, u"FacIndex"_s, u"AddVal"_s)}
        .join(u" | "_s);
}

void TestStationRemoval::movesEveryRow_data()
{
    QTest::addColumn<DbEngine>("engine");
    QTest::addColumn<bool>("deleteOwnRows");
    QTest::newRow("file, own rows deleted") << DbEngine::Sqlite << true;
    QTest::newRow("file, own rows kept under 0") << DbEngine::Sqlite << false;
    QTest::newRow("server, own rows deleted") << DbEngine::Postgres << true;
    QTest::newRow("server, own rows kept under 0") << DbEngine::Postgres << false;
}

void TestStationRemoval::movesEveryRow()
{
    CORVANE_SKIP_WITHOUT_SERVER();
    QFETCH(DbEngine, engine);
    QFETCH(bool, deleteOwnRows);
    QString error;
    m_data = m_dbs->Fresh(engine, &error);
    QVERIFY2(!m_data.path.isEmpty() || !m_data.database.isEmpty(), qPrintable(error));
    Fill();

    const StationRemoval::Outcome out = StationRemoval::Run(Request(deleteOwnRows), Databases(), nullptr, kSliceRows);
    QCOMPARE(out.result, StationRemoval::Result::Removed);
    QVERIFY(out.Finished());
    QVERIFY(!QFile::exists(RecordPath()));
    QCOMPARE(out.request.name, u"S2"_s);
    // The deleted station's readings: seven in each data table, one status row.
    QCOMPARE(out.own.size(), 2);
    QCOMPARE(out.own[0].database, m_data.Describe());
    QCOMPARE(out.own[0].rows, 15);
    QCOMPARE(out.own[1].database, File(u"Web/data/dat.db").Describe());
    QCOMPARE(out.own[1].rows, 14);

    QCOMPARE(Everything(), Expected(deleteOwnRows));
}

// Station 3's rows are station 2's now; station 4, which no station is, and
// the rows of an earlier delete keep their numbers.
QString TestStationRemoval::Expected(bool deleteOwnRows)
{
    const QString own = deleteOwnRows ? QString() : u"0:200 0:201 0:202 0:203 0:204 0:205 0:206 "_s;
    const QString moved = u"1:100 1:101 1:102 1:103 1:104 1:105 1:106 2:300 2:301 2:302 2:303 2:304 2:305 2:306"_s;
    const QString ownHistory = deleteOwnRows ? u"0:9 "_s : u"0:9 0:200 0:201 0:202 0:203 0:204 0:205 0:206 "_s;
    const QString keyed = deleteOwnRows ? u"1:1 2:3"_s : u"0:2 1:1 2:3"_s;
    return QStringList({own + moved, ownHistory + moved + u" 4:400"_s,
                        (deleteOwnRows ? QString() : u"0:2 "_s) + u"1:1 2:3"_s, own + moved, own + moved,
                        u"1:S1 2:S3"_s, u"1:S1 2:S3"_s, keyed, keyed, keyed})
        .join(u" | "_s);
}

void TestStationRemoval::refusalChangesNothing_data()
{
    QTest::addColumn<QString>("refuser");   // which database refuses, and how
    QTest::newRow("station database") << u"station"_s;
    QTest::newRow("web copy") << u"web"_s;
    QTest::newRow("water additions") << u"water"_s;
    QTest::newRow("server unreachable") << u"unreachable"_s;
    QTest::newRow("server refuses at the commit") << u"commit"_s;
    QTest::newRow("the program ends") << u"end"_s;
}

void TestStationRemoval::refusalChangesNothing()
{
    QFETCH(QString, refuser);
    if (refuser == u"commit") {
        if (!TempDatabases::HasPostgres())
            QSKIP(TempDatabases::PostgresSkipReason());
        m_data = m_dbs->CreatePostgres();
        QVERIFY(!m_data.database.isEmpty());
    }
    Fill();
    const QString before = Everything();
    const auto refuse = [](const DbConnectionSettings& db, const QString& table) {
        DbConnection conn;
        QVERIFY(conn.Open(db, u"test-refuse", DbKind::None));
        QVERIFY(conn.Exec(u"CREATE TRIGGER refuse BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END"_s
                              .arg(table)));
    };
    StationRemoval::Databases dbs = Databases();
    QString database;
    std::atomic<bool> ending{false};
    if (refuser == u"station") {
        refuse(dbs.station, u"equ"_s);
        database = dbs.station.Describe();
    } else if (refuser == u"web") {
        refuse(dbs.webData, u"dHistory"_s);
        database = dbs.webData.Describe();
    } else if (refuser == u"water") {
        refuse(dbs.water, u"addw"_s);
        database = dbs.water.Describe();
    } else if (refuser == u"unreachable") {
        DbConnection::SetTimeouts(2, 10000);
        dbs.data = DbConnectionSettings::Postgres(u"127.0.0.1:%1"_s.arg(UnusedTcpPort()), u"gone"_s, u"nobody"_s,
                                                  QString());
        database = dbs.data.Describe();
    } else if (refuser == u"commit") {
        // A deferred check that fails only when the transaction commits.
        DbConnection conn;
        QVERIFY(conn.Open(m_data, u"test-refuse", DbKind::None));
        QVERIFY2(conn.Exec(u"CREATE FUNCTION refuse_at_commit() RETURNS trigger LANGUAGE plpgsql AS "
                           "$$ BEGIN RAISE EXCEPTION 'refused at commit'; END $$"_s),
                 qPrintable(conn.LastError()));
        QVERIFY2(conn.Exec(u"CREATE CONSTRAINT TRIGGER refuse AFTER UPDATE OR DELETE ON dHistory "
                           "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_at_commit()"_s),
                 qPrintable(conn.LastError()));
        database = m_data.Describe();
    } else {
        ending = true;
    }

    const StationRemoval::Outcome out = StationRemoval::Run(Request(true), dbs, &ending, kSliceRows);
    QCOMPARE(out.result, refuser == u"end" ? StationRemoval::Result::Ended : StationRemoval::Result::Refused);
    QVERIFY(!QFile::exists(RecordPath()));
    QCOMPARE(out.database, database);
    if (refuser == u"unreachable")
        QVERIFY2(out.error.contains(u"127.0.0.1"_s), qPrintable(out.error));
    else if (refuser != u"end")
        QVERIFY2(out.error.contains(u"refused"_s), qPrintable(out.error));
    QCOMPARE(Everything(), before);
}

// The data database committed, then the water additions' file cannot (a
// reader holds it in a read with a rollback journal): the station is gone,
// the outcome names the file that has yet to take it, and the record keeps
// the delete. Tried again while the file is held, the databases that have it
// are not changed twice; once the reader lets go, the file takes it too and
// the record goes.
void TestStationRemoval::laterDatabaseTakesItOnceItCan()
{
    Fill();
    FileReader reader;
    QVERIFY(reader.Hold(WaterAdditions::File(m_app->folder()), u"addw"_s));
    DbConnection::SetTimeouts(10, 200);

    StationRemoval::Outcome out = StationRemoval::Run(Request(true), Databases(), nullptr, kSliceRows);
    const QString water = WaterAdditions::File(m_app->folder()).Describe();
    QCOMPARE(out.result, StationRemoval::Result::Removed);
    QCOMPARE(out.unfinished, QStringList{water});
    QCOMPARE(out.database, water);
    QVERIFY(!out.error.isEmpty());
    std::optional<StationRemovalRecord> record = StationRemovalRecord::Load(RecordPath());
    QVERIFY(record && record->dataCommitted);
    QCOMPARE(record->id, out.request.id);

    out = StationRemoval::Carry(*record, Databases(), nullptr, nullptr, kSliceRows);
    QCOMPARE(out.unfinished, QStringList{water});
    QCOMPARE(Rows(m_data, u"dHzdzfz"_s, u"idfac"_s, u"e1"_s), u"1:1 2:3"_s);
    QCOMPARE(Rows(StationRegistry::StationDbSettings(m_app->folder()), u"equ"_s, u"FacIndex"_s, u"FacName"_s),
             u"1:S1 2:S3"_s);
    QCOMPARE(Rows(WaterAdditions::File(m_app->folder()), u"addw"_s, u"FacIndex"_s, u"AddVal"_s), u"1:1 2:2 3:3"_s);

    reader.Release();
    out = StationRemoval::Carry(*record, Databases(), nullptr, nullptr, kSliceRows);
    QVERIFY(out.Finished());
    QVERIFY(!QFile::exists(RecordPath()));
    QCOMPARE(Everything(), Expected(true));
}

void TestStationRemoval::lostCommitAnswerIsSettledFromTheServer_data()
{
    QTest::addColumn<bool>("silent");   // the path stays silent past the bound, else it is cut at once
    QTest::newRow("connection cut once the commit went out") << false;
    QTest::newRow("silence once the commit went out") << true;
}

// The data database's COMMIT reaches the server and its answer never comes
// back. The delete is never told refused: a new session reads the delete's
// mark at once when it can, and otherwise the delete is under way - the
// other databases untouched, the record kept - until the server answers,
// when the mark settles it and the rest follows.
void TestStationRemoval::lostCommitAnswerIsSettledFromTheServer()
{
    QFETCH(bool, silent);
    if (!PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    DbConnection::SetTimeouts(2, 10000);
    PgCluster server;
    QVERIFY2(server.CreateWithDatabase(u"data"_s), qPrintable(server.Error()));
    ServerProxy proxy(quint16(server.Settings(u"data"_s).port));
    m_data = proxy.Through(server.Settings(u"data"_s));
    Fill();
    AnswerWatch watch;
    std::atomic<bool> ending{false};
    StationRemoval::Databases dbs = Databases();
    dbs.watch = &watch;
    dbs.answerMs = 1000;
    if (silent)
        proxy.StallAtCommitOnceSent("station-delete/");
    else
        proxy.LoseNextCommitAnswer();

    StationRemoval::Outcome out = StationRemoval::Run(Request(true), dbs, &ending, kSliceRows);
    if (!silent) {
        QCOMPARE(proxy.CommitAnswersLost(), 1);
    } else {
        QCOMPARE(out.result, StationRemoval::Result::Unknown);
        QCOMPARE(out.database, m_data.Describe());
        QVERIFY(!out.error.isEmpty());
        QCOMPARE(Rows(StationRegistry::StationDbSettings(m_app->folder()), u"equ"_s, u"FacIndex"_s, u"FacName"_s),
                 u"1:S1 2:S2 3:S3"_s);
        const std::optional<StationRemovalRecord> record = StationRemovalRecord::Load(RecordPath());
        QVERIFY(record && !record->dataCommitted);
        // Asked while the path is still silent: still not known.
        DbConnection settle;
        settle.GuardAnswers(watch, 1000, &ending);
        out = StationRemoval::Carry(*record, dbs, &settle, &ending, kSliceRows);
        QCOMPARE(out.result, StationRemoval::Result::Unknown);
        QCOMPARE(Rows(File(u"Web/data/dat.db"), u"equ"_s, u"FacIndex"_s, u"FacName"_s), u"1:S1 2:S2 3:S3"_s);
        proxy.Stall(false);
        QTRY_VERIFY_WITH_TIMEOUT(
            (out = StationRemoval::Carry(*record, dbs, &settle, &ending, kSliceRows)).result
                != StationRemoval::Result::Unknown,
            30000);
    }
    QVERIFY2(out.Finished(), qPrintable(out.error));
    QVERIFY(!QFile::exists(RecordPath()));
    QCOMPARE(Everything(), Expected(true));
}

// The program is killed between two commits of a delete: the data database
// and its web copy have it, the station database (held by a reader) does
// not. The record the delete wrote before its first commit finishes it.
void TestStationRemoval::killBetweenTheCommitsIsFinishedFromTheRecord()
{
    Fill();
    FileReader reader;
    QVERIFY(reader.Hold(StationRegistry::StationDbSettings(m_app->folder()), u"equ"_s));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"CORVANE_DELETE_CHILD"_s, m_app->folder().Root() + u'|' + m_data.path);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {u"-class"_s, u"TestStationRemoval"_s, u"childDeletesUntilKilled"_s});
    QVERIFY(child.waitForStarted());
    const auto has = [](const DbConnectionSettings& db, DbKind kind) {
        return StationRemoval::Has(db, kind, u"killed"_s).value_or(false);
    };
    QTRY_VERIFY_WITH_TIMEOUT(has(m_data, DbKind::Data) && has(File(u"Web/data/dat.db"), DbKind::WebData), 60000);
    QCOMPARE(child.state(), QProcess::Running);
    child.kill();
    QVERIFY(child.waitForFinished());
    reader.Release();

    QCOMPARE(StationRemoval::Has(StationRegistry::StationDbSettings(m_app->folder()), DbKind::Station, u"killed"_s),
             std::optional<bool>(false));
    const std::optional<StationRemovalRecord> record = StationRemovalRecord::Load(RecordPath());
    QVERIFY(record && record->dataCommitted);
    const StationRemoval::Outcome out = StationRemoval::Carry(*record, Databases(), nullptr, nullptr, kSliceRows);
    QVERIFY2(out.Finished(), qPrintable(out.error));
    QCOMPARE(Everything(), Expected(true));
}

// Run by the test above in a process of its own: the delete, which waits
// for the station database's commit until the test kills it.
void TestStationRemoval::childDeletesUntilKilled()
{
    const QString spec = qEnvironmentVariable("CORVANE_DELETE_CHILD");
    if (spec.isEmpty())
        QSKIP("the process that killBetweenTheCommitsIsFinishedFromTheRecord kills");
    const QStringList parts = spec.split(u'|');
    QCOMPARE(parts.size(), 2);
    const ProgramFolder folder(parts[0]);
    // Long enough for the test to see the first commits and kill it while it
    // waits for the station database (its opening waits as long once, as the
    // reader keeps the file from turning to WAL).
    DbConnection::SetTimeouts(10, 8000);
    StationRemoval::Request request = Request(true);
    request.id = u"killed"_s;
    StationRemoval::Run(request,
                        StationRemoval::Databases::Of(folder, DbConnectionSettings::SqliteFile(parts[1]),
                                                      DbConnectionSettings::SqliteFile(folder.Path(u"Web/data/dat.db"))),
                        nullptr, kSliceRows);
    QFAIL("the delete ended before it was killed");
}

CORVANE_TEST(TestStationRemoval)
#include "tst_stationremoval.moc"
