// Storing history records in dHistory through the storage layer, on a SQLite file
// and on the PostgreSQL server named in CORVANE_TEST_PG (skipped when unset).
// One batch per iteration, stored in one transaction, as the history store keeps a
// downloaded batch; 28 records is one full history reply, 1000 a disk import chunk.
// The baseline writes the same rows into the same table with a plain sqlite3
// prepared-insert loop, with the same journal (WAL) and synchronous (FULL) settings.

#include "TempDatabases.h"

#include "core/storage/DataTableWriter.h"
#include "core/storage/DbConnection.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <functional>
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

// Times store(rows) for one batch a loop pass; store returns false (with error) on failure.
void RunBatches(benchmark::State& state, const std::function<bool(const QList<DataRecord>&, QString*)>& store)
{
    const int size = int(state.range(0));
    qint64 minute = 0;
    int station = 0;
    QString error;
    for (auto _ : state) {
        state.PauseTiming();
        const QList<DataRecord> rows = Batch(size, station++ % 50 + 1, minute);
        state.ResumeTiming();
        if (!store(rows, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * size);
    state.counters["records_per_s"] = benchmark::Counter(double(state.iterations() * size), benchmark::Counter::kIsRate);
}

void RunInserts(benchmark::State& state, const DbConnectionSettings& settings)
{
    DbConnection conn;
    if (!conn.Open(settings, u"bench", DbKind::Data)) {
        state.SkipWithError(qPrintable(conn.LastError()));
        return;
    }
    DataTableWriter writer(conn);
    RunBatches(state, [&writer](const QList<DataRecord>& rows, QString* error) {
        if (writer.Insert(DataTableWriter::Table::History, rows))
            return true;
        *error = writer.LastError();
        return false;
    });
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

bool Exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void BM_InsertHistorySqliteBaseline(benchmark::State& state)
{
    App();
    TempDatabases dbs;
    const DbConnectionSettings settings = dbs.SqliteFile(QStringLiteral("baseline.db"));
    {
        // The same table as the program's.
        DbConnection schema;
        if (!schema.Open(settings, u"bench-schema", DbKind::Data)) {
            state.SkipWithError(qPrintable(schema.LastError()));
            return;
        }
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(settings.path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || !Exec(db, "PRAGMA journal_mode=WAL") || !Exec(db, "PRAGMA synchronous=FULL")) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO dHistory (idm, idfac, \"time\", e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, "
                       "e12, e13, e14, e15, e16) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &stmt, nullptr);
    sqlite3_int64 idm = 0;
    RunBatches(state, [&](const QList<DataRecord>& rows, QString* error) {
        Exec(db, "BEGIN");
        for (const DataRecord& row : rows) {
            const QDate d = row.time.date();
            const QTime t = row.time.time();
            char text[32];
            const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(),
                                        d.day(), t.hour(), t.minute(), t.second());
            sqlite3_bind_int64(stmt, 1, ++idm);
            sqlite3_bind_int(stmt, 2, row.idfac);
            sqlite3_bind_text(stmt, 3, text, n, SQLITE_TRANSIENT);
            for (int i = 0; i < 16; ++i)
                sqlite3_bind_double(stmt, 4 + i, row.values[size_t(i)]);
            if (sqlite3_step(stmt) != SQLITE_DONE) {
                *error = QString::fromUtf8(sqlite3_errmsg(db));
                return false;
            }
            sqlite3_reset(stmt);
        }
        return Exec(db, "COMMIT");
    });
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

} // namespace

BENCHMARK(BM_InsertHistorySqliteBaseline)->Arg(28)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertHistorySqlite)->Arg(28)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertHistoryPostgres)->Arg(28)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);
