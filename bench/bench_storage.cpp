// Storing history records in dHistory through the storage layer, on a SQLite file
// and on the PostgreSQL server named in CORVANE_TEST_PG (skipped when unset).
// One batch per iteration, stored in one transaction, as the history store keeps a
// downloaded batch; 28 records is one full history reply, 1000 a disk import chunk.

#include "TempDatabases.h"

#include "core/storage/DataTableWriter.h"
#include "core/storage/DbConnection.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cmath>
#include <memory>

namespace {

QCoreApplication* App()
{
    static int argc = 1;
    static char name[] = "bench_storage";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    return app;
}

// History records as stations deliver them: one station per batch, one record a
// minute, values with the one decimal of a scaled 0.1 word.
QList<DataRecord> Batch(int size, int station, qint64& minute)
{
    static const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    QList<DataRecord> rows;
    rows.reserve(size);
    for (int r = 0; r < size; ++r, ++minute) {
        DataRecord row;
        row.idfac = station;
        row.time = start.addSecs(minute * 60);
        for (size_t i = 0; i < row.values.size(); ++i)
            row.values[i] = std::round(double((minute * 7 + qint64(i) * 13) % 4000 - 500)) / 10.0;
        rows.append(row);
    }
    return rows;
}

void RunInserts(benchmark::State& state, const DbConnectionSettings& settings)
{
    DbConnection conn;
    if (!conn.Open(settings, u"bench", DbKind::Data)) {
        state.SkipWithError(qPrintable(conn.LastError()));
        return;
    }
    DataTableWriter writer(conn);
    const int size = int(state.range(0));
    qint64 minute = 0;
    int station = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<DataRecord> rows = Batch(size, station++ % 50 + 1, minute);
        state.ResumeTiming();
        if (!writer.Insert(DataTableWriter::Table::History, rows)) {
            state.SkipWithError(qPrintable(writer.LastError()));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * size);
    state.counters["records_per_s"] = benchmark::Counter(double(state.iterations() * size), benchmark::Counter::kIsRate);
}

void BM_InsertHistorySqlite(benchmark::State& state)
{
    App();
    TempDatabases dbs;
    RunInserts(state, dbs.SqliteFile(QStringLiteral("bench.db")));
}

void BM_InsertHistoryPostgres(benchmark::State& state)
{
    App();
    if (!TempDatabases::HasPostgres()) {
        state.SkipWithError(TempDatabases::PostgresSkipReason());
        return;
    }
    TempDatabases dbs;
    QString error;
    const DbConnectionSettings settings = dbs.CreatePostgres(&error);
    if (settings.database.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    RunInserts(state, settings);
}

} // namespace

BENCHMARK(BM_InsertHistorySqlite)->Arg(28)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertHistoryPostgres)->Arg(28)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);
