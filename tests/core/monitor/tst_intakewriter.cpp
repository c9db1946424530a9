#include "CurrentRows.h"
#include "FileReader.h"
#include "IntakeFolder.h"
#include "OpenIntake.h"
#include "PgCluster.h"
#include "RecordingMessageBox.h"
#include "ServerProxy.h"
#include "TempAppDir.h"
#include "TempDatabases.h"
#include "TestRegistry.h"
#include "channels/UnusedTcpPort.h"

#include "core/common/LogFile.h"
#include "core/common/Session.h"
#include "core/monitor/HeldReadings.h"
#include "core/monitor/RealtimeIntake.h"
#include "core/registry/StationRemovalRecord.h"
#include "core/registry/FrameStatus.h"
#include "core/shell/MainFrameState.h"
#include "core/storage/DbConnection.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <sys/socket.h>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kFirst(QDate(2024, 5, 17), QTime(8, 0));

// Station 1's record of minute `i` after kFirst.
COneData Record(int i)
{
    const QDateTime t = kFirst.addSecs(60LL * i);
    COneData r;
    r.valid = 1;
    r.year = t.date().year();
    r.month = t.date().month();
    r.day = t.date().day();
    r.hour = t.time().hour();
    r.minute = t.time().minute();
    r.value[0] = 20.0;
    r.dots.fill(1);
    return r;
}

