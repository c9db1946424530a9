#pragma once

// The year fixture of the benchmarks: one station's year of one-minute samples in
// dHistory, filled once per engine for the whole run and shared by every
// benchmark that reads it. range(0) of a state picks the engine (0 SQLite, 1 the
// PostgreSQL server named in CORVANE_TEST_PG).

#include "TempDatabases.h"
#include "YearFixture.h"

#include "core/analysis/AnalysisDb.h"
#include "core/storage/DbConnection.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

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

// The year of the state's engine opened on db; false (the state skipped) when it cannot be.
inline bool OpenYear(benchmark::State& state, AnalysisDb& db)
{
    App();
    QString why;
    const Year* year = YearOn(EngineOf(state), &why);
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

} // namespace BenchYear
