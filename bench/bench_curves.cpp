// The element curve of a year of one-minute samples (525,600 rows): read over a
// connection of its own as the dialog's worker does, handed to the line chart and
// drawn once at a dialog's size. The baseline is the bare read of the same rows
// through the program's year read path, without keeping or drawing anything.
// The year is the benchmarks' shared fixture (range 0: SQLite, 1: PostgreSQL).

#include "BenchYear.h"
#include "YearFixture.h"

#include "core/analysis/WaveLoad.h"
#include "core/storage/DbConnection.h"
#include "core/storage/WorkGuard.h"
#include "core/storage/YearReader.h"
#include "host/analysis/GraphicStatic.h"

#include <benchmark/benchmark.h>

#include <QApplication>

using namespace Qt::StringLiterals;

namespace {

QApplication* Gui()
{
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "corvane_bench";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

WaveQuery YearQuery()
{
    const QDateTime start = YearFixture::YearStart();
    return {u"dHistory"_s, 1, u"e1"_s, start, start.addSecs(YearFixture::kYearRows * 60 - 1)};
}

void BM_ElementCurveYearLoadAndDraw(benchmark::State& state)
{
    if (!Gui()) {
        state.SkipWithError("needs a process of its own (run with --benchmark_filter=Curve)");
        return;
    }
    QString error;
    const BenchYear::Year* year = BenchYear::YearOn(BenchYear::EngineOf(state), &error);
    if (!year) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const DbConnectionSettings settings = year->settings;
    CGraphicStatic chart;
    chart.resize(960, 480);
    chart.SetRange(-50, 50, u"℃"_s);
    chart.m_nDecimals = 1;
    chart.SetPointSpacing(1);
    std::vector<tagWavePoint> points;
    std::size_t rows = 0;
    WorkGuard work(1);
    for (auto _ : state) {
        if (!LoadWave(work, settings, YearQuery(), points, error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        chart.SetData(&points, 0, 26);
        const QImage picture = chart.Render();
        benchmark::DoNotOptimize(picture.constBits());
        rows = points.size();
    }
    state.counters["rows"] = double(rows);
}

void BM_ElementCurveYearReadBaseline(benchmark::State& state)
{
    BenchYear::App();
    QString error;
    const BenchYear::Year* year = BenchYear::YearOn(BenchYear::EngineOf(state), &error);
    if (!year) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const WaveQuery q = YearQuery();
    qint64 rows = 0;
    double sum = 0;
    for (auto _ : state) {
        DbConnection conn;
        if (!conn.Open(year->settings, u"bench-baseline", DbKind::Data)) {
            state.SkipWithError(qPrintable(conn.LastError()));
            break;
        }
        YearReader reader(conn);
        rows = 0;
        reader.Read(1, YearReader::Table::History, {1}, q.from, q.to.addSecs(1), [&](qint64, const double* v) {
            sum += v[0];
            ++rows;
        });
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(rows);
}

} // namespace

BENCHMARK(BM_ElementCurveYearLoadAndDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElementCurveYearReadBaseline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
