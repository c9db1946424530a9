// The data query over one station's year of one-minute samples (525,600 rows of
// the year fixture) in dHistory, on a SQLite file and on the PostgreSQL server
// named in CORVANE_TEST_PG (skipped when unset). Targets: the first screen of the
// query within 200 ms, the export of every row within 2 s.
//   QueryFirstScreen       count, first portion read, first screen's cells formatted
//   Baseline_FirstRowsRaw  the same count and first rows through bare statements, no model
//   QueryWholeYear         the whole year read into the list
//   Baseline_YearReaderWholeYear  the year through the read path alone, nothing kept
//   ExportYear             the listed year written as the tab-separated export
//   Baseline_WriteYearBytes the export's bytes written to a file as one block

#include "BenchYear.h"

#include "core/analysis/AnalysisDb.h"
#include "core/analysis/DataQueryModel.h"
#include "core/analysis/ListExport.h"
#include "core/storage/DbConnection.h"
#include "core/storage/YearReader.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>

#include <cstdlib>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;
using namespace BenchYear;

namespace {

constexpr int kScreenRows = 30;

// Kept until exit and released by an exit handler registered once a list was
// made (so after the year's own, and run before it).
std::map<DbEngine, std::unique_ptr<DataQueryModel>>& Lists()
{
    static auto* lists = new std::map<DbEngine, std::unique_ptr<DataQueryModel>>;
    return *lists;
}

void QueryFirstScreen(benchmark::State& state)
{
    AnalysisDb db;
    if (!OpenYear(state, db))
        return;
    DataQueryModel model;
    model.SetStation(YearFixture::Descriptor(1));
    for (auto _ : state) {
        if (model.BeginQuery(db, u"dHistory"_s, YearFixture::YearStart(), YearEnd()) != DataQueryModel::Start::Started) {
            state.SkipWithError(qPrintable(model.Error()));
            return;
        }
        qsizetype chars = 0;
        for (int r = 0; r < kScreenRows; ++r) {
            for (int c = 0; c < model.columnCount(); ++c)
                chars += model.data(model.index(r, c), Qt::DisplayRole).toString().size();
        }
        benchmark::DoNotOptimize(chars);
        state.PauseTiming();
        model.StopReading();
        state.ResumeTiming();
    }
}

// The same first screen's data through bare statements on the same connection:
// the count and the first portion's rows, no model.
void Baseline_FirstRowsRaw(benchmark::State& state)
{
    AnalysisDb db;
    if (!OpenYear(state, db))
        return;
    DbConnection& conn = db.Connection();
    const QVariant from = conn.TimeValue(YearFixture::YearStart());
    const QVariant to = conn.TimeValue(YearEnd());
    for (auto _ : state) {
        QSqlQuery count(conn.Db());
        count.setForwardOnly(true);
        count.prepare(u"SELECT COUNT(*) FROM dHistory WHERE idfac = ? AND \"time\" BETWEEN ? AND ?"_s);
        count.addBindValue(1);
        count.addBindValue(from);
        count.addBindValue(to);
        if (!count.exec() || !count.next() || count.value(0).toLongLong() != YearFixture::kYearRows) {
            state.SkipWithError("the count failed");
            return;
        }
        QSqlQuery q(conn.Db());
        q.setForwardOnly(true);
        q.prepare(u"SELECT \"time\", e1, e2, e3, e4, e5, e6 FROM dHistory WHERE idfac = ? AND \"time\" BETWEEN ? AND ? "
                  "ORDER BY \"time\" LIMIT ?"_s);
        q.addBindValue(1);
        q.addBindValue(from);
        q.addBindValue(to);
        q.addBindValue(qint64(DataQueryModel::kPortion));
        q.exec();
        double sum = 0;
        std::size_t rows = 0;
        for (; q.next(); ++rows)
            sum += q.value(1).toDouble();
        if (rows != DataQueryModel::kPortion) {
            state.SkipWithError("the first rows failed");
            return;
        }
        benchmark::DoNotOptimize(sum);
    }
}

// The whole year listed, for the export.
DataQueryModel* ListedYear(DbEngine engine, QString* why)
{
    auto& model = Lists()[engine];
    if (model)
        return model.get();
    const Year* year = YearOn(engine, why);
    if (!year)
        return nullptr;
    AnalysisDb db;
    if (!db.Open(year->settings, u"bench-list")) {
        *why = db.LastError();
        return nullptr;
    }
    model = std::make_unique<DataQueryModel>();
    static const bool released = std::atexit([] { Lists().clear(); }) == 0;
    Q_UNUSED(released);
    model->SetStation(YearFixture::Descriptor(1));
    model->BeginQuery(db, u"dHistory"_s, YearFixture::YearStart(), YearEnd());
    while (model->IsReading())
        model->ReadMore(50000);
    return model.get();
}

// The SQLite year listed; null (the state skipped) when it cannot be.
const DataQueryModel* ListedYear(benchmark::State& state)
{
    App();
    QString why;
    const DataQueryModel* model = ListedYear(DbEngine::Sqlite, &why);
    if (!model)
        state.SkipWithError(qPrintable(why));
    return model;
}

void QueryWholeYear(benchmark::State& state)
{
    AnalysisDb db;
    if (!OpenYear(state, db))
        return;
    DataQueryModel model;
    model.SetStation(YearFixture::Descriptor(1));
    for (auto _ : state) {
        model.BeginQuery(db, u"dHistory"_s, YearFixture::YearStart(), YearEnd());
        while (model.IsReading())
            model.ReadMore(50000);
        if (model.ListRowCount() != YearFixture::kYearRows) {
            state.SkipWithError("the year did not come back whole");
            return;
        }
    }
    state.counters["rows"] = double(model.ListRowCount());
}

void Baseline_YearReaderWholeYear(benchmark::State& state)
{
    AnalysisDb db;
    if (!OpenYear(state, db))
        return;
    YearReader reader(db.Connection());
    for (auto _ : state) {
        qint64 rows = 0;
        double sum = 0;
        reader.Read(1, YearReader::Table::History, {1, 2, 3, 4, 5, 6}, YearFixture::YearStart(), YearEnd().addSecs(1),
                    [&](qint64, const double* values) {
                        ++rows;
                        sum += values[0];
                    });
        benchmark::DoNotOptimize(sum);
        if (rows != YearFixture::kYearRows) {
            state.SkipWithError(qPrintable(reader.LastError()));
            return;
        }
    }
}

void ExportYear(benchmark::State& state)
{
    const DataQueryModel* model = ListedYear(state);
    if (!model)
        return;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"year.xls"_s);
    for (auto _ : state) {
        QString error;
        if (!ListExport::WriteFile(path, *model, u"Data query table"_s, u"Statistically"_s,
                                   QDateTime::currentDateTime(), &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
    state.counters["bytes"] = double(QFile(path).size());
}

void Baseline_WriteYearBytes(benchmark::State& state)
{
    const DataQueryModel* model = ListedYear(state);
    if (!model)
        return;
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    ListExport::Write(bytes, *model, u"Data query table"_s, u"Statistically"_s, QDateTime::currentDateTime());
    QTemporaryDir dir;
    const QString path = dir.filePath(u"year.bin"_s);
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes.data());
    }
}

} // namespace

BENCHMARK(QueryFirstScreen)->ArgName("pg")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Baseline_FirstRowsRaw)->ArgName("pg")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(QueryWholeYear)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Baseline_YearReaderWholeYear)->ArgName("pg")->Arg(0)->Arg(1)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ExportYear)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Baseline_WriteYearBytes)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