QString TimeText(int i)
{
    return kFirst.addSecs(60LL * i).toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QStringList TimeTexts(int first, int count)
{
    QStringList out;
    for (int i = first; i < first + count; ++i)
        out.append(TimeText(i));
    return out;
}

// The table's rows in the order they were stored: their times, or with
// `station` "idfac|time".
QStringList AsStored(const DbConnectionSettings& db, const QString& table, bool station = false)
{
    DbConnection conn;
    if (!conn.Open(db, u"test-rows", DbKind::None))
        return {conn.LastError()};
    QSqlQuery q(conn.Db());
    if (!q.exec(u"SELECT idfac, \"time\" FROM %1 ORDER BY idm"_s.arg(table)))
        return {u"cannot read "_s + table};
    QStringList out;
    while (q.next())
        out.append(station ? q.value(0).toString() + u'|' + DbTimeText(q.value(1)) : DbTimeText(q.value(1)));
    return out;
}

qint64 CountRows(const DbConnectionSettings& db, const QString& table)
{
    DbConnection conn;
    QSqlQuery q;
    if (!conn.Open(db, u"test-count", DbKind::None) || !conn.Prepare(q, u"SELECT count(*) FROM %1"_s.arg(table))
        || !conn.Run(q) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// A PostgreSQL server that takes the connection and never says a word: the
// client waits for it until its connect time-out.
class SilentServer
{
public:
    SilentServer() { m_server.listen(QHostAddress::LocalHost, 0); }
    DbConnectionSettings Settings() const
    {
        return DbConnectionSettings::Postgres(u"127.0.0.1:%1"_s.arg(m_server.serverPort()), u"silent"_s,
                                              u"nobody"_s, QString());
    }
    // Until a client has connected.
    bool AwaitClient()
    {
        m_server.waitForNewConnection(10000);
        m_client.reset(m_server.nextPendingConnection());
        return m_client != nullptr;
    }
    // Whether that client still waits for an answer: it has not hung up.
    bool ClientWaits() const
    {
        char bytes[256];
        ssize_t got = 0;
        while ((got = ::recv(int(m_client->socketDescriptor()), bytes, sizeof bytes, MSG_DONTWAIT)) > 0) {
        }
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }

private:
    QTcpServer m_server;
    std::unique_ptr<QTcpSocket> m_client;
};

// A server nobody listens on: every connection is refused at once.
DbConnectionSettings RefusingServer()
{
    return DbConnectionSettings::Postgres(u"127.0.0.1:%1"_s.arg(UnusedTcpPort()), u"gone"_s, u"nobody"_s, QString());
}

} // namespace

// The intake's writer from the GUI thread's side: no call waits for it while
// it is busy (a server that does not answer, a long spool), and what was kept
// in the spool is stored in passes of bounded length, between which new
// readings are taken and the end is served.
class TestIntakeWriter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void noCallWaitsForABusyWriter();
    void spoolIsStoredInPassesBetweenNewReadings();
    void endDuringTheReplayKeepsTheRestOnce();
    void stationDeleteComesAfterWhatWasHandedOver();
    void endWhileADeleteWaitsChangesNothing();
    void endDuringTheDeleteItselfChangesAllOrNothing();
    void deleteRefusedWhileReadingsCannotBeStored_data();
    void deleteRefusedWhileReadingsCannotBeStored();
    void deleteRefusedWhileReadingsWaitForAnotherDatabase();
    void deleteWaitsUntilTheSpoolIsStored();
    void unansweredCommitKeepsTheDeleteUnderWay();
    void endWhileTheCommitIsUnknownKeepsTheReadingsForTheNextStart();
    void webCopyThatHasYetToTakeTheDeleteStoresNothingMeanwhile();
    void logsInTheLanguageItWasMadeIn_data();
    void logsInTheLanguageItWasMadeIn();

private:
    std::unique_ptr<RealtimeIntake> MakeIntake(const DbConnectionSettings& data, const DbConnectionSettings& web,
                                               int sliceMs = 250, qint64 answerMs = 10000);
    // A second station, South, and the data database on a server of the
    // test's own, reached through `proxy`; station North's first record and
    // South's second are stored.
    struct ServerRun
    {
        std::unique_ptr<PgCluster> server;
        std::unique_ptr<ServerProxy> proxy;
        DbConnectionSettings data;
    };
    bool MakeServerRun(ServerRun& run);
    // What the test hears of a delete.
    struct Told
    {
        QList<StationRemoval::Result> results;
        QList<bool> moved;
    };
    RealtimeIntake::DeleteDone Listen(Told& told);
    // North's record and South's are stored, then North is deleted, keeping
    // its rows, and the path falls silent once the data database's COMMIT
    // went out (for `stallMs`, else until the test says): the intake once
    // the first outcome came, which must be Unknown; null otherwise.
    std::unique_ptr<RealtimeIntake> DeleteUnanswered(ServerRun& run, const DbConnectionSettings& web, int stallMs,
                                                     Told& told);
    // Hands `passes` passes of `rows` records each (minutes from `first` on)
    // to an intake whose data database, the SQLite file of the tests, cannot
    // be opened (a folder stands in its place), so that they all wait in its
    // spool for that file when it goes, with `batches` history batches of
    // `rows` records between them.
    void Spool(int first, int passes, int rows, int batches);

    std::unique_ptr<TempAppDir> m_app;
    std::unique_ptr<TempDatabases> m_dbs;
    std::unique_ptr<MainFrameState> m_frame;
};

void TestIntakeWriter::init()
{
    QVERIFY(MakeIntakeFolder(m_app, m_dbs, m_frame));
    // The catalogue's air temperature on channel 1: the snapshot shows the station.
    QVERIFY(AddIntakeStation(*m_frame, u"North"_s, 2, 1, 101));
}

void TestIntakeWriter::cleanup()
{
    DbConnection::SetTimeouts(10, 10000);
    m_frame.reset();
    m_dbs.reset();
    m_app.reset();
}

std::unique_ptr<RealtimeIntake> TestIntakeWriter::MakeIntake(const DbConnectionSettings& data,
                                                             const DbConnectionSettings& web, int sliceMs,
                                                             qint64 answerMs)
{
    auto intake =
        std::make_unique<RealtimeIntake>(m_frame->Registry(), m_frame->Status(), m_app->folder(), m_app->log());
    IntakeWriter::Bounds bounds;
    bounds.retryMs = 50;
    bounds.answerMs = answerMs;
    bounds.spoolDir = m_dbs->folder();
    bounds.replaySliceMs = sliceMs;
    intake->SetBounds(bounds);
    intake->SetDBConn(data);
    intake->SetWebDBConn(web);
    return intake;
}

bool TestIntakeWriter::MakeServerRun(ServerRun& run)
{
    if (!AddIntakeStation(*m_frame, u"South"_s, 2, 2))
        return false;
    run.server = std::make_unique<PgCluster>();
    if (!run.server->CreateWithDatabase(u"data"_s)) {
        qWarning() << run.server->Error();
        return false;
    }
    run.proxy = std::make_unique<ServerProxy>(quint16(run.server->Settings(u"data"_s).port));
    run.data = run.proxy->Through(run.server->Settings(u"data"_s));
    return true;
}

RealtimeIntake::DeleteDone TestIntakeWriter::Listen(Told& told)
{
    return [this, &told](const StationRemoval::Outcome& out, bool moved) {
        told.results.append(out.result);
        told.moved.append(moved);
        if (moved)
            QVERIFY(m_frame->StationRemoved(out.request.FacIndex));
    };
}

std::unique_ptr<RealtimeIntake> TestIntakeWriter::DeleteUnanswered(ServerRun& run, const DbConnectionSettings& web,
                                                                   int stallMs, Told& told)
{
    auto intake = MakeIntake(run.data, web, 250, 1000);
    intake->OnRealtimeRecord(1, Record(0));
    intake->OnRealtimeRecord(2, Record(1));
    intake->WaitForWriter();
    run.proxy->StallAtCommitOnceSent("station-delete/", stallMs);
    if (!intake->DeleteStation(m_frame->DeleteRequest(1, false), Listen(told))
        || !QTest::qWaitFor([&] { return !told.results.isEmpty(); }, 20000)
        || told.results.first() != StationRemoval::Result::Unknown)
        return nullptr;
    return intake;
}

void TestIntakeWriter::Spool(int first, int passes, int rows, int batches)
{
    RecordingMessageBox boxes;
    const QString data = m_dbs->SqliteFile().path;
    QVERIFY(QDir().mkpath(data));
    auto intake = MakeIntake(m_dbs->SqliteFile(), m_dbs->SqliteFile(u"web.db"_s));
    int minute = first;
    for (int p = 0; p < passes; ++p) {
        for (int i = 0; i < rows; ++i)
            intake->OnRealtimeRecord(1, Record(minute++));
        if (p < batches) {
            QList<COneData> batch;
            for (int i = 0; i < rows; ++i)
                batch.append(Record(first + p * rows + i));
            intake->StoreHistoryBatch(1, batch, {});
        }
        intake->WaitForWriter();
    }
    QCOMPARE(intake->WaitingRows(), qint64(passes + std::min(passes, batches)) * rows);
    intake.reset();
    QVERIFY(QDir(data).removeRecursively());
}

// The writer waits for a server that does not answer (its connect time-out
// 5 s) while the GUI thread stores, rebuilds the snapshot, holds and releases
// the data file and hands a pass over for a station change: the writer is
// still at the server when every call has returned, and the answers come
// later, in order, the failed opening shown under its caption.
void TestIntakeWriter::noCallWaitsForABusyWriter()
{
    DbConnection::SetTimeouts(5, 100);
    RecordingMessageBox boxes;
    SilentServer silent;
    const DbConnectionSettings data = m_dbs->SqliteFile();
    auto intake = MakeIntake(data, silent.Settings());
    QVERIFY(silent.AwaitClient());
    const QString xml = m_app->filePath(u"data.xml");
    intake->SetXmlOutput(true, xml);
    QStringList answers;
    intake->OnRealtimeRecord(1, Record(1));
    QVERIFY(intake->DeleteStation(m_frame->DeleteRequest(1, false),
                                  [&](const StationRemoval::Outcome&, bool) { answers << u"delete"_s; }));
    intake->ForgetXmlRows();
    intake->WriteRealtimeXml();
    intake->HoldDataDb([&] { answers << u"closed"_s; });
    intake->ReleaseDataDb();
    QVERIFY(silent.ClientWaits());
    QCOMPARE(boxes.count(), 0);
    QVERIFY(answers.isEmpty());

    QTRY_COMPARE_WITH_TIMEOUT(answers, (QStringList{u"delete"_s, u"closed"_s}), 30000);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().caption, u"CCurDataFormView::SetWebDBConn"_s);
    QVERIFY(intake->Opened(IntakeWriter::Local));
    QVERIFY(!intake->Opened(IntakeWriter::Web));
    QCOMPARE(CurrentRows(data).size(), 1);
    QVERIFY2(ReadFile(xml).contains(u"<North Time=\"%1\""_s.arg(TimeText(1))), qPrintable(ReadFile(xml)));
}

