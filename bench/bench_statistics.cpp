// The statistics by period and the wind rose over one station's year of
// one-minute samples (525,600 rows of the year fixture) in dHistory, on SQLite and
// on the PostgreSQL server named in CORVANE_TEST_PG. Targets: by month within
// 100 ms, by ten minutes (52,560 periods) within 300 ms, the wind rose of the year
// within 100 ms.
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
    if (!OpenYear(state, db))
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
    if (!OpenYear(state, db))
        return;
    const Rose::WindChannels channels = Rose::FindWindChannels(YearFixture::Descriptor());
    const std::int64_t from = YearReader::WallSeconds(YearFixture::YearStart());
    const std::int64_t to = YearReader::WallSeconds(YearEnd());
    for (auto _ : state) {
        Rose::Tally tally;
        QString error;
        if (!Rose::ReadTally(db.Connection(), 1, u"dHistory"_s, channels, from, to, tally, &error)
            || tally.Total() != YearFixture::kYearRows) {
            state.SkipWithError(qPrintable(u"unexpected tally: "_s + error));
            return;
        }
        benchmark::DoNotOptimize(tally.counts.data());
    }
}

void Baseline_ReadYear(benchmark::State& state)
{
    AnalysisDb db;
    if (!OpenYear(state, db))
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

} // namespace

BENCHMARK(StatisticsByMonth)->ArgName("pg")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StatisticsByTenMinutes)->ArgName("pg")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WindRoseYear)->ArgName("pg")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Baseline_ReadYear)->ArgNames({"pg", "channels"})->ArgsProduct({{0, 1}, {1, 2}})->UseRealTime()
    ->Unit(benchmark::kMillisecond);
