// The statistics by period and the wind rose over one station's year of
// one-minute samples (525,600 rows of the year fixture) in dHistory, on SQLite
// out of a 16-station file whose stations' rows were stored interleaved, and
// on the PostgreSQL server named in CORVANE_TEST_PG. Targets: by month within
// 100 ms, by ten minutes (52,560 periods) within 300 ms, the wind rose of the year
// within 100 ms. Each SQLite figure has SQLite's own aggregate of the same
// station's same rows beside it:
//   Baseline_SqlMonths, Baseline_SqlTenMinutes, Baseline_SqlRose
//   StatisticsByMonth       12 periods of the air temperature, max/min/average
//   StatisticsByTenMinutes  52,560 periods of the rainfall, sums
//   WindRoseYear            the year's speed and direction tallied into 17 rows
//   Baseline_ReadYear       the same one forward read of the year (one or two
//                           channels, range(1)) with nothing done per row

#include "BenchYear.h"

#include "core/analysis/RoseSectors.h"
#include "core/analysis/StatisticsRun.h"
#include "core/storage/YearReader.h"

using namespace Qt::StringLiterals;
using namespace BenchYear;

namespace {

Statistics::Request YearRequest(int kind, int channel, bool summed)
{
    Statistics::Request r;
    r.idfac = 1;
    r.table = u"dHistory"_s;
    r.channel = channel;
    r.kind = kind;
    r.from = YearReader::WallSeconds(YearFixture::YearStart());
    r.to = YearReader::WallSeconds(YearEnd());
    r.summed = summed;
    r.texts = Statistics::LabelTexts::Load(1);
    return r;
}

void RunStatistics(benchmark::State& state, int kind, int channel, bool summed, qsizetype rows)
{
    AnalysisDb db;
    if (!OpenNetworkYear(state, db))
        return;
    const Statistics::Request request = YearRequest(kind, channel, summed);
    const std::atomic<bool> cancel{false};
    for (auto _ : state) {
        const Statistics::Result result = Statistics::Run(db.Connection(), request, cancel);
        if (!result.ok || result.Rows() != rows) {
            state.SkipWithError(qPrintable(u"unexpected result: "_s + result.error));
            return;
        }
        benchmark::DoNotOptimize(result.stats.data());
    }
}

void StatisticsByMonth(benchmark::State& state)
{
    RunStatistics(state, Statistics::kMonths, 1, false, 12);
}

void StatisticsByTenMinutes(benchmark::State& state)
{
    // Rain falls in some ten minutes only; every one with a valid value is listed.
    RunStatistics(state, Statistics::kTenMinutes, 4, true, 52560);
}

void WindRoseYear(benchmark::State& state)
{
    AnalysisDb db;
    if (!OpenNetworkYear(state, db))
        return;
    const Rose::WindChannels channels = Rose::FindWindChannels(YearFixture::Descriptor());
    // The span is (from, to]: every minute of the year but the first.
    const std::int64_t from = YearReader::WallSeconds(YearFixture::YearStart());
    const std::int64_t to = YearReader::WallSeconds(YearEnd());
    for (auto _ : state) {
        Rose::Tally tally;
        QString error;
        if (!Rose::ReadTally(db.Connection(), 1, u"dHistory"_s, channels, from, to, tally, &error)
            || tally.Total() != YearFixture::kYearRows - 1) {
            state.SkipWithError(qPrintable(u"unexpected tally: "_s + error + QString::number(tally.Total())));
            return;
        }
        benchmark::DoNotOptimize(tally.counts.data());
    }
}

void Baseline_ReadYear(benchmark::State& state)
{
    AnalysisDb db;
    if (!OpenNetworkYear(state, db))
        return;
    const QList<int> channels = state.range(1) == 1 ? QList<int>{4} : QList<int>{5, 6};
    const QDateTime endExcl = YearEnd().addSecs(1);
    for (auto _ : state) {
        YearReader reader(db.Connection());
        qint64 n = 0;
        if (!reader.Read(1, YearReader::Table::History, channels, YearFixture::YearStart(), endExcl,
                         [&](qint64, const double*) { ++n; })
            || n != YearFixture::kYearRows) {
            state.SkipWithError(qPrintable(reader.LastError()));
            return;
        }
        benchmark::DoNotOptimize(n);
    }
}

// Periods are (start, end]: a sample at a period's end belongs to it, hence
// the second taken off before grouping.
void Baseline_SqlMonths(benchmark::State& state)
{
    SqliteAggregate(state,
                    "SELECT strftime('%Y-%m', \"time\", '-1 second') AS p, MAX(e1), MIN(e1), AVG(e1), COUNT(*) "
                    "FROM dHistory WHERE idfac = 1 AND \"time\" > '2023-01-01 00:00:00' "
                    "AND \"time\" <= '2023-12-31 23:59:00' AND e1 <> 32767 GROUP BY p",
                    12);
}

void Baseline_SqlTenMinutes(benchmark::State& state)
{
    SqliteAggregate(state,
                    "SELECT (unixepoch(\"time\") - 1) / 600 AS p, SUM(e4), COUNT(*) FROM dHistory "
                    "WHERE idfac = 1 AND \"time\" > '2023-01-01 00:00:00' AND \"time\" <= '2023-12-31 23:59:00' "
                    "AND e4 <> 32767 GROUP BY p",
                    52560);
}

// Calm below 0.2 m/s, else the compass point whose upper bound (11.25° on
// from north in 22.5° steps) the direction does not pass. The fixture's wind
// blows from nine of the sixteen points.
void Baseline_SqlRose(benchmark::State& state)
{
    SqliteAggregate(state,
                    "SELECT CASE WHEN e5 < 0.2 THEN 16 WHEN e6 <= 11.25 OR e6 > 348.75 THEN 0 "
                    "ELSE CAST((e6 - 11.25) / 22.5 AS INTEGER) + ((e6 - 11.25) / 22.5 > CAST((e6 - 11.25) / 22.5 AS INTEGER)) "
                    "END AS sector, SUM(e5), COUNT(*) "
                    "FROM dHistory WHERE idfac = 1 AND \"time\" > '2023-01-01 00:00:00' "
                    "AND \"time\" <= '2023-12-31 23:59:00' AND e5 <> 32767 AND e6 <> 32767 GROUP BY sector",
                    10);
}

} // namespace

BENCHMARK(Baseline_SqlMonths)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Baseline_SqlTenMinutes)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Baseline_SqlRose)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StatisticsByMonth)->ArgName("pg")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StatisticsByTenMinutes)->ArgName("pg")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WindRoseYear)->ArgName("pg")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Baseline_ReadYear)->ArgNames({"pg", "channels"})->ArgsProduct({{0, 1}, {1, 2}})->UseRealTime()
    ->Unit(benchmark::kMillisecond);