// A spool of some 60,000 readings and a few history batches, stored a
// transaction at a time: a reading and a batch handed over meanwhile are
// reported finished and kept (so the map, the alarms and the download go on)
// while the spool still waits, and stored after it, in order.
void TestIntakeWriter::spoolIsStoredInPassesBetweenNewReadings()
{
    Spool(0, 60, 1000, 3);
    const DbConnectionSettings data = m_dbs->SqliteFile();
    qint64 waitingWhenFinished = -1;
    qint64 waitingWhenKept = -1;
    QString statusWhenFinished;
    auto intake = MakeIntake(data, m_dbs->SqliteFile(u"web.db"_s), 0);
    connect(intake.get(), &RealtimeIntake::realtimeValues, this, [&] {
        waitingWhenFinished = intake->WaitingRows();
        statusWhenFinished = m_frame->Status().StoreStatus();
    });
    intake->OnRealtimeRecord(1, Record(60000));
    intake->StoreHistoryBatch(1, {Record(60000)}, [&] { waitingWhenKept = intake->WaitingRows(); });
    QTRY_VERIFY_WITH_TIMEOUT(waitingWhenFinished >= 0 && waitingWhenKept >= 0, 30000);
    QVERIFY2(waitingWhenFinished > 0, qPrintable(QString::number(waitingWhenFinished)));
    // The databases store: what waits is on its way, not kept from them.
    QCOMPARE(statusWhenFinished, u"Storing %1 waiting readings"_s.arg(waitingWhenFinished));
    QVERIFY2(waitingWhenKept > 0, qPrintable(QString::number(waitingWhenKept)));

    intake->WaitForWriter();
    QCOMPARE(intake->WaitingRows(), 0);
    intake.reset();
    QCOMPARE(AsStored(data, u"dCurrent"_s), TimeTexts(0, 60001));
    QCOMPARE(AsStored(data, u"dHistory"_s), TimeTexts(0, 3000) + TimeTexts(60000, 1));
}

