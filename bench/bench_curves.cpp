// The element curve of a year of one-minute samples (525,600 rows): read over a
// connection of its own as the dialog's worker does, handed to the line chart and
// drawn once at a dialog's size. The baseline is the bare read of the same rows
// through the program's year read path, without keeping or drawing anything.
// The year is built once through the program's writer and kept under
// <build>/bench-cache.

#include "YearFixture.h"

#include "core/analysis/WaveLoad.h"
#include "core/storage/DbConnection.h"
#include "core/storage/YearReader.h"
#include "host/analysis/GraphicStatic.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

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

QString YearFile(QString* error)
{
    const QString folder = QCoreApplication::applicationDirPath() + u"/../bench-cache"_s;
    const QString path = QDir(folder).absoluteFilePath(u"curves_year.db"_s);
    if (QFile::exists(path))
        return path;
    QDir().mkpath(folder);
    const QString part = path + u".part"_s;
    for (const QString& f : QStringList{part, part + u"-wal"_s, part + u"-shm"_s})
        QFile::remove(f);
    std::fprintf(stderr, "building %s once\n", qPrintable(path));
    {
        DbConnection conn;
        if (!conn.Open(DbConnectionSettings::SqliteFile(part), u"bench-fill", DbKind::Data)
            || !YearFixture::FillYear(conn, DataTableWriter::Table::History, 1, error)
            || !conn.Exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s)) {
            if (error->isEmpty())
                *error = conn.LastError();
            return {};
        }
    }
    if (!QFile::rename(part, path)) {
        *error = u"cannot rename "_s + part;
        return {};
    }
    return path;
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
    const QString path = YearFile(&error);
    if (path.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const DbConnectionSettings settings = DbConnectionSettings::SqliteFile(path);
    CGraphicStatic chart;
    chart.resize(960, 480);
    chart.SetRange(-50, 50, u"℃"_s);
    chart.m_nDecimals = 1;
    chart.SetPointSpacing(1);
    std::vector<tagWavePoint> points;
    std::size_t rows = 0;
    for (auto _ : state) {
        if (!LoadWave(settings, YearQuery(), points, error)) {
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
    Gui();
    QString error;
    const QString path = YearFile(&error);
    if (path.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const WaveQuery q = YearQuery();
    qint64 rows = 0;
    double sum = 0;
    for (auto _ : state) {
        DbConnection conn;
        if (!conn.Open(DbConnectionSettings::SqliteFile(path), u"bench-baseline", DbKind::Data)) {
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

BENCHMARK(BM_ElementCurveYearLoadAndDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElementCurveYearReadBaseline)->Unit(benchmark::kMillisecond);
