// Rewriting a data file of the earlier layout (tables in arrival order, row id
// as key) into station and time order, as the first start after an update does
// behind the splash: 16 stations with a reading a minute for a year, 8.4 M
// history rows. The old file is built outside the timing, once; each iteration
// rewrites a fresh copy of it. The counters give the file sizes: the old file,
// the rewritten one, and a file of the present layout that took the same rows
// as they came (the size a file would have had without the rewrite).

#include "core/storage/DataFileRewrite.h"
#include "core/storage/DbConnection.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

constexpr int kStations = 16;
constexpr int kMinutes = 365 * 24 * 60;

void EnsureApp()
{
    static int argc = 1;
    static char name[] = "bench_rewrite";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

bool Exec(sqlite3* db, const QByteArray& sql)
{
    return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

QByteArray ValueColumns(const char* type, int count)
{
    QByteArray out;
    for (int i = 1; i <= count; ++i)
        out += ", e" + QByteArray::number(i) + ' ' + type;
    return out;
}

// The stations' rows interleaved as they arrive, a minute at a time, values
// with the one decimal of a scaled word; the earlier layout and page size.
bool MakeOldFile(const QString& path)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK
        && Exec(db, "PRAGMA page_size=4096; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
    for (const char* table : {"dCurrent", "dHistory"}) {
        ok = ok
            && Exec(db, QByteArray("CREATE TABLE ") + table + " (idm INTEGER PRIMARY KEY, idfac INTEGER, \"time\" TEXT"
                            + ValueColumns("REAL DEFAULT 32767", 16) + ")");
    }
    ok = ok && Exec(db, "CREATE TABLE dHzdzfz (idfac INTEGER, \"time\" TEXT" + ValueColumns("INTEGER", 8) + ")");
    QByteArray values;
    for (int c = 0; c < 16; ++c)
        values += ", round(((i * 7 + " + QByteArray::number(c * 13) + ") % 4000 - 500) / 10.0, 1)";
    const QByteArray rows = QByteArray::number(qint64(kStations) * kMinutes - 1);
    ok = ok
        && Exec(db, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + rows
                        + ") INSERT INTO dHistory (idfac, \"time\", e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, "
                          "e13, e14, e15, e16) SELECT 1 + i % "
                        + QByteArray::number(kStations)
                        + ", strftime('%Y-%m-%d %H:%M:%S', '2024-01-01', '+' || (i / " + QByteArray::number(kStations)
                        + ") || ' minutes')" + values + " FROM n")
        && Exec(db, "CREATE INDEX ix_dcurrent_idfac_time ON dCurrent (idfac, \"time\")")
        && Exec(db, "CREATE INDEX ix_dhistory_idfac_time ON dHistory (idfac, \"time\")")
        && Exec(db, "PRAGMA journal_mode=WAL");
    sqlite3_close(db);
    return ok;
}

// The same rows stored into a file of the present layout in the order they came.
bool MakeFreshFile(const QString& path, const QString& old)
{
    {
        DbConnection fresh;
        if (!fresh.Open(DbConnectionSettings::SqliteFile(path), u"bench-fresh", DbKind::Data))
            return false;
    }
    sqlite3* db = nullptr;
    QByteArray names = "idm, idfac, \"time\"";
    for (int i = 1; i <= 16; ++i)
        names += ", e" + QByteArray::number(i);
    const bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK
        && Exec(db, "PRAGMA cache_size=-262144; ATTACH '" + QFile::encodeName(old) + "' AS old")
        && Exec(db, "BEGIN; INSERT INTO main.dHistory (" + names + ") SELECT " + names
                        + " FROM old.dHistory ORDER BY idm; COMMIT")
        && Exec(db, "DETACH old; PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);
    return ok;
}

qint64 FileSize(const QString& path)
{
    return QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
}

void BM_RewriteOldLayout(benchmark::State& state)
{
    EnsureApp();
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("old.db"));
    const QString path = dir.filePath(QStringLiteral("dat.db"));
    if (!dir.isValid() || !MakeOldFile(old)) {
        state.SkipWithError("the old file could not be made");
        return;
    }
    qint64 rewritten = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        const bool copied = QFile::copy(old, path);
        state.ResumeTiming();
        if (!copied) {
            state.SkipWithError("the old file could not be copied");
            return;
        }
        const DataFileRewrite::Result result = DataFileRewrite::Run(path);
        if (result.outcome != DataFileRewrite::Outcome::Done) {
            state.SkipWithError(result.error.toUtf8().constData());
            return;
        }
        rewritten = FileSize(path);
    }
    const QString fresh = dir.filePath(QStringLiteral("fresh.db"));
    if (!MakeFreshFile(fresh, old)) {
        state.SkipWithError("the fresh file could not be made");
        return;
    }
    state.SetItemsProcessed(state.iterations() * qint64(kStations) * kMinutes);
    state.counters["old_MB"] = double(FileSize(old)) / 1e6;
    state.counters["rewritten_MB"] = double(rewritten) / 1e6;
    state.counters["fresh_MB"] = double(FileSize(fresh)) / 1e6;
}

} // namespace

BENCHMARK(BM_RewriteOldLayout)->Unit(benchmark::kMillisecond)->Iterations(1);