// The program ends while the spool is being stored: the end does not wait for
// the rest, which stays in the spool; the next run stores it, and nothing of
// what the first stored twice.
void TestIntakeWriter::endDuringTheReplayKeepsTheRestOnce()
{
    Spool(0, 60, 1000, 0);
    const DbConnectionSettings data = m_dbs->SqliteFile();
    {
        auto intake = MakeIntake(data, m_dbs->SqliteFile(u"web.db"_s), 0);
        // Ended at the first report of readings stored from the spool.
        QEventLoop replaying;
        connect(&m_frame->Status(), &FrameStatus::storeStatusChanged, &replaying, [&] {
            if (intake->WaitingRows() < 60000)
                replaying.quit();
        });
        QTimer::singleShot(30000, &replaying, &QEventLoop::quit);
        replaying.exec();
    }
    const qint64 storedFirst = CountRows(data, u"dCurrent"_s);
    QVERIFY2(storedFirst > 0 && storedFirst < 60000, qPrintable(QString::number(storedFirst)));
    QVERIFY2(ReadFile(m_app->log().Path()).contains(u"%1 readings waiting for file "_s.arg(60000 - storedFirst)),
             qPrintable(ReadFile(m_app->log().Path())));

    auto intake = MakeIntake(data, m_dbs->SqliteFile(u"web.db"_s));
    intake->WaitForWriter();
    QCOMPARE(intake->WaitingRows(), 0);
    intake.reset();
    QCOMPARE(AsStored(data, u"dCurrent"_s), TimeTexts(0, 60000));
}

// A station is deleted while records and a history batch come in: what was
// handed over before is stored under the old numbers and moved by the delete,
// what came meanwhile waits and goes under the new numbers, and the deleted
// station's records go to number 0 unannounced. The log counts them.
void TestIntakeWriter::stationDeleteComesAfterWhatWasHandedOver()
{
    QVERIFY(AddIntakeStation(*m_frame, u"South"_s, 2, 2));
    const DbConnectionSettings data = m_frame->DataDb().Settings();
    const DbConnectionSettings web = m_dbs->SqliteFile(u"web.db"_s);
    auto intake = MakeIntake(data, web);
    intake->WaitForWriter();
    QList<int> announced;
    connect(intake.get(), &RealtimeIntake::realtimeValues, this, [&](int FacIndex) { announced << FacIndex; });

    intake->OnRealtimeRecord(1, Record(0));
    intake->OnRealtimeRecord(2, Record(1));
    QList<StationRemoval::Outcome> outcomes;
    QVERIFY(intake->DeleteStation(m_frame->DeleteRequest(1, false), [&](const StationRemoval::Outcome& out, bool moved) {
        outcomes << out;
        QVERIFY(moved);
        QVERIFY(m_frame->StationRemoved(1));
    }));
    QVERIFY(intake->DeleteUnderWay());
    // One at a time.
    QVERIFY(!intake->DeleteStation(m_frame->DeleteRequest(2, false), {}));
    intake->OnRealtimeRecord(1, Record(2));
    intake->OnRealtimeRecord(2, Record(3));
    int kept = 0;
    intake->StoreHistoryBatch(2, {Record(4)}, [&] { ++kept; });
    QVERIFY(outcomes.isEmpty());
    intake->WaitForWriter();
    QCOMPARE(outcomes.size(), 1);
    QCOMPARE(outcomes[0].result, StationRemoval::Result::Removed);
    QVERIFY(!intake->DeleteUnderWay());
    QCOMPARE(kept, 1);
    QCOMPARE(announced, (QList<int>{1, 2, 1}));
    for (const DbConnectionSettings& db : {data, web}) {
        QCOMPARE(AsStored(db, u"dCurrent"_s, true), (QStringList{u"0|"_s + TimeText(0), u"1|"_s + TimeText(1),
                                                                 u"0|"_s + TimeText(2), u"1|"_s + TimeText(3)}));
        QCOMPARE(AsStored(db, u"dHistory"_s, true), QStringList{u"1|"_s + TimeText(4)});
    }
    // One stored before the delete and one that came meanwhile, in each database.
    const QString log = ReadFile(m_app->log().Path());
    QCOMPARE(log.count(u"Device \"North\" deleted: 2 of its readings were kept under number 0 in "_s), 2);
}

