// Backing up and restoring 1,000,000 dHistory rows (with the station tables)
// through a backup file of the Backup folder, with the data on a SQLite file and
// on the PostgreSQL server named in CORVANE_TEST_PG (skipped when unset).
// Baselines: copying the data file itself (the bytes a backup cannot avoid
// reading and writing), and copying the backup file into the data folder (the
// bytes a restore cannot avoid), on the same disk.

#include "TempAppDir.h"
#include "TempDatabases.h"

#include "core/storage/DataTableWriter.h"
#include "core/storage/DbConnection.h"
#include "core/storage/backup/BackupFiles.h"
#include "core/storage/backup/DatabaseBackup.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <cmath>
#include <memory>

namespace {

constexpr int kRows = 1000000;

void EnsureApp()
{
    static int argc = 1;
    static char name[] = "bench_backup";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// A program folder whose data database holds kRows history rows of 20 stations.
struct Seeded
{
    std::unique_ptr<TempAppDir> app;
    TempDatabases dbs;
    DatabaseBackup::Sources sources;
    bool ok = false;

    explicit Seeded(DbEngine engine)
    {
        EnsureApp();
        app = std::make_unique<TempAppDir>();
        sources.station = DbConnectionSettings::SqliteFile(app->filePath(u"Data/Access/ele.db"));
        sources.data = engine == DbEngine::Sqlite
                           ? DbConnectionSettings::SqliteFile(app->filePath(u"Data/Access/dat.db"))
                           : dbs.CreatePostgres();
        DbConnection station, data;
        if (!station.Open(sources.station, u"seed", DbKind::Station) || !data.Open(sources.data, u"seed", DbKind::Data))
            return;
        for (int i = 1; i <= 20; ++i)
            station.Exec(QStringLiteral("INSERT INTO equ (FacIndex, FacName) VALUES (?, 'S')"), {i});
        DataTableWriter writer(data);
        const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
        constexpr int chunk = 50000;
        for (int base = 0; base < kRows; base += chunk) {
            QList<DataRecord> rows;
            rows.reserve(chunk);
            for (int r = base; r < base + chunk; ++r) {
                DataRecord row;
                row.idfac = 1 + r % 20;
                row.time = start.addSecs(60LL * (r / 20));
                for (size_t c = 0; c < row.values.size(); ++c)
                    row.values[c] = std::round(double((r * 7 + int(c) * 13) % 4000 - 500)) / 10.0;
                rows.append(row);
            }
            if (!writer.Insert(DataTableWriter::Table::History, rows))
                return;
        }
        ok = true;
    }
};

bool SkipWithoutServer(benchmark::State& state, DbEngine engine)
{
    if (engine == DbEngine::Postgres && !TempDatabases::HasPostgres()) {
        state.SkipWithError(TempDatabases::PostgresSkipReason());
        return true;
    }
    return false;
}

void BM_Backup(benchmark::State& state)
{
    const auto engine = DbEngine(state.range(0));
    if (SkipWithoutServer(state, engine))
        return;
    Seeded seeded(engine);
    if (!seeded.ok) {
        state.SkipWithError("seeding failed");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        const QString name = QStringLiteral("bench%1").arg(++n);
        QString error;
        if (!DatabaseBackup::BackupThread(seeded.app->folder(), name, seeded.sources, &error)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        state.PauseTiming();
        BackupFiles::Remove(seeded.app->folder(), name);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Restore(benchmark::State& state)
{
    const auto engine = DbEngine(state.range(0));
    if (SkipWithoutServer(state, engine))
        return;
    Seeded seeded(engine);
    QString error;
    if (!seeded.ok
        || !DatabaseBackup::BackupThread(seeded.app->folder(), QStringLiteral("bench"), seeded.sources, &error)) {
        state.SkipWithError("seeding or backup failed");
        return;
    }
    for (auto _ : state) {
        if (!DatabaseBackup::RestoreThread(seeded.app->folder(), QStringLiteral("bench"), DatabaseBackup::Overwrite,
                                           seeded.sources, &error)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Times plain copies of a file holding kRows rows.
void TimeFileCopies(benchmark::State& state, const QString& from, const QString& to)
{
    for (auto _ : state) {
        if (!QFile::copy(from, to)) {
            state.SkipWithError("copy failed");
            return;
        }
        state.PauseTiming();
        QFile::remove(to);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Baseline: a plain copy of the seeded data file.
void BM_BackupBaselineFileCopy(benchmark::State& state)
{
    Seeded seeded(DbEngine::Sqlite);
    {
        DbConnection checkpoint;   // the rows in the file itself, not in its journal
        checkpoint.Open(seeded.sources.data, u"checkpoint", DbKind::None);
        checkpoint.Exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    TimeFileCopies(state, seeded.sources.data.path,
                   BackupFiles::Folder(seeded.app->folder()) + QStringLiteral("/copy.db"));
}

// Restore baseline: a plain copy of the backup file (1,000,000 rows) into the
// data folder, where a restore by file would put it.
void BM_RestoreBaselineFileCopy(benchmark::State& state)
{
    Seeded seeded(DbEngine::Sqlite);
    QString error;
    if (!seeded.ok
        || !DatabaseBackup::BackupThread(seeded.app->folder(), QStringLiteral("bench"), seeded.sources, &error)) {
        state.SkipWithError("seeding or backup failed");
        return;
    }
    TimeFileCopies(state, BackupFiles::FilePath(seeded.app->folder(), QStringLiteral("bench")),
                   seeded.sources.data.path + QStringLiteral(".restored"));
}

} // namespace

BENCHMARK(BM_RestoreBaselineFileCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BackupBaselineFileCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Backup)->ArgName("engine")->Arg(int(DbEngine::Sqlite))->Arg(int(DbEngine::Postgres))
    ->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Restore)->ArgName("engine")->Arg(int(DbEngine::Sqlite))->Arg(int(DbEngine::Postgres))
    ->Unit(benchmark::kMillisecond)->Iterations(2);
