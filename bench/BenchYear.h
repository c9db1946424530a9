#pragma once

// The year fixture of the benchmarks: one station's year of one-minute samples in
// dHistory, filled once per engine for the whole run and shared by every
// benchmark that reads it. range(0) of a state picks the engine (0 SQLite, 1 the
// PostgreSQL server named in CORVANE_TEST_PG). Beside it, a SQLite file of 16
// stations' years stored as an intake stores them, minute by minute with the
// stations' rows interleaved, for the benchmarks that read one station out of
// a network's file.

#include "TempDatabases.h"
#include "YearFixture.h"

#include "core/analysis/AnalysisDb.h"
#include "core/storage/DbConnection.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>

#include <cstdlib>
#include <map>
#include <memory>

namespace BenchYear {

using namespace Qt::StringLiterals;

inline QCoreApplication* App()
{
    static int argc = 1;
    static char name[] = "corvane_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    return app;
}

// One filled year per engine for the whole run.
struct Year
{
    TempDatabases dbs;
    DbConnectionSettings settings;
    QString error;
};

inline std::map<DbEngine, std::unique_ptr<Year>>& Years()
{
    static std::map<DbEngine, std::unique_ptr<Year>> years;
    return years;
}

inline const Year* YearOn(DbEngine engine, QString* why)
{
    auto& slot = Years()[engine];
    if (!slot) {
        slot = std::make_unique<Year>();
        if (engine == DbEngine::Postgres && !TempDatabases::HasPostgres()) {
            slot->error = QString::fromUtf8(TempDatabases::PostgresSkipReason());
        } else {
            slot->settings = slot->dbs.Fresh(engine, &slot->error);
            DbConnection conn;
            if (slot->error.isEmpty() && conn.Open(slot->settings, u"bench-fill", DbKind::Data))
                YearFixture::FillYear(conn, DataTableWriter::Table::History, 1, &slot->error);
            else if (slot->error.isEmpty())
                slot->error = conn.LastError();
            // The server databases are dropped while Qt's connection registry (made
            // during the fill, so destroyed before a static made earlier) still
            // stands: a handler registered now runs before it goes.
            static const bool dropAtExit = std::atexit([] { Years().clear(); }) == 0;
            (void)dropAtExit;
        }
    }
    *why = slot->error;
    return slot->error.isEmpty() ? slot.get() : nullptr;
}

inline QDateTime YearEnd()
{
    return YearFixture::YearStart().addSecs((YearFixture::kYearRows - 1) * 60);
}

inline DbEngine EngineOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? DbEngine::Sqlite : DbEngine::Postgres;
}

// A filled year (or null with why) opened on db; false (the state skipped) when it cannot be.
inline bool OpenOn(benchmark::State& state, AnalysisDb& db, const Year* year, const QString& why)
{
    if (!year) {
        state.SkipWithError(qPrintable(why));
        return false;
    }
    if (!db.Open(year->settings, u"bench")) {
        state.SkipWithError(qPrintable(db.LastError()));
        return false;
    }
    return true;
}

// The year of the state's engine opened on db; false (the state skipped) when it cannot be.
inline bool OpenYear(benchmark::State& state, AnalysisDb& db)
{
    App();
    QString why;
    const Year* year = YearOn(EngineOf(state), &why);
    return OpenOn(state, db, year, why);
}

inline constexpr int kNetworkStations = 16;

// The 16-station SQLite file, filled on first use (outside any timing) and
// kept for the run; null with why when it cannot be made.
inline const Year* NetworkYear(QString* why)
{
    static std::unique_ptr<Year> network;
    if (!network) {
        network = std::make_unique<Year>();
        network->settings = network->dbs.Fresh(DbEngine::Sqlite, &network->error);
        DbConnection conn;
        if (network->error.isEmpty() && conn.Open(network->settings, u"bench-fill-network", DbKind::Data)) {
            DataTableWriter writer(conn);
            constexpr qint64 kBatchMinutes = 2000;
            QList<DataRecord> batch;
            batch.reserve(kBatchMinutes * kNetworkStations);
            const QDateTime start = YearFixture::YearStart();
            const QDateTime base(start.date(), start.time(), Qt::UTC);
            for (qint64 i = 0; i < YearFixture::kYearRows && network->error.isEmpty(); ++i) {
                const QDateTime minute = base.addSecs(i * 60);
                for (int idfac = 1; idfac <= kNetworkStations; ++idfac)
                    batch.append(YearFixture::Record(idfac, minute));
                if (batch.size() == kBatchMinutes * kNetworkStations || i + 1 == YearFixture::kYearRows) {
                    if (!writer.Insert(DataTableWriter::Table::History, batch))
                        network->error = writer.LastError();
                    batch.clear();
                }
            }
        } else if (network->error.isEmpty()) {
            network->error = conn.LastError();
        }
    }
    *why = network->error;
    return network->error.isEmpty() ? network.get() : nullptr;
}

// The year of the state's engine opened on db: on SQLite the 16-station file,
// on the server the one-station year; false (the state skipped) when it cannot be.
inline bool OpenNetworkYear(benchmark::State& state, AnalysisDb& db)
{
    if (EngineOf(state) != DbEngine::Sqlite)
        return OpenYear(state, db);
    App();
    QString why;
    const Year* year = NetworkYear(&why);
    return OpenOn(state, db, year, why);
}

// The baseline of the benchmarks that aggregate one station out of the
// 16-station file: SQLite's own aggregate over the same rows, one statement
// (prepared and stepped to its last row every iteration, as a query the user
// starts would be) on a connection opened before the loop, as the program's is.
inline void SqliteAggregate(benchmark::State& state, const char* sql, qint64 expectedRows)
{
    App();
    QString why;
    const Year* year = NetworkYear(&why);
    if (!year) {
        state.SkipWithError(qPrintable(why));
        return;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(year->settings.path).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        state.SkipWithError(db ? sqlite3_errmsg(db) : "cannot open the file");
        sqlite3_close(db);
        return;
    }
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        qint64 rows = 0;
        double check = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            check += sqlite3_column_double(stmt, 1);
        }
        sqlite3_finalize(stmt);
        if (rows != expectedRows) {
            state.SkipWithError(qPrintable(u"unexpected rows: "_s + QString::number(rows)));
            break;
        }
        benchmark::DoNotOptimize(check);
    }
    sqlite3_close(db);
}

} // namespace BenchYear
