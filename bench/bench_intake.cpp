// The record intake from a decoded record to its committed rows, over 254
// stations with alarm limits set (all values within them), the relay host
// sending every record to one connected client, and the XML snapshot off; on
// SQLite (data database and web copy both files) and with the data database on
// the PostgreSQL server of CORVANE_TEST_PG. The records of a poll round
// arrive in one pass of the event loop, and the time runs until every row is
// committed in both databases (the writer thread's hand-over alone is not
// what a user waits for). Baselines: the same rows stored by
// the storage layer alone, one committed row per call into one database, and
// grouped by poll round into both databases. Apart: the XML
// snapshot rebuilt for 254 stations, against building the same document from
// rows already in memory and against reading the newest rows from dCurrent.

#include "FakeAlarmOutputs.h"
#include "OpenIntake.h"
#include "RecordingMessageBox.h"
#include "TempAppDir.h"
#include "TempDatabases.h"
#include "channels/UnusedTcpPort.h"
#include "core/common/Session.h"

#include "core/acquisition/workmode/HostModeThread.h"
#include "core/common/ResStrings.h"
#include "core/monitor/RealtimeIntake.h"
#include "core/monitor/RealtimeXml.h"
#include "core/registry/StationRecord.h"
#include "core/shell/MainFrameState.h"
#include "core/shell/ShellFrameState.h"
#include "core/storage/DataTableWriter.h"
#include "core/storage/DbConnection.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTcpSocket>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStations = 254;

QCoreApplication* App()
{
    static int argc = 1;
    static char name[] = "bench_intake";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    return app;
}

CStationRecord Station(int i)
{
    CStationRecord r;
    r.FacName = u"Station%1"_s.arg(i);
    r.FacType = 2;
    r.FacAddress = 1;
    r.FacComm = 2;
    r.NetRIP = u"127.0.0.1"_s;
    r.ResCmd = CStationRecord::DefaultResCmd();
    int codes[16];
    std::fill(std::begin(codes), std::end(codes), 100);
    codes[0] = 101;
    codes[1] = 102;
    r.SetChannelElements(codes);
    CAlarmConfig alarms[16];
    for (CAlarmConfig& a : alarms) {
        a.configured = true;
        a.enabled = true;
        a.lower = -50;
        a.upper = 150;
    }
    r.SetAlarmConfigs(alarms);
    return r;
}

// The record of one poll: air temperature and humidity, the rest missing.
COneData Record(qint64 n)
{
    COneData r;
    const qint64 second = n / kStations;
    r.year = 2024;
    r.month = 5;
    r.day = 1 + int(second / 86400) % 28;
    r.hour = int(second / 3600) % 24;
    r.minute = int(second / 60) % 60;
    r.second = int(second % 60);
    r.value[0] = double((n * 7) % 400) / 10.0;
    r.value[1] = double((n * 3) % 1000) / 10.0;
    r.dots.fill(1);
    return r;
}