// The program ends while a delete waits for a spool of 60,000 readings to be
// stored first: the end does not wait for the rest, the delete does not
// happen (the log says so), and the next run stores every reading under the
// number it was taken with.
void TestIntakeWriter::endWhileADeleteWaitsChangesNothing()
{
    Spool(0, 60, 1000, 0);
    const DbConnectionSettings data = m_dbs->SqliteFile();
    {
        auto intake = MakeIntake(data, m_dbs->SqliteFile(u"web.db"_s), 0);
        QVERIFY(QTest::qWaitFor([&] { return intake->WaitingRows() > 0; }, 30000));
        int done = 0;
        QVERIFY(intake->DeleteStation(m_frame->DeleteRequest(1, false),
                                      [&](const StationRemoval::Outcome&, bool) { ++done; }));
        intake->OnRealtimeRecord(1, Record(60000));
        QElapsedTimer ending;
        ending.start();
        intake.reset();
        QVERIFY2(ending.elapsed() < 10000, qPrintable(QString::number(ending.elapsed())));
        QCOMPARE(done, 0);
    }
    QVERIFY2(ReadFile(m_app->log().Path())
                 .contains(u"The program ended before device \"North\" was deleted: the device is kept"_s),
             qPrintable(ReadFile(m_app->log().Path())));
    QCOMPARE(m_frame->GetStationCount(), 1);

    auto intake = MakeIntake(data, m_dbs->SqliteFile(u"web.db"_s));
    intake->WaitForWriter();
    QCOMPARE(intake->WaitingRows(), 0);
    intake.reset();
    QStringList expected;
    for (const QString& time : TimeTexts(0, 60001))
        expected << u"1|"_s + time;
    QCOMPARE(AsStored(data, u"dCurrent"_s, true), expected);
}

// The end comes while the databases take a delete over a million rows: it is
// served within a slice of the rows, and the delete has happened whole or not
// at all - every station's rows under its old numbers or all under the new.
void TestIntakeWriter::endDuringTheDeleteItselfChangesAllOrNothing()
{
    for (const QString& name : {u"South"_s, u"East"_s, u"West"_s})
        QVERIFY(AddIntakeStation(*m_frame, name, 2, m_frame->GetStationCount() + 1));
    const DbConnectionSettings data = m_dbs->SqliteFile();
    {
        DbConnection conn;
        QVERIFY(conn.Open(data, u"test-fill", DbKind::Data));
        QVERIFY(conn.Begin());
        QVERIFY2(conn.Exec(u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < 1000000) "
                           "INSERT INTO dHistory (idm, idfac, \"time\") "
                           "SELECT i + 1, i % 4 + 1, datetime('2001-01-01', '+' || (i / 4) || ' minutes') FROM n"_s),
                 qPrintable(conn.LastError()));
        QVERIFY(conn.Commit());
    }
    auto intake = MakeIntake(data, m_dbs->SqliteFile(u"web.db"_s));
    intake->WaitForWriter();
    QVERIFY(intake->DeleteStation(m_frame->DeleteRequest(1, false), {}));
    QTest::qWait(300);
    QElapsedTimer ending;
    ending.start();
    intake.reset();
    const qint64 endMs = ending.elapsed();

    DbConnection conn;
    QSqlQuery q;
    QVERIFY(conn.Open(data, u"test-check", DbKind::None));
    QVERIFY(conn.Prepare(q, u"SELECT idfac, count(*) FROM dHistory GROUP BY idfac ORDER BY idfac"_s) && conn.Run(q));
    QStringList groups;
    while (q.next())
        groups << q.value(0).toString() + u':' + q.value(1).toString();
    const bool ended = ReadFile(m_app->log().Path()).contains(u"The program ended before device \"North\""_s);
    qInfo() << "the end took" << endMs << "ms; the delete" << (ended ? "did not happen" : "happened whole");
    QCOMPARE(groups.join(u' '), ended ? u"1:250000 2:250000 3:250000 4:250000"_s : u"0:250000 1:250000 2:250000 3:250000"_s);
    QVERIFY2(endMs < 2000, qPrintable(QString::number(endMs)));
}

void TestIntakeWriter::deleteRefusedWhileReadingsCannotBeStored_data()
{
    QTest::addColumn<bool>("named");   // a data database is named, else none is yet
    QTest::newRow("no database named yet") << false;
    QTest::newRow("data server refuses every connection") << true;
}

