// Importing a full logger disk (100 data files of 407 blocks of 12 records, the
// largest a disk holds: 488,400 records of a 16-channel station) into dHistory,
// on a SQLite file and on the PostgreSQL server named in CORVANE_TEST_PG
// (skipped when unset). Every iteration imports into a fresh database. The
// baseline reads and decodes the same disk without storing anything: what the
// import costs beyond it is the database's share.

#include "TempDatabases.h"

#include "core/acquisition/import/HistoryImport.h"
#include "core/acquisition/loggerdisk/LoggerDiskReader.h"
#include "core/acquisition/loggerdisk/LoggerDiskWriter.h"
#include "core/storage/DbConnection.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

// Made once and kept in a static, reusing an instance that already exists; argc and argv are
// statics because the application keeps references to them for its whole life.
QCoreApplication* ImportApp()
{
    static int argc = 1;
    static char name[] = "bench_import";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    return app;
}

// One block of each data file is left out of the count: 407 blocks of 12 slots give 4,884 records
// a file, and 100 files give 488,400.
constexpr int kRecordsPerFile = (LoggerDisk::kDataFileBlocks - 1) * LoggerDisk::kSlotsPerBlock;

// One full disk, written once for all benchmarks.
const QString& FullDisk()
{
    // Static, so the directory and the disk written into it last until the process ends and every
    // benchmark reads the same files; the lambda below runs only on the first call.
    static QTemporaryDir dir;
    static bool written = [] {
        QList<QList<LoggerDisk::RawRecord>> files;
        QDateTime time(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
        for (int f = 0; f < LoggerDisk::kDataFileCount; ++f) {
            QList<LoggerDisk::RawRecord> records;
            records.reserve(kRecordsPerFile);
            // Time is not reset between files, so records run one minute apart across the whole
            // disk, 488,400 consecutive minutes from the start date.
            for (int r = 0; r < kRecordsPerFile; ++r, time = time.addSecs(60)) {
                LoggerDisk::RawRecord rec;
                rec.year = time.date().year();
                rec.month = time.date().month();
                rec.day = time.date().day();
                rec.hour = time.time().hour();
                rec.minute = time.time().minute();
                for (size_t i = 0; i < rec.words.size(); ++i)
                    rec.words[i] = static_cast<quint16>((r * 7 + int(i) * 13) % 4000);
                records.append(rec);
            }
            files.append(records);
        }
        // Written as station type 2, the type the import request and the read-only baseline both
        // name.
        return LoggerDisk::WriteRecords(dir.path(), 2, files);
    }();
    // An empty path marks a failed write; every caller checks isEmpty before using the disk.
    static const QString path = written ? dir.path() : QString();
    return path;
}

HistoryImportRequest Request()
{
    HistoryImportRequest request;
    request.root = FullDisk();
    request.facIndex = 1;
    request.facType = 2;
    for (int k = 0; k < 16; ++k) {
        request.scaling.ratio[k] = 0.1;
        request.scaling.offset[k] = 0;
        request.scaling.dots[k] = 1;
    }
    return request;
}

// Making the fresh database and opening the connection run with timing paused, so each iteration
// times the importer's construction and run over an empty dHistory.
void RunImport(benchmark::State& state, const std::function<DbConnectionSettings(TempDatabases&, QString*)>& fresh)
{
    ImportApp();
    if (FullDisk().isEmpty()) {
        state.SkipWithError("the disk could not be written");
        return;
    }
    qint64 records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TempDatabases dbs;
        QString error;
        const DbConnectionSettings settings = fresh(dbs, &error);
        DbConnection conn;
        // A fresh database counts as failed if the factory left an error text or the connection
        // does not open; the error text is reported first.
        if (!error.isEmpty() || !conn.Open(settings, u"bench-import", DbKind::Data)) {
            state.SkipWithError(qPrintable(error.isEmpty() ? conn.LastError() : error));
            return;
        }
        state.ResumeTiming();
        HistoryImporter importer(conn);
        const HistoryImportResult result = importer.Run(Request());
        // Anything short of every record on the disk, 488,400, counts as a failure, as does any
        // database error.
        if (!result.dbError.isEmpty() || result.stored != kRecordsPerFile * LoggerDisk::kDataFileCount) {
            state.SkipWithError(qPrintable(QStringLiteral("stored %1: %2").arg(result.stored).arg(result.dbError)));
            return;
        }
        records += result.stored;
        state.PauseTiming();
        conn.Close();
        state.ResumeTiming();
    }
    state.counters["records_per_s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
}

void BM_ImportDiskReadOnlyBaseline(benchmark::State& state)
{
    ImportApp();
    if (FullDisk().isEmpty()) {
        state.SkipWithError("the disk could not be written");
        return;
    }
    qint64 records = 0;
    for (auto _ : state) {
        double sum = 0;
        // Summing the first value of each record gives DoNotOptimize something that depends on
        // every decode, so the read cannot be dropped.
        const LoggerDisk::ReadResult read = LoggerDisk::ReadDisk(FullDisk(), 2, [&](const LoggerDisk::LoggerRecord& r) {
            sum += r.value[0];
            return true;
        });
        benchmark::DoNotOptimize(sum);
        records += read.records;
    }
    state.counters["records_per_s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
}

void BM_ImportDiskSqlite(benchmark::State& state)
{
    RunImport(state, [](TempDatabases& dbs, QString*) { return dbs.SqliteFile(QStringLiteral("import.db")); });
}

void BM_ImportDiskPostgres(benchmark::State& state)
{
    if (!TempDatabases::HasPostgres()) {
        state.SkipWithError(TempDatabases::PostgresSkipReason());
        return;
    }
    RunImport(state, [](TempDatabases& dbs, QString* error) {
        const DbConnectionSettings settings = dbs.CreatePostgres(error);
        // RunImport treats any non-empty error as a failure, so the error is cleared whenever a
        // database name came back.
        if (!settings.database.isEmpty())
            error->clear();
        return settings;
    });
}

} // namespace

// Iteration counts are fixed because one iteration reads or imports a whole disk; PostgreSQL gets
// a single import.
BENCHMARK(BM_ImportDiskReadOnlyBaseline)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportDiskSqlite)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportDiskPostgres)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