// A program folder with 254 stations, the relay host with one client and the intake.
struct IntakeRig
{
    explicit IntakeRig(const DbConnectionSettings& data)
    {
        frame.Registry().ConnectDB();
        frame.InitEquInfo();
        frame.Registry().Catalogue().InitEleInfo(app.folder());
        for (int i = 1; i <= kStations; ++i) {
            CStationRecord r = Station(i);
            frame.AddStation(r, false);
        }
        const quint16 port = UnusedTcpPort();
        shell.SetWorkModeSettings(2, port, u"127.0.0.1"_s);
        shell.OnStartServer();
        client.connectToHost(u"127.0.0.1"_s, port);
        client.waitForConnected(5000);
        for (int i = 0; i < 100 && shell.Host()->Clients().isEmpty(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QObject::connect(&client, &QTcpSocket::readyRead, &client, [this] { received += client.readAll().size(); });
        ok = OpenIntake(intake, data, RealtimeIntake::WebDataDbSettings(app.folder()))
            && !shell.Host()->Clients().isEmpty();
        intake.SetAlarmPopups(&popups);
        intake.SetForwarder([this](const COneData& r, int FacIndex) { shell.ForwardRecordFrame(r, FacIndex); });
    }

    TempAppDir app;
    RecordingMessageBox boxes;
    MainFrameState frame{app.folder(), app.log()};
    ShellFrameState shell{frame.Status(), frame.Registry(), frame.Comms(), frame.DataDb(), app.folder(), app.log()};
    QTcpSocket client;
    qint64 received = 0;
    FakeAlarmPopups popups;
    RealtimeIntake intake{frame.Registry(), frame.Status(), app.folder(), app.log()};
    bool ok = false;
};

// The rows of dCurrent in a database, through a connection of its own.
qint64 CurrentRowCount(const DbConnectionSettings& settings)
{
    DbConnection conn;
    QSqlQuery q;
    if (!conn.Open(settings, u"bench-count", DbKind::None) || !conn.Prepare(q, u"SELECT count(*) FROM dCurrent"_s)
        || !conn.Run(q) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

void RunIntake(benchmark::State& state, const DbConnectionSettings& data)
{
    IntakeRig rig(data);
    if (!rig.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    qint64 n = 0;
    benchmark::IterationCount round = 0;
    for (auto _ : state) {
        // One poll round of every station, with the event loop's turn after it.
        for (int s = 1; s <= kStations; ++s, ++n)
            rig.intake.OnRealtimeRecord(s, Record(n));
        QCoreApplication::processEvents();
        // The last round waits, inside the timing, until the writer has
        // committed every row handed over.
        if (++round == state.max_iterations)
            rig.intake.WaitForWriter();
    }
    // Only rows that reached the disk count.
    if (CurrentRowCount(data) != n || CurrentRowCount(RealtimeIntake::WebDataDbSettings(rig.app.folder())) != n
        || rig.intake.WaitingRows() != 0) {
        state.SkipWithError("not every row was committed");
        return;
    }
    state.SetItemsProcessed(n);
    state.counters["records_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}

void BM_IntakeSqlite(benchmark::State& state)
{
    App();
    Session::Set(Session::WithLanguage(1));
    TempDatabases dbs;
    RunIntake(state, dbs.SqliteFile(u"data.db"_s));
}

void BM_IntakePostgres(benchmark::State& state)
{
    App();
    if (!TempDatabases::HasPostgres()) {
        state.SkipWithError(TempDatabases::PostgresSkipReason());
        return;
    }
    TempDatabases dbs;
    QString error;
    const DbConnectionSettings data = dbs.CreatePostgres(&error);
    if (data.database.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    RunIntake(state, data);
}

// Baseline: the rows alone, one call per row into one SQLite file.
void BM_BaselineRowInsertSqlite(benchmark::State& state)
{
    App();
    TempDatabases dbs;
    DbConnection conn;
    if (!conn.Open(dbs.SqliteFile(u"base.db"_s), u"bench", DbKind::Data)) {
        state.SkipWithError(qPrintable(conn.LastError()));
        return;
    }
    DataTableWriter writer(conn);
    qint64 n = 0;
    for (auto _ : state) {
        for (int s = 1; s <= kStations; ++s, ++n) {
            const COneData r = Record(n);
            DataRecord row;
            row.idfac = s;
            row.time = QDateTime(QDate(r.year, r.month, r.day), QTime(r.hour, r.minute, r.second));
            std::copy(r.value.begin(), r.value.end(), row.values.begin());
            writer.Insert(DataTableWriter::Table::Current, {row});
        }
    }
    state.SetItemsProcessed(n);
    state.counters["records_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}

// Baseline: the same rows through the storage layer alone, grouped as the
// intake groups them (one transaction per poll round) into the data database
// and the web copy.
void BM_BaselineGroupedInsertSqlite(benchmark::State& state)
{
    App();
    TempDatabases dbs;
    DbConnection data;
    DbConnection web;
    if (!data.Open(dbs.SqliteFile(u"grouped.db"_s), u"bench", DbKind::Data)
        || !web.Open(dbs.SqliteFile(u"grouped-web.db"_s), u"bench", DbKind::WebData)) {
        state.SkipWithError("cannot open");
        return;
    }
    DataTableWriter writers[2] = {DataTableWriter(data), DataTableWriter(web)};
    qint64 n = 0;
    for (auto _ : state) {
        QList<DataRecord> rows;
        rows.reserve(kStations);
        for (int s = 1; s <= kStations; ++s, ++n) {
            const COneData r = Record(n);
            DataRecord row;
            row.idfac = s;
            row.time = QDateTime(QDate(r.year, r.month, r.day), QTime(r.hour, r.minute, r.second));
            std::copy(r.value.begin(), r.value.end(), row.values.begin());
            rows.append(row);
        }
        for (DataTableWriter& writer : writers)
            writer.Insert(DataTableWriter::Table::Current, rows);
    }
    state.SetItemsProcessed(n);
    state.counters["records_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}

// The snapshot of 254 stations with 20 rows each in dCurrent, rebuilt after a
// poll round of every station (stored untimed), as the intake rebuilds it.
// With fromTable the writer reads the newest rows from dCurrent every time,
// as it did before it kept them: the baseline of what keeping them saves.
void XmlRebuild254(benchmark::State& state, bool fromTable)
{
    App();
    Session::Set(Session::WithLanguage(1));
    TempDatabases dbs;
    IntakeRig rig(dbs.SqliteFile(u"xml.db"_s));
    if (!rig.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    qint64 n = 0;
    for (; n < kStations * 20; ++n)
        rig.intake.OnRealtimeRecord(int(n % kStations) + 1, Record(n));
    rig.intake.WaitForWriter();
    const QString path = rig.app.filePath(u"data.xml");
    rig.intake.SetXmlOutput(true, path);
    rig.intake.WriteRealtimeXml();
    rig.intake.WaitForWriter();
    for (auto _ : state) {
        state.PauseTiming();
        rig.intake.SetXmlOutput(false, path);
        for (int s = 1; s <= kStations; ++s, ++n)
            rig.intake.OnRealtimeRecord(s, Record(n));
        rig.intake.WaitForWriter();
        rig.intake.SetXmlOutput(true, path);
        if (fromTable)
            rig.intake.ForgetXmlRows();
        state.ResumeTiming();
        rig.intake.WriteRealtimeXml();
        rig.intake.WaitForWriter();
    }
}

void BM_XmlRebuild254(benchmark::State& state)
{
    XmlRebuild254(state, false);
}

void BM_BaselineXmlRebuild254FromTable(benchmark::State& state)
{
    XmlRebuild254(state, true);
}

// Baseline: the same document built from rows in memory, no database, no file.
void BM_BaselineXmlBuild254(benchmark::State& state)
{
    QList<RealtimeXml::Station> stations;
    for (int i = 1; i <= kStations; ++i) {
        stations.append({u"Station%1"_s.arg(i), u"2024-05-01 00:00:00"_s,
                         {{u"Air temperature"_s, u"21.5℃"_s}, {u"Relative humidity"_s, u"87.3%"_s}}});
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(RealtimeXml::Build(u"Weather station"_s, u"Time"_s, stations));
}

} // namespace

BENCHMARK(BM_BaselineRowInsertSqlite)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineGroupedInsertSqlite)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntakeSqlite)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntakePostgres)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineXmlBuild254)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineXmlRebuild254FromTable)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlRebuild254)->UseRealTime()->Unit(benchmark::kMillisecond);
