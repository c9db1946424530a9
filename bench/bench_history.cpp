// History batches as a download hands them to the intake's writer: 28 records
// (a full reply) of one station, each batch stored in a transaction of its
// own with the intake's commit mark, by the history store. On PostgreSQL
// through a proxy that holds each message of the program 2 ms, as a server a
// network away answers later, and on a SQLite file. Baseline: the same
// batches stored as the history store stored them before, each row under a
// savepoint of its own in a statement prepared, run and released for it.
// The counters give records per second and the round trips per record that
// the proxy passed.

#include "ServerProxy.h"
#include "TempAppDir.h"
#include "TempDatabases.h"

#include "core/monitor/HistoryStore.h"
#include "core/storage/CommitMark.h"
#include "core/storage/DbConnection.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlQuery>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRecords = 28;
constexpr int kNetworkDelayMs = 2;

QCoreApplication* App()
{
    static int argc = 1;
    static char name[] = "bench_history";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    return app;
}

// The next batch of station 1: one record a minute, values of one decimal.
HistoryBatch NextBatch(qint64& minute)
{
    static const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    HistoryBatch batch;
    batch.FacIndex = 1;
    for (int r = 0; r < kRecords; ++r, ++minute) {
        HistoryBatch::Row row;
        row.time = start.addSecs(minute * 60);
        for (size_t i = 0; i < row.values.size(); ++i)
            row.values[i] = std::round(double((minute * 7 + qint64(i) * 13) % 4000 - 500)) / 10.0;
        batch.rows.append(row);
    }
    return batch;
}

// The store as it was: a savepoint, a statement prepared for the row and
// released after it, and the savepoint released, for every row.
bool StoreRowByRow(DbConnection& conn, CommitMark& mark, const HistoryBatch& batch)
{
    const bool file = conn.Engine() == DbEngine::Sqlite;
    if (!(file ? conn.SqliteExec("BEGIN IMMEDIATE") : conn.Begin()))
        return false;
    qint64 idm = -1;
    if (file) {
        QSqlQuery last;
        if (!conn.Prepare(last, u"SELECT coalesce(max(idm), 0) FROM dHistory"_s) || !conn.Run(last) || !last.next())
            return false;
        idm = last.value(0).toLongLong() + 1;
    }
    QString sql = file ? u"INSERT INTO dHistory (idm, idfac, \"time\""_s : u"INSERT INTO dHistory (idfac, \"time\""_s;
    for (int i = 1; i <= 16; ++i)
        sql += u", e"_s + QString::number(i);
    sql += file ? u") VALUES (?, ?, ?"_s : u") VALUES (?, ?"_s;
    for (int i = 0; i < 16; ++i)
        sql += u", ?"_s;
    sql += u')';
    bool ok = true;
    for (const HistoryBatch::Row& row : batch.rows) {
        QVariantList values;
        if (file)
            values.append(idm++);
        values << batch.FacIndex << conn.TimeValue(row.time);
        for (double v : row.values)
            values.append(v);
        ok = conn.Exec(u"SAVEPOINT history_row"_s) && conn.Exec(sql, values)
            && conn.Exec(u"RELEASE SAVEPOINT history_row"_s);
        if (!ok)
            break;
    }
    ok = ok && mark.Set(conn) && (file ? conn.SqliteExec("COMMIT") : conn.Commit());
    if (!ok && file)
        conn.SqliteExec("ROLLBACK");
    else if (!ok)
        conn.Rollback();
    return ok;
}

// Stores one batch; made once per connection, as the writer makes its store.
using Store = std::function<bool(const HistoryBatch&)>;
using MakeStore = std::function<Store(DbConnection&, CommitMark&)>;

// Stores one batch an iteration, the data database on the server through the
// delaying proxy when `server`, else a SQLite file.
void RunBatches(benchmark::State& state, bool server, const MakeStore& make)
{
    App();
    TempDatabases dbs;
    DbConnectionSettings settings = dbs.SqliteFile(u"history.db"_s);
    std::optional<ServerProxy> proxy;
    if (server) {
        if (!TempDatabases::HasPostgres()) {
            state.SkipWithError(TempDatabases::PostgresSkipReason());
            return;
        }
        QString error;
        settings = dbs.CreatePostgres(&error);
        if (settings.database.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        proxy.emplace(quint16(settings.port));
        proxy->Delay(kNetworkDelayMs);
        settings = proxy->Through(settings);
    }
    DbConnection conn;
    if (!conn.Open(settings, u"bench-history", DbKind::Data)) {
        state.SkipWithError(qPrintable(conn.LastError()));
        return;
    }
    CommitMark mark;
    const Store store = make(conn, mark);
    qint64 minute = 0;
    qint64 seq = 0;
    const qint64 tripsBefore = proxy ? proxy->RoundTrips() : 0;
    for (auto _ : state) {
        state.PauseTiming();
        const HistoryBatch batch = NextBatch(minute);
        mark.Arm(u"bench/h"_s, ++seq);
        state.ResumeTiming();
        if (!store(batch)) {
            state.SkipWithError(qPrintable(conn.LastError()));
            return;
        }
    }
    const double records = double(state.iterations() * kRecords);
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["records_per_s"] = benchmark::Counter(records, benchmark::Counter::kIsRate);
    if (proxy)
        state.counters["trips_per_record"] = double(proxy->RoundTrips() - tripsBefore) / records;
}

Store TheWritersStore(DbConnection& conn, CommitMark& mark)
{
    auto app = std::make_shared<TempAppDir>();
    auto store = std::make_shared<HistoryStore>(conn, u"bench"_s, app->log(), 1);
    store->SetCommitMark(&mark);
    return [app, store](const HistoryBatch& batch) { return store->Store(batch, true) == HistoryStore::Outcome::Stored; };
}

Store TheOldStore(DbConnection& conn, CommitMark& mark)
{
    return [&conn, &mark](const HistoryBatch& batch) { return StoreRowByRow(conn, mark, batch); };
}

void BM_HistoryNetworkPostgres(benchmark::State& state)
{
    RunBatches(state, true, TheWritersStore);
}

void BM_BaselineHistoryRowByRowNetworkPostgres(benchmark::State& state)
{
    RunBatches(state, true, TheOldStore);
}

void BM_HistorySqlite(benchmark::State& state)
{
    RunBatches(state, false, TheWritersStore);
}

void BM_BaselineHistoryRowByRowSqlite(benchmark::State& state)
{
    RunBatches(state, false, TheOldStore);
}

} // namespace

BENCHMARK(BM_BaselineHistoryRowByRowNetworkPostgres)->UseRealTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryNetworkPostgres)->UseRealTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineHistoryRowByRowSqlite)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistorySqlite)->UseRealTime()->Unit(benchmark::kMillisecond);
