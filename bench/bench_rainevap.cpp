// Daily rainfall over a year of one-minute samples (the fixture's rain on e4):
// 365 observation days at 20 o'clock, each summed by the database. On SQLite
// the station is one of 16 in a file whose stations' rows were stored
// interleaved, and the baseline is SQLite's own aggregate of the same rows
// (BM_RainfallYearBaselineSql). The program's read of the same channel over the
// same year with nothing done per row is kept beside it. The pan evaporation
// sheet of the same year (levels and water by observation hour) is measured
// beside it.
// Engine 0 SQLite, 1 PostgreSQL (skipped when CORVANE_TEST_PG is unset).

#include "BenchYear.h"
#include "TempDatabases.h"
#include "YearFixture.h"

#include "core/analysis/AnalysisDb.h"
#include "core/analysis/RainEvapSheets.h"
#include "core/storage/DataTableWriter.h"
#include "core/storage/WaterAdditions.h"
#include "core/storage/YearReader.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdlib>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRainChannel = 4;

void App()
{
    static int argc = 1;
    static char name[] = "bench_rainevap";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

struct Year
{
    TempDatabases dbs;
    DbConnectionSettings settings;
    DbConnectionSettings water;
    QString error;
};

std::map<int, std::unique_ptr<Year>>& Years()
{
    static auto* years = new std::map<int, std::unique_ptr<Year>>;
    return *years;
}

void Release()
{
    Years().clear();
}

const Year* YearOn(benchmark::State& state)
{
    App();
    const int engine = int(state.range(0));
    auto& slot = Years()[engine];
    if (!slot) {
        slot = std::make_unique<Year>();
        if (engine == 1 && !TempDatabases::HasPostgres()) {
            slot->error = QString::fromUtf8(TempDatabases::PostgresSkipReason());
        } else {
            slot->water = slot->dbs.SqliteFile(u"zfl.db"_s);
            if (engine == 0) {
                const BenchYear::Year* network = BenchYear::NetworkYear(&slot->error);
                if (network)
                    slot->settings = network->settings;
            } else {
                slot->settings = slot->dbs.Fresh(DbEngine::Postgres, &slot->error);
                DbConnection conn;
                if (slot->error.isEmpty() && conn.Open(slot->settings, u"bench-fill", DbKind::Data))
                    YearFixture::FillYear(conn, DataTableWriter::Table::History, 1, &slot->error);
                else if (slot->error.isEmpty())
                    slot->error = conn.LastError();
            }
        }
        static const bool released = std::atexit(Release) == 0;
        Q_UNUSED(released);
    }
    if (!slot->error.isEmpty()) {
        state.SkipWithError(qPrintable(slot->error));
        return nullptr;
    }
    return slot.get();
}

QList<ObservationWindow> YearWindows()
{
    const QDate first = YearFixture::YearStart().date();
    return ObservationWindows::Daily(first, first.addDays(365), 20);
}

void BM_RainfallYearBaselineRead(benchmark::State& state)
{
    const Year* year = YearOn(state);
    AnalysisDb db;
    if (!year || !db.Open(year->settings, u"bench"))
        return;
    const QList<ObservationWindow> windows = YearWindows();
    for (auto _ : state) {
        YearReader reader(db.Connection());
        qint64 rows = 0;
        reader.Read(1, YearReader::Table::History, {kRainChannel}, YearReader::FromWallSeconds(windows.first().start + 1),
                    YearReader::FromWallSeconds(windows.last().end + 1), [&rows](qint64, const double*) { ++rows; });
        benchmark::DoNotOptimize(rows);
    }
}

void BM_RainfallYear(benchmark::State& state)
{
    const Year* year = YearOn(state);
    AnalysisDb db;
    if (!year || !db.Open(year->settings, u"bench"))
        return;
    const QList<ObservationWindow> windows = YearWindows();
    qsizetype rows = 0;
    for (auto _ : state) {
        const SpecialSheets::Run run =
            SpecialSheets::Rainfall(db.Connection(), u"dHistory"_s, 1, kRainChannel, windows, 1);
        if (!run.ok) {
            state.SkipWithError(qPrintable(run.error));
            return;
        }
        rows = run.rows.size();
    }
    state.counters["rows"] = double(rows);
}

void BM_EvaporationYear(benchmark::State& state)
{
    const Year* year = YearOn(state);
    AnalysisDb db;
    WaterAdditions water;
    if (!year || !db.Open(year->settings, u"bench") || !water.Open(year->water, u"bench"))
        return;
    const QList<ObservationWindow> windows = YearWindows();
    for (auto _ : state) {
        const SpecialSheets::Run run =
            SpecialSheets::Evaporation(db.Connection(), water, u"dHistory"_s, 1, kRainChannel, windows, false, 1);
        benchmark::DoNotOptimize(run.rows.size());
    }
}

// Each observation day is (20 o'clock the day before, 20 o'clock]: moved by
// four hours less a second, its samples share one calendar date.
void BM_RainfallYearBaselineSql(benchmark::State& state)
{
    BenchYear::SqliteAggregate(state,
                               "SELECT date(\"time\", '-1 second', '+4 hours') AS d, SUM(e4), COUNT(*) "
                               "FROM dHistory WHERE idfac = 1 AND \"time\" > '2023-01-01 20:00:00' "
                               "AND \"time\" <= '2024-01-01 20:00:00' AND e4 <> 32767 GROUP BY d",
                               365);
}

} // namespace

BENCHMARK(BM_RainfallYearBaselineSql)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RainfallYearBaselineRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RainfallYear)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaporationYear)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