// What waits under the old numbers cannot be stored now: the delete is
// refused, with how many wait and why, and everything stays as it was: the
// station, what waited, and the records that came meanwhile, which go on
// under their numbers.
void TestIntakeWriter::deleteRefusedWhileReadingsCannotBeStored()
{
    QFETCH(bool, named);
    RecordingMessageBox boxes;
    const DbConnectionSettings refusing = RefusingServer();
    auto intake =
        std::make_unique<RealtimeIntake>(m_frame->Registry(), m_frame->Status(), m_app->folder(), m_app->log());
    IntakeWriter::Bounds bounds;
    bounds.spoolDir = m_dbs->folder();
    intake->SetBounds(bounds);
    if (named) {
        intake->SetDBConn(refusing);
        intake->SetWebDBConn(m_dbs->SqliteFile(u"web.db"_s));
        intake->OnRealtimeRecord(1, Record(1));
    } else {
        intake->StoreHistoryBatch(1, {Record(1)}, {});
    }
    intake->WaitForWriter();
    QList<StationRemoval::Outcome> outcomes;
    QVERIFY(intake->DeleteStation(m_frame->DeleteRequest(1, true),
                                  [&](const StationRemoval::Outcome& out, bool) { outcomes << out; }));
    intake->OnRealtimeRecord(1, Record(2));
    intake->WaitForWriter();

    QCOMPARE(outcomes.size(), 1);
    QCOMPARE(outcomes[0].result, StationRemoval::Result::Refused);
    QCOMPARE(outcomes[0].waiting, 1);
    QCOMPARE(outcomes[0].database, named ? refusing.Describe() : QString());
    QVERIFY(!outcomes[0].error.isEmpty());
    QCOMPARE(m_frame->GetStationCount(), 1);

    if (named) {
        // The record that came meanwhile went over after the refusal and waits with the first.
        QCOMPARE(intake->WaitingRows(), 2);
        const QString status = m_frame->Status().StoreStatus();
        QVERIFY2(status.startsWith(u"Database cannot store: 2 readings are waiting"_s), qPrintable(status));
        return;
    }
    // A data database is named: the batch is stored under station 1.
    const DbConnectionSettings data = m_dbs->SqliteFile();
    QVERIFY(OpenIntake(*intake, data, m_dbs->SqliteFile(u"web.db"_s)));
    intake->WaitForWriter();
    intake.reset();
    QCOMPARE(AsStored(data, u"dHistory"_s, true), QStringList{u"1|"_s + TimeText(1)});
}

// Readings kept for a database not in use (a start that fell back to another)
// would keep the old numbers there, stored after the delete: it is refused,
// naming that database and how many wait for it, and changes nothing.
void TestIntakeWriter::deleteRefusedWhileReadingsWaitForAnotherDatabase()
{
    Spool(1, 3, 4, 0);
    RecordingMessageBox boxes;
    const DbConnectionSettings other = m_dbs->SqliteFile(u"other.db"_s);
    auto intake = MakeIntake(other, m_dbs->SqliteFile(u"web.db"_s));
    intake->WaitForWriter();
    QList<StationRemoval::Outcome> outcomes;
    QVERIFY(intake->DeleteStation(m_frame->DeleteRequest(1, true),
                                  [&](const StationRemoval::Outcome& out, bool) { outcomes << out; }));
    intake->WaitForWriter();

    QCOMPARE(outcomes.size(), 1);
    QCOMPARE(outcomes[0].result, StationRemoval::Result::Refused);
    QCOMPARE(outcomes[0].waiting, 12);
    QVERIFY(!outcomes[0].database.isEmpty());
    QVERIFY(outcomes[0].error.contains(outcomes[0].database));
    QCOMPARE(m_frame->GetStationCount(), 1);
}

// The spool that an earlier run left holds readings of station North when
// the operator deletes it, keeping its rows: the delete is carried out only
// once they are stored - not merely spooled - so that they go to number 0
// with its other rows, instead of coming after it under number 1, which is
// South's then.
void TestIntakeWriter::deleteWaitsUntilTheSpoolIsStored()
{
    Spool(0, 20, 1000, 2);
    QVERIFY(AddIntakeStation(*m_frame, u"South"_s, 2, 2));
    const DbConnectionSettings data = m_dbs->SqliteFile();
    const DbConnectionSettings web = m_dbs->SqliteFile(u"web.db"_s);
    auto intake = MakeIntake(data, web, 0);
    Told told;
    QVERIFY(intake->DeleteStation(m_frame->DeleteRequest(1, false), Listen(told)));
    intake->WaitForWriter();
    QCOMPARE(told.results, QList<StationRemoval::Result>{StationRemoval::Result::Removed});
    QCOMPARE(intake->WaitingRows(), 0);
    intake.reset();
    for (const QString& table : {u"dCurrent"_s, u"dHistory"_s}) {
        const QStringList rows = AsStored(data, table, true);
        QCOMPARE(rows.size(), table == u"dCurrent" ? 20000 : 2000);
        QVERIFY2(std::all_of(rows.cbegin(), rows.cend(), [](const QString& r) { return r.startsWith(u"0|"); }),
                 qPrintable(table));
    }
}

