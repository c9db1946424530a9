#include "FileReader.h"
#include "PgCluster.h"
#include "RecordAt.h"
#include "RecordingMessageBox.h"
#include "ServerProxy.h"
#include "ShellFixture.h"
#include "TestRegistry.h"
#include "channels/UnusedTcpPort.h"

#include "core/common/ProgramConfig.h"
#include "core/common/ResStrings.h"
#include "core/common/Session.h"
#include "core/common/StallWatch.h"
#include "core/monitor/IntakeWriter.h"
#include "core/monitor/RealtimeIntake.h"
#include "core/registry/OperateEqu.h"
#include "core/registry/StationRecord.h"
#include "core/registry/StationRegistry.h"
#include "core/shell/HostIds.h"
#include "core/shell/MainFrameState.h"
#include "core/shell/ShellGlobals.h"
#include "core/storage/DbConnection.h"
#include "core/storage/WaterAdditions.h"
#include "host/monitor/MonitorServices.h"
#include "host/shell/MainFrame.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressDialog>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStations = 4;
constexpr int kDataServerMenuId = 32807;
constexpr int kFeedMs = 20;                  // one reading per station this often, as polls bring them
constexpr int kDoneMs = 300000;              // the longest a delete or a drain may take here
const QDateTime kFirst(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

// Every reading carries the number its station had at the start in channel 2,
// so that the rows tell whose they are whatever number they are stored under.
struct Readings
{
    std::map<int, qint64> realtime;   // by the station's first number
    std::map<int, qint64> history;
    qint64 next = 0;                  // readings made so far: each has a time of its own

    QDateTime Time() { return kFirst.addSecs(next++); }
};

COneData Reading(int station, const QDateTime& t)
{
    COneData r = RecordAt(t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                          t.time().second());
    r.valid = 1;
    r.value.fill(32767.0);
    r.value[0] = 20.0;
    r.value[1] = station;
    r.dots.fill(1);
    return r;
}

// The station's first number, from its name "S<n>".
int FirstNumber(const CStationRecord& station)
{
    return station.FacName.mid(1).toInt();
}

// The number a station's rows must carry after station `deleted` went; -1
// for none (its rows went with it).
int NumberAfter(int first, int deleted, bool deleteRows)
{
    if (first == deleted)
        return deleteRows ? -1 : 0;
    return first > deleted ? first - 1 : first;
}

// "number:station=rows" of every group of the table's rows, in number order.
QString Groups(const DbConnectionSettings& db, const QString& table)
{
    DbConnection conn;
    if (!conn.Open(db, u"test-groups", DbKind::None))
        return conn.LastError();
    QSqlQuery q(conn.Db());
    if (!q.exec(u"SELECT idfac, e2, count(*) FROM %1 GROUP BY idfac, e2 ORDER BY idfac, e2"_s.arg(table)))
        return u"cannot read "_s + table;
    QStringList out;
    while (q.next())
        out << u"%1:%2=%3"_s.arg(q.value(0).toInt()).arg(qRound(q.value(1).toDouble())).arg(q.value(2).toLongLong());
    return out.join(u' ');
}

QString ExpectedGroups(const std::map<int, qint64>& made, int deleted, bool deleteRows)
{
    std::map<int, QString> byNumber;
    for (const auto& [first, rows] : made) {
        const int number = NumberAfter(first, deleted, deleteRows);
        if (number >= 0 && rows > 0)
            byNumber[number] = u"%1:%2=%3"_s.arg(number).arg(first).arg(rows);
    }
    QStringList out;
    for (const auto& [number, group] : byNumber)
        out << group;
    return out.join(u' ');
}

qint64 SpoolBytes(const QString& dir)
{
    qint64 bytes = 0;
    for (const QFileInfo& file : QDir(dir).entryInfoList({u"intake-data-*.spool"_s}, QDir::Files))
        bytes += file.size();
    return bytes;
}

QString ReadLog(const TempAppDir& app)
{
    QFile file(app.log().Path());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// A station deleted while readings still wait to be stored - in the spool
// that an earlier run left, in the backlog of a server outage, in the intake
// while the delete is under way - through the main window as the operator
// deletes it: every reading ends under the number its station has after the
// delete, in the data database and in its web copy alike; the deleted
// station's go with its rows, or to number 0. A delete that cannot be done
// now changes nothing and says why, and a delete over many rows never holds
// up the window (and with it the polling of every station).
class TestStationDelete : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void deleteDuringTheStartupReplay();
    void deleteDuringTheBacklogOfAnOutage();
    void refusedDeleteKeepsTheStationAndSaysWhy_data();
    void refusedDeleteKeepsTheStationAndSaysWhy();
    void deleteOverAMillionRowsDoesNotHoldTheWindow();
    void unansweredCommitIsSettledOnceTheServerAnswers();
    void fileThatCannotTakeItYetIsFinishedInTheSameRun();
    void nextStartFinishesADeleteLeftBetweenCommits();

private:
    // The program folder's stations S1 … S4, and a database of a server of
    // the test's own, made here, as its data database (m_data) when `server`
    // is set.
    void SetUp(PgCluster* server);
    void MakeFrame();
    // The operator deletes station `number`, answering whether its data go too.
    void AskDelete(int number, bool deleteRows);
    // Hands every station a reading every kFeedMs, under the number it has
    // now, as its polls would; burst readings more with each at once.
    void StartFeeding();
    void Feed(int burst);
    // Hands each station a history batch of `rows` readings.
    void FeedHistory(int rows);
    // The earlier run that could not reach the server: its spool of `bytes`.
    void MakeSpool(const DbConnectionSettings& stopped, qint64 bytes);
    // Waits for the delete to be carried out, keeps feeding a while, then
    // waits until everything is stored and checks the rows of both databases.
    void CheckRowsAfter(int deleted, bool deleteRows, qsizetype boxes = 2);
    // A station change while the delete is not finished: refused, and the
    // operator reads what it waits for.
    void CheckChangesWait();

    std::unique_ptr<ShellFixture> m_fixture;
    std::unique_ptr<RecordingMessageBox> m_boxes;
    std::unique_ptr<CMainFrame> m_frame;
    DbConnectionSettings m_data;
    QTimer m_feeder;
    Readings m_made;
};

void TestStationDelete::init()
{
    Session::Set(Session::WithLanguage(1));
    m_fixture = std::make_unique<ShellFixture>();
    QVERIFY(m_fixture->isValid());
    m_made = Readings{};
    m_data = {};
}

void TestStationDelete::cleanup()
{
    m_feeder.stop();
    m_feeder.disconnect();
    m_frame.reset();
    m_boxes.reset();
    m_fixture.reset();
    DbConnection::SetTimeouts(10, 10000);
    Session::Set(Session::WithLanguage(0));
}

void TestStationDelete::SetUp(PgCluster* server)
{
    QList<FixtureStation> stations;
    for (int n = 1; n <= kStations; ++n)
        stations.append({u"S"_s + QString::number(n), 1, u"Group"_s, 2, 2, UnusedTcpPort(), n});
    QVERIFY(m_fixture->WriteStations(stations));
    if (server) {
        QVERIFY2(server->CreateWithDatabase(u"data"_s), qPrintable(server->Error()));
        const DbConnectionSettings db = m_data = server->Settings(u"data"_s);
        ProgramConfig config(m_fixture->app().folder());
        QVERIFY(config.SetDbType(1) && config.SetDbMenuID(kDataServerMenuId)
                && config.SetDbServer(db.host + u':' + QString::number(db.port)) && config.SetDbDatabase(db.database)
                && config.SetDbUid(db.user));
    }
    m_boxes = std::make_unique<RecordingMessageBox>();
}

void TestStationDelete::MakeFrame()
{
    m_frame = std::make_unique<CMainFrame>(m_fixture->app().folder(), m_fixture->app().log());
}

void TestStationDelete::AskDelete(int number, bool deleteRows)
{
    CStationRecord station;
    QVERIFY(m_frame->State().GetDeviceByIndex(number, station));
    m_boxes->queueAnswers({IDYES, deleteRows ? IDYES : IDNO});
    m_frame->OnStationChanged(station, STATION_DELETE);
}

void TestStationDelete::StartFeeding()
{
    m_feeder.setInterval(kFeedMs);
    connect(&m_feeder, &QTimer::timeout, this, [this] { Feed(1); });
    m_feeder.start();
}

void TestStationDelete::Feed(int burst)
{
    MainFrameState& state = m_frame->State();
    RealtimeIntake& intake = m_frame->Monitor().Intake();
    for (int i = 0; i < burst; ++i) {
        for (int n = 1; n <= state.GetStationCount(); ++n) {
            CStationRecord station;
            state.GetDeviceByIndex(n, station);
            const int first = FirstNumber(station);
            intake.OnRealtimeRecord(n, Reading(first, m_made.Time()));
            ++m_made.realtime[first];
        }
    }
}

void TestStationDelete::FeedHistory(int rows)
{
    MainFrameState& state = m_frame->State();
    for (int n = 1; n <= state.GetStationCount(); ++n) {
        CStationRecord station;
        state.GetDeviceByIndex(n, station);
        const int first = FirstNumber(station);
        QList<COneData> batch;
        for (int i = 0; i < rows; ++i)
            batch.append(Reading(first, m_made.Time()));
        m_frame->Monitor().Intake().StoreHistoryBatch(n, batch, {});
        m_made.history[first] += rows;
    }
}

void TestStationDelete::MakeSpool(const DbConnectionSettings& stopped, qint64 bytes)
{
    const ProgramFolder folder = m_fixture->app().folder();
    IntakeWriter writer(folder, m_fixture->app().log(), Session::Current().language);
    writer.Open(IntakeWriter::Local, stopped, DbKind::Data);
    writer.Open(IntakeWriter::Web, RealtimeIntake::WebDataDbSettings(folder), DbKind::WebData);
    const QString dir = folder.Path(u"Data/Spool");
    while (SpoolBytes(dir) < bytes) {
        QList<IntakeWriter::Reading> readings;
        for (int i = 0; i < 4000; ++i) {
            const int first = i % kStations + 1;
            IntakeWriter::Reading r;
            r.row.idfac = first;
            r.row.time = m_made.Time();
            r.row.values.fill(32767.0);
            r.row.values[0] = 20.0;
            r.row.values[1] = first;
            r.decimals.fill(1);
            readings.append(r);
            ++m_made.realtime[first];
        }
        writer.HandOver(readings, nullptr, QString());
        for (int first = 1; first <= kStations; ++first) {
            HistoryBatch batch;
            batch.FacIndex = first;
            for (int i = 0; i < 100; ++i) {
                HistoryBatch::Row row{m_made.Time(), {}, {}};
                row.values.fill(32767.0);
                row.values[1] = first;
                batch.rows.append(row);
            }
            writer.HandOverHistory(batch);
            m_made.history[first] += 100;
        }
        writer.WaitIdle();
    }
}

void TestStationDelete::CheckChangesWait()
{
    const qsizetype before = m_boxes->count();
    CStationRecord added;
    added.FacName = u"S9"_s;
    QVERIFY(!m_frame->State().AddStation(added, true));
    QCOMPARE(m_boxes->count(), before + 1);
    const QString text = m_boxes->last().text;
    QVERIFY2(text.startsWith(u"A device delete is not finished: "_s) && text.contains(u"\"S2\""_s), qPrintable(text));
}

void TestStationDelete::CheckRowsAfter(int deleted, bool deleteRows, qsizetype boxes)
{
    QElapsedTimer took;
    took.start();
    QTRY_COMPARE_WITH_TIMEOUT(m_frame->State().GetStationCount(), kStations - 1, kDoneMs);
    qInfo() << "the delete was carried out" << took.elapsed() << "ms after it was asked";
    // Polls go on after it, under the new numbers.
    QTest::qWait(500);
    m_feeder.stop();
    RealtimeIntake& intake = m_frame->Monitor().Intake();
    QVERIFY(QTest::qWaitFor([&] { return intake.WaitingRows() == 0; }, kDoneMs));
    intake.WaitForWriter();
    QCOMPARE(m_boxes->count(), boxes);   // the two questions, and what the delete had to say

    const ProgramFolder folder = m_fixture->app().folder();
    for (const DbConnectionSettings& db : {m_data, RealtimeIntake::WebDataDbSettings(folder)}) {
        QCOMPARE(Groups(db, u"dCurrent"_s), ExpectedGroups(m_made.realtime, deleted, deleteRows));
        QCOMPARE(Groups(db, u"dHistory"_s), ExpectedGroups(m_made.history, deleted, deleteRows));
    }
    // The log counts the deleted station's readings, stored and waiting
    // alike, once for each database.
    const qint64 own = m_made.realtime[deleted] + m_made.history[deleted];
    const QString log = ReadLog(m_fixture->app());
    QCOMPARE(log.count(u" %1 of its readings "_s.arg(own)), 2);
}

// An earlier run that could not reach the server left some 100 MiB of four
// stations' readings in the spool. Ten seconds into storing them at the
// start, while the stations' readings come in, the operator deletes station 2
// with its data: the rest of the spool is stored first, then the station goes
// with every reading of it, and the later stations' readings - stored, spooled
// and those that came meanwhile - all carry their new numbers.
void TestStationDelete::deleteDuringTheStartupReplay()
{
    if (!PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    PgCluster server;
    SetUp(&server);
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
    MakeSpool(m_data, qint64(100) << 20);
    QVERIFY2(server.Start(), qPrintable(server.Error()));

    MakeFrame();
    StallWatch stalls(m_fixture->app().filePath(u"stall.txt"));
    StartFeeding();
    RealtimeIntake& intake = m_frame->Monitor().Intake();
    QVERIFY(QTest::qWaitFor([&] { return intake.WaitingRows() > 0; }, kDoneMs));
    const qint64 spooled = intake.WaitingRows();
    (void)QTest::qWaitFor([&] { return intake.WaitingRows() < spooled / 2; }, 10000);
    const qint64 waiting = intake.WaitingRows();
    qInfo() << "delete asked with" << waiting << "of" << spooled << "spooled readings waiting";
    QVERIFY2(waiting > 0, "the replay was over before the delete");
    AskDelete(2, true);
    // The operator sees why the station is still there; polls go on.
    const QProgressDialog* note = m_frame->findChild<QProgressDialog*>();
    QVERIFY(note && note->isVisible());
    QVERIFY2(note->labelText().contains(u"\"S2\""_s), qPrintable(note->labelText()));
    CheckRowsAfter(2, true);
    QVERIFY(!m_frame->findChild<QProgressDialog*>());
    // The window's loop, which polls every station, went on throughout.
    qInfo() << "the longest stall of the window's loop:" << stalls.LongestMs() << "ms";
    QVERIFY2(stalls.LongestMs() < 1000, qPrintable(QString::number(stalls.LongestMs())));
}

// The server stops while four stations' readings come in, and the readings
// wait in the spool; once it is back, during the replay of that backlog, the
// operator deletes station 2 and keeps its data: they are all under number 0,
// the later stations' under their new numbers.
void TestStationDelete::deleteDuringTheBacklogOfAnOutage()
{
    if (!PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    PgCluster server;
    SetUp(&server);
    MakeFrame();
    RealtimeIntake& intake = m_frame->Monitor().Intake();
    QVERIFY(QTest::qWaitFor([&] { return intake.Opened(IntakeWriter::Local); }, kDoneMs));
    StartFeeding();
    QTest::qWait(500);

    QVERIFY2(server.Stop(), qPrintable(server.Error()));
    for (int i = 0; i < 40; ++i) {
        Feed(1000);
        FeedHistory(50);
        QTest::qWait(50);
    }
    QVERIFY(QTest::qWaitFor([&] { return intake.WaitingRows() > 100000; }, kDoneMs));
    const qint64 backlog = intake.WaitingRows();
    QVERIFY2(server.Start(), qPrintable(server.Error()));
    QVERIFY(QTest::qWaitFor([&] { return intake.WaitingRows() < backlog * 9 / 10; }, kDoneMs));
    const qint64 waiting = intake.WaitingRows();
    qInfo() << "delete asked with" << waiting << "of" << backlog << "readings of the outage waiting";
    QVERIFY2(waiting > 0, "the backlog was stored before the delete");
    AskDelete(2, false);
    CheckRowsAfter(2, false);
}

void TestStationDelete::refusedDeleteKeepsTheStationAndSaysWhy_data()
{
    QTest::addColumn<bool>("readingsWait");   // else nothing waits: the server was never there
    QTest::newRow("server unreachable") << false;
    QTest::newRow("readings wait for the stopped server") << true;
}

// The data database cannot take the delete: the station stays with its rows
// and its number, and the operator reads that it was kept and why - the
// readings that wait, or the database's own words beneath.
void TestStationDelete::refusedDeleteKeepsTheStationAndSaysWhy()
{
    QFETCH(bool, readingsWait);
    if (!PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    DbConnection::SetTimeouts(2, 10000);
    PgCluster server;
    SetUp(&server);
    if (!readingsWait)
        QVERIFY2(server.Stop(), qPrintable(server.Error()));
    MakeFrame();
    RealtimeIntake& intake = m_frame->Monitor().Intake();
    if (readingsWait) {
        QVERIFY(QTest::qWaitFor([&] { return intake.Opened(IntakeWriter::Local); }, kDoneMs));
        QVERIFY2(server.Stop(), qPrintable(server.Error()));
        Feed(50);
        QVERIFY(QTest::qWaitFor([&] { return intake.WaitingRows() > 0; }, kDoneMs));
    } else {
        // The start could not open the data database and said so.
        QTRY_VERIFY_WITH_TIMEOUT(m_boxes->count() > 0, kDoneMs);
        QTest::qWait(500);
    }
    const qsizetype before = m_boxes->count();
    AskDelete(2, true);
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->count(), before + 3, kDoneMs);
    QTest::qWait(200);
    QCOMPARE(m_frame->State().GetStationCount(), kStations);
    CStationRecord second;
    QVERIFY(m_frame->State().GetDeviceByIndex(2, second));
    QCOMPARE(second.FacName, u"S2"_s);

    const QString text = m_boxes->last().text;
    QVERIFY2(text.startsWith(u"Device \"S2\" was kept"_s), qPrintable(text));
    // The box's title is the program's, as the questions before it had.
    QCOMPARE(m_boxes->last().caption, LoadResString(HostIds::kStrPrompt));
    if (readingsWait) {
        qint64 fed = 0;
        for (const auto& [first, rows] : m_made.realtime)
            fed += rows;
        QVERIFY2(text.contains(u" %1 readings wait"_s.arg(fed)), qPrintable(text));
    } else {
        // The database's own words come beneath the sentence.
        const qsizetype beneath = text.indexOf(u"\n\n"_s);
        QVERIFY2(beneath > 0 && text.indexOf(u"127.0.0.1"_s, beneath) > beneath, qPrintable(text));
    }

    // Nothing changed in the station database either.
    MainFrameState reload(m_fixture->app().folder(), m_fixture->app().log());
    QVERIFY(reload.Registry().ConnectDB());
    QVERIFY(reload.Registry().LoadStations());
    QCOMPARE(reload.GetStationCount(), kStations);
}

// A million rows in the data file, a quarter of them the deleted station's
// and half of them moving down with the later stations: the window's event
// loop, which polls every station, is never held a second meanwhile.
void TestStationDelete::deleteOverAMillionRowsDoesNotHoldTheWindow()
{
    SetUp(nullptr);
    constexpr qint64 kRows = 1'000'000;
    m_data = DbConnectionSettings::SqliteFile(m_fixture->app().filePath(u"Data/Access/dat.db"));
    {
        DbConnection data;
        QVERIFY(data.Open(m_data, u"test-fill", DbKind::Data));
        QVERIFY(data.Begin());
        QVERIFY2(data.Exec(u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                           "INSERT INTO dHistory (idm, idfac, \"time\", e1, e2) "
                           "SELECT i + 1, i % 4 + 1, datetime('2001-01-01', '+' || (i / 4) || ' minutes'), 20, "
                           "i % 4 + 1 FROM n"_s,
                           {kRows}),
                 qPrintable(data.LastError()));
        QVERIFY(data.Commit());
    }
    for (int first = 1; first <= kStations; ++first)
        m_made.history[first] = kRows / kStations;

    MakeFrame();
    RealtimeIntake& intake = m_frame->Monitor().Intake();
    QVERIFY(QTest::qWaitFor([&] { return intake.Opened(IntakeWriter::Local); }, kDoneMs));
    const QString stallFile = m_fixture->app().filePath(u"stall.txt");
    StallWatch stalls(stallFile);
    QElapsedTimer took;
    took.start();
    AskDelete(1, false);
    QTRY_COMPARE_WITH_TIMEOUT(m_frame->State().GetStationCount(), kStations - 1, kDoneMs);
    // The watch's timer tells of a stall when it fires after it.
    QTest::qWait(4 * StallWatch::kPeriodMs);
    qInfo() << "the delete took" << took.elapsed() << "ms; the longest stall of the window's loop:"
            << stalls.LongestMs() << "ms";
    QVERIFY2(stalls.LongestMs() < 1000, qPrintable(QString::number(stalls.LongestMs())));

    QCOMPARE(Groups(m_data, u"dHistory"_s), ExpectedGroups(m_made.history, 1, false));
}

// The server takes the delete's COMMIT, and then nothing comes back for 20
// s while the stations go on. The operator is not told the station was kept:
// the delete is under way, station changes wait, the status bar says what
// for; once the server answers, its mark says the delete was committed, and
// the list, the server and the web copy agree, every reading under its
// station's number.
void TestStationDelete::unansweredCommitIsSettledOnceTheServerAnswers()
{
    if (!PgCluster::Available())
        QSKIP("no PostgreSQL server binaries");
    PgCluster server;
    SetUp(&server);
    ServerProxy proxy(quint16(m_data.port));
    m_data = proxy.Through(m_data);
    QVERIFY(ProgramConfig(m_fixture->app().folder()).SetDbServer(u"127.0.0.1:"_s + QString::number(proxy.Port())));
    MakeFrame();
    RealtimeIntake& intake = m_frame->Monitor().Intake();
    QVERIFY(QTest::qWaitFor([&] { return intake.Opened(IntakeWriter::Local); }, kDoneMs));
    StallWatch stalls(m_fixture->app().filePath(u"stall.txt"));
    StartFeeding();
    QTest::qWait(500);
    proxy.StallAtCommitOnceSent("station-delete/", 20000);
    QElapsedTimer took;
    took.start();
    AskDelete(2, true);
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->count(), 3, kDoneMs);
    const QString text = m_boxes->last().text;
    qInfo() << "told" << took.elapsed() << "ms after the delete was asked:" << text;
    QVERIFY2(text.startsWith(u"Whether device \"S2\" was deleted is not known yet"_s), qPrintable(text));
    QCOMPARE(m_frame->State().GetStationCount(), kStations);
    const QString status = m_frame->State().Status().StoreStatus();
    QVERIFY2(status.contains(u"Deleting device \"S2\": waiting for "_s), qPrintable(status));
    CheckChangesWait();
    CheckRowsAfter(2, true, 4);
    qInfo() << "settled" << took.elapsed() << "ms after the delete was asked; the longest stall:" << stalls.LongestMs()
            << "ms";
    QVERIFY2(stalls.LongestMs() < 1000, qPrintable(QString::number(stalls.LongestMs())));
    QVERIFY(!m_frame->State().DeleteUnderWay());
}

// The water additions' file is held by a reader when the delete commits: the
// data database and the others have it, the station is gone from the list,
// and the operator reads that the file is still to take it. Station changes
// wait until it has; once the reader lets go, it is done in the same run.
void TestStationDelete::fileThatCannotTakeItYetIsFinishedInTheSameRun()
{
    SetUp(nullptr);
    m_data = DbConnectionSettings::SqliteFile(m_fixture->app().filePath(u"Data/Access/dat.db"));
    const DbConnectionSettings water = WaterAdditions::File(m_fixture->app().folder());
    {
        DbConnection conn;
        QVERIFY(conn.Open(water, u"test-fill", DbKind::WaterAdditions));
        for (int n = 1; n <= kStations; ++n)
            QVERIFY(conn.Exec(u"INSERT INTO addw (FacIndex, AddVal) VALUES (?, ?)"_s, {n, n}));
    }
    FileReader reader;
    QVERIFY(reader.Hold(water, u"addw"_s));
    DbConnection::SetTimeouts(10, 1000);
    MakeFrame();
    RealtimeIntake& intake = m_frame->Monitor().Intake();
    QVERIFY(QTest::qWaitFor([&] { return intake.Opened(IntakeWriter::Local); }, kDoneMs));
    StartFeeding();
    AskDelete(2, false);
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->count(), 3, kDoneMs);
    const QString text = m_boxes->last().text;
    QVERIFY2(text.startsWith(u"Device \"S2\" was deleted, but %1 could not take the change yet"_s.arg(water.Describe())),
             qPrintable(text));
    QCOMPARE(m_frame->State().GetStationCount(), kStations - 1);
    CheckChangesWait();
    QTest::qWait(3000);
    QVERIFY(m_frame->State().DeleteUnderWay());
    reader.Release();
    QTRY_VERIFY_WITH_TIMEOUT(!m_frame->State().DeleteUnderWay(), kDoneMs);
    CheckRowsAfter(2, false, 4);
    DbConnection conn;
    QSqlQuery q;
    QVERIFY(conn.Open(water, u"test-check", DbKind::None));
    QVERIFY(conn.Prepare(q, u"SELECT FacIndex, AddVal FROM addw ORDER BY FacIndex"_s) && conn.Run(q));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + u':' + q.value(1).toString();
    QCOMPARE(rows.join(u' '), u"0:2 1:1 2:3 3:4"_s);
}

// The last run was killed between two commits of a delete: the data
// database has it, the station database does not. The next start shows the
// stations as they are after the delete, finishes it in every database, and
// stores what comes under the new numbers.
void TestStationDelete::nextStartFinishesADeleteLeftBetweenCommits()
{
    SetUp(nullptr);
    m_data = DbConnectionSettings::SqliteFile(m_fixture->app().filePath(u"Data/Access/dat.db"));
    const ProgramFolder folder = m_fixture->app().folder();
    {
        FileReader reader;
        QVERIFY(reader.Hold(StationRegistry::StationDbSettings(folder), u"equ"_s));
        DbConnection::SetTimeouts(10, 200);
        const StationRemoval::Outcome out =
            StationRemoval::Run({2, kStations, true, u"S2"_s, QString()},
                                StationRemoval::Databases::Of(folder, m_data, RealtimeIntake::WebDataDbSettings(folder)));
        QCOMPARE(out.result, StationRemoval::Result::Removed);
        QVERIFY(out.unfinished.contains(StationRegistry::StationDbSettings(folder).Describe()));
        reader.Release();
        DbConnection::SetTimeouts(10, 10000);
    }
    MakeFrame();
    QCOMPARE(m_frame->State().GetStationCount(), kStations - 1);
    for (int n = 1; n < kStations; ++n) {
        CStationRecord station;
        QVERIFY(m_frame->State().GetDeviceByIndex(n, station));
        QCOMPARE(station.FacName, u"S"_s + QString::number(n < 2 ? n : n + 1));
    }
    QVERIFY2(ReadLog(m_fixture->app()).contains(u"The last run did not finish the delete of device \"S2\""_s),
             qPrintable(ReadLog(m_fixture->app())));
    QTRY_VERIFY_WITH_TIMEOUT(!m_frame->State().DeleteUnderWay(), kDoneMs);
    MainFrameState reload(folder, m_fixture->app().log());
    QVERIFY(reload.Registry().ConnectDB());
    QVERIFY(reload.Registry().LoadStations());
    QCOMPARE(reload.GetStationCount(), kStations - 1);
    CStationRecord third;
    QVERIFY(reload.GetDeviceByIndex(2, third));
    QCOMPARE(third.FacName, u"S3"_s);
    StartFeeding();
    QTest::qWait(300);
    m_feeder.stop();
    RealtimeIntake& intake = m_frame->Monitor().Intake();
    intake.WaitForWriter();
    for (const DbConnectionSettings& db : {m_data, RealtimeIntake::WebDataDbSettings(folder)})
        QCOMPARE(Groups(db, u"dCurrent"_s), ExpectedGroups(m_made.realtime, 2, true));
    QCOMPARE(m_boxes->count(), 0);
}

CORVANE_TEST(TestStationDelete)
#include "tst_stationdelete.moc"