// The data database's COMMIT of a delete goes out and the path falls silent
// before its answer comes back. The delete is not told refused: it is under
// way, the station stays, and what comes meanwhile waits here under the
// numbers it was taken with. Once the server answers, the delete's mark
// says it committed: it is finished everywhere, and every reading is under
// its station's new number, in the server and in the web copy alike.
void TestIntakeWriter::unansweredCommitKeepsTheDeleteUnderWay()
{
    if (!PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    ServerRun run;
    QVERIFY(MakeServerRun(run));
    const DbConnectionSettings web = m_dbs->SqliteFile(u"web.db"_s);
    RecordingMessageBox boxes;
    Told told;
    auto intake = DeleteUnanswered(run, web, 4000, told);
    QVERIFY(intake);
    QCOMPARE(told.moved.first(), false);
    QVERIFY(intake->DeleteUnderWay());
    QVERIFY2(intake->DeleteState().contains(run.data.Describe()), qPrintable(intake->DeleteState()));
    QCOMPARE(m_frame->GetStationCount(), 2);
    QVERIFY(QFile::exists(StationRemovalRecord::Path(m_app->folder())));
    intake->OnRealtimeRecord(1, Record(2));
    intake->OnRealtimeRecord(2, Record(3));

    QTRY_VERIFY_WITH_TIMEOUT(!intake->DeleteUnderWay(), 60000);
    QCOMPARE(told.results, (QList<StationRemoval::Result>{StationRemoval::Result::Unknown,
                                                          StationRemoval::Result::Removed}));
    QCOMPARE(told.moved, (QList<bool>{false, true}));
    QCOMPARE(m_frame->GetStationCount(), 1);
    // South, number 1 now.
    intake->OnRealtimeRecord(1, Record(4));
    intake->WaitForWriter();
    intake.reset();
    const QStringList expected{u"0|"_s + TimeText(0), u"1|"_s + TimeText(1), u"0|"_s + TimeText(2),
                               u"1|"_s + TimeText(3), u"1|"_s + TimeText(4)};
    QCOMPARE(AsStored(run.data, u"dCurrent"_s, true), expected);
    QCOMPARE(AsStored(web, u"dCurrent"_s, true), expected);
    QVERIFY(!QFile::exists(StationRemovalRecord::Path(m_app->folder())));
    QCOMPARE(boxes.count(), 0);
    const QString log = ReadFile(m_app->log().Path());
    QVERIFY2(log.contains(u"Whether %1 took the delete of device \"North\" is not known yet"_s.arg(run.data.Describe())),
             qPrintable(log));
    QVERIFY2(log.contains(u"The delete of device \"North\" is done in every database"_s), qPrintable(log));
}

// The program ends while the data database has not said whether it took a
// delete: the end is served at once, and the readings that waited for the
// outcome are kept, with the delete's record, for the next start. That
// start learns from the server that the delete was committed, finishes it,
// and stores the kept readings under their stations' new numbers.
void TestIntakeWriter::endWhileTheCommitIsUnknownKeepsTheReadingsForTheNextStart()
{
    if (!PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    ServerRun run;
    QVERIFY(MakeServerRun(run));
    const DbConnectionSettings web = m_dbs->SqliteFile(u"web.db"_s);
    RecordingMessageBox boxes;
    Told told;
    auto intake = DeleteUnanswered(run, web, 0, told);
    QVERIFY(intake);
    intake->OnRealtimeRecord(1, Record(2));
    intake->OnRealtimeRecord(2, Record(3));
    intake->StoreHistoryBatch(2, {Record(5)}, {});
    QElapsedTimer ending;
    ending.start();
    intake.reset();
    QVERIFY2(ending.elapsed() < 3000, qPrintable(QString::number(ending.elapsed())));
    QVERIFY2(ReadFile(m_app->log().Path())
                 .contains(u"The program ended before the delete of device \"North\" was settled: 3 readings"_s),
             qPrintable(ReadFile(m_app->log().Path())));
    QCOMPARE(m_frame->GetStationCount(), 2);
    run.proxy->Stall(false);

    const std::optional<StationRemovalRecord> record =
        StationRemovalRecord::Load(StationRemovalRecord::Path(m_app->folder()));
    QVERIFY(record && !record->dataCommitted);
    told = {};
    auto next = MakeIntake(run.data, web, 250, 1000);
    next->ResumeDelete(*record, Listen(told));
    QVERIFY(next->DeleteUnderWay());
    QTRY_VERIFY_WITH_TIMEOUT(!next->DeleteUnderWay(), 60000);
    QCOMPARE(told.moved, QList<bool>{true});
    next->WaitForWriter();
    next.reset();
    const QStringList expected{u"0|"_s + TimeText(0), u"1|"_s + TimeText(1), u"0|"_s + TimeText(2),
                               u"1|"_s + TimeText(3)};
    for (const DbConnectionSettings& db : {run.data, web}) {
        QCOMPARE(AsStored(db, u"dCurrent"_s, true), expected);
        QCOMPARE(AsStored(db, u"dHistory"_s, true), QStringList{u"1|"_s + TimeText(5)});
    }
    QVERIFY(!QFile::exists(HeldReadings::Path(m_app->folder())));
}

// The data database took a delete but the web copy could not (a reader held
// it; here a run killed at that point left it so): the next start finishes
// it from the record, and meanwhile the web copy stores nothing - what comes
// carries the numbers after the delete, and is stored there only once its
// rows have moved too.
void TestIntakeWriter::webCopyThatHasYetToTakeTheDeleteStoresNothingMeanwhile()
{
    QVERIFY(AddIntakeStation(*m_frame, u"South"_s, 2, 2));
    const DbConnectionSettings data = m_dbs->SqliteFile();
    const DbConnectionSettings web = m_dbs->SqliteFile(u"web.db"_s);
    {
        auto intake = MakeIntake(data, web);
        intake->OnRealtimeRecord(1, Record(0));
        intake->OnRealtimeRecord(2, Record(1));
        intake->WaitForWriter();
    }
    FileReader reader;
    QVERIFY(reader.Hold(web, u"dCurrent"_s));
    DbConnection::SetTimeouts(10, 200);
    const StationRemoval::Outcome first = StationRemoval::Run(
        m_frame->DeleteRequest(1, false), StationRemoval::Databases::Of(m_app->folder(), data, web));
    QCOMPARE(first.result, StationRemoval::Result::Removed);
    QVERIFY(first.unfinished.contains(web.Describe()));
    const std::optional<StationRemovalRecord> record =
        StationRemovalRecord::Load(StationRemovalRecord::Path(m_app->folder()));
    QVERIFY(record && record->dataCommitted);
    QVERIFY(m_frame->StationRemoved(1));   // as the start does, from the station database

    Told told;
    auto intake = MakeIntake(data, web);
    intake->ResumeDelete(*record, Listen(told));
    intake->OnRealtimeRecord(1, Record(2));   // South's
    QTRY_VERIFY_WITH_TIMEOUT(intake->WaitingRows() > 0, 20000);
    QCOMPARE(AsStored(data, u"dCurrent"_s, true),
             (QStringList{u"0|"_s + TimeText(0), u"1|"_s + TimeText(1), u"1|"_s + TimeText(2)}));
    QVERIFY(intake->DeleteUnderWay());

    reader.Release();
    QTRY_VERIFY_WITH_TIMEOUT(!intake->DeleteUnderWay(), 30000);
    QVERIFY(!told.moved.contains(true));
    intake->WaitForWriter();
    QCOMPARE(intake->WaitingRows(), 0);
    intake.reset();
    QCOMPARE(AsStored(web, u"dCurrent"_s, true),
             (QStringList{u"0|"_s + TimeText(0), u"1|"_s + TimeText(1), u"1|"_s + TimeText(2)}));
}

void TestIntakeWriter::logsInTheLanguageItWasMadeIn_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("kept");   // what the end writes, %1 the database

    QTest::newRow("English") << 1 << u"2 readings waiting for %1 are kept in the spool and stored at the next start"_s;
    QTest::newRow("Chinese") << 0 << u"2 条等待存入 %1 的数据已保存在缓存中，将在下次启动时存入"_s;
}

// The writer's thread writes its lines in the language of the session in
// which the intake was made, whatever session is put in force meanwhile:
// the writer never reads the one the GUI thread may be changing.
void TestIntakeWriter::logsInTheLanguageItWasMadeIn()
{
    QFETCH(int, language);
    QFETCH(QString, kept);

    RecordingMessageBox boxes;
    const DbConnectionSettings data = RefusingServer();
    std::unique_ptr<RealtimeIntake> intake;
    {
        const Session::Scope made(Session::WithLanguage(language));
        intake = MakeIntake(data, m_dbs->SqliteFile(u"web.db"_s));
    }
    const Session::Scope later(Session::WithLanguage(language == 0 ? 1 : 0));
    intake->OnRealtimeRecord(1, Record(1));
    intake->OnRealtimeRecord(1, Record(2));
    intake->WaitForWriter();
    QCOMPARE(intake->WaitingRows(), 2);
    intake.reset();
    const QString log = ReadFile(m_app->log().Path());
    QVERIFY2(log.contains(kept.arg(data.Describe())), qPrintable(log));
}

CORVANE_TEST(TestIntakeWriter)
#include "tst_intakewriter.moc"
