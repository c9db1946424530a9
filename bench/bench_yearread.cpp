// Reading one station's year of two channels through the program's read path
// (YearReader), warm, from a data database where 16 stations stored one record a
// minute for a year, minute by minute in turn (8.4 M rows). The baseline is a file
// that holds the same year of that one station alone: the read costs what the
// station's own rows cost, however many other stations share the table.
// Beside it, the floor: a bare sqlite3 loop stepping through the same rows and
// columns of the same file (a statement prepared once, the columns fetched, nothing
// decoded), so that the read path's own cost shows as the ratio of the two.
// Both measure the CPU time of the whole process: the read path's extra threads
// count, and its CPU column is set beside the bare loop's (the wall time beside
// it shows what the threads buy). The read path takes as many extra threads as
// the machine's load leaves idle cores (the extra_threads counter: their mean over
// the reads), so its figure depends on the load the run saw; a variant on four
// extra threads shows their cost whatever the load.
// The fixtures are built once, through the program's own writer, and kept: the
// files in the user's cache folder (BenchCache), the server database
// corvane_bench_year16 on the server named in CORVANE_TEST_PG (skipped when unset).

#include "BenchCache.h"
#include "TempDatabases.h"

#include "core/storage/DataTableWriter.h"
#include "core/storage/DbConnection.h"
#include "core/storage/YearReader.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <cstdio>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStations = 16;
constexpr int kReadStation = 5;
const QDate kYear(2023, 1, 1);

void App()
{
    static int argc = 1;
    static char name[] = "bench_yearread";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// One day of one-minute records of the stations, minute by minute, each minute's
// stations in turn, as a polling host stores them.
QList<DataRecord> Day(int day, const QList<int>& stations)
{
    QList<DataRecord> rows;
    rows.reserve(1440 * stations.size());
    const QDateTime midnight(kYear.addDays(day), QTime(0, 0));
    for (int minute = 0; minute < 1440; ++minute) {
        const QDateTime t = midnight.addSecs(minute * 60);
        const qint64 m = qint64(day) * 1440 + minute;
        for (int station : stations) {
            DataRecord r;
            r.idfac = station;
            r.time = t;
            for (size_t i = 0; i < r.values.size(); ++i)
                r.values[i] = double((m * 7 + qint64(i) * 13 + station * 31) % 4000 - 500) / 10.0;
            rows.append(r);
        }
    }
    return rows;
}

bool Fill(DbConnection& conn, const QList<int>& stations, QString* error)
{
    DataTableWriter writer(conn);
    const int days = kYear.daysInYear();
    for (int day = 0; day < days; ++day) {
        if (!writer.Insert(DataTableWriter::Table::History, Day(day, stations))) {
            *error = writer.LastError();
            return false;
        }
    }
    return true;
}

// The cached file, built under another name and renamed once complete.
QString YearFile(const QString& name, const QList<int>& stations, QString* error)
{
    const QString path = BenchCache::File(name);
    if (QFile::exists(path))
        return path;
    const QString part = path + u".part"_s;
    for (const QString& f : QStringList{part, part + u"-wal"_s, part + u"-shm"_s})
        QFile::remove(f);
    std::fprintf(stderr, "building %s once (%lld rows)\n", qPrintable(path),
                 qint64(stations.size()) * kYear.daysInYear() * 1440);
    {
        DbConnection conn;
        if (!conn.Open(DbConnectionSettings::SqliteFile(part), u"bench-fill", DbKind::Data) || !Fill(conn, stations, error)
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

QList<int> AllStations()
{
    QList<int> out;
    for (int s = 1; s <= kStations; ++s)
        out << s;
    return out;
}

void ReadYear(benchmark::State& state, const DbConnectionSettings& settings, int extraThreads = YearReader::kByLoad)
{
    DbConnection conn;
    if (!conn.Open(settings, u"bench-read", DbKind::Data)) {
        state.SkipWithError(qPrintable(conn.LastError()));
        return;
    }
    const QDateTime from(kYear, QTime(0, 0));
    const QDateTime to(kYear.addYears(1), QTime(0, 0));
    qint64 rows = 0;
    double sum = 0;
    // A reader of its own each time, as each statistics run or query makes one:
    // the connections it opens for the pieces are part of the read.
    QString error;
    const auto read = [&] {
        rows = 0;
        YearReader reader(conn, extraThreads);
        const bool ok = reader.Read(kReadStation, YearReader::Table::History, {1, 5}, from, to,
                                    [&](qint64, const double* v) {
                                        sum += v[0] + v[1];
                                        ++rows;
                                    });
        error = reader.LastError();
        return ok;
    };
    if (!read()) {   // warms the cache
        state.SkipWithError(qPrintable(error));
        return;
    }
    double threads = 0;
    for (auto _ : state) {
        threads += extraThreads == YearReader::kByLoad ? YearReader::ExtraThreadsNow() : extraThreads;
        if (!read()) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(rows);
    // The extra threads the machine's load allowed, on average over the reads.
    state.counters["extra_threads"] = state.iterations() ? threads / double(state.iterations()) : 0;
    state.SetItemsProcessed(state.iterations() * rows);
}

// The cached file, or empty after skipping the benchmark.
QString ReadyYearFile(benchmark::State& state, const QString& name, const QList<int>& stations)
{
    App();
    QString error;
    const QString path = YearFile(name, stations, &error);
    if (path.isEmpty())
        state.SkipWithError(qPrintable(error));
    return path;
}

void BM_YearReadSqlite16Stations(benchmark::State& state)
{
    const QString path = ReadyYearFile(state, u"year16.db"_s, AllStations());
    if (path.isEmpty())
        return;
    ReadYear(state, DbConnectionSettings::SqliteFile(path));
}

// The same read on four extra threads whatever the machine's load: what the
// threads cost where the load lets the reader have them all.
void BM_YearReadSqlite16StationsFourThreads(benchmark::State& state)
{
    const QString path = ReadyYearFile(state, u"year16.db"_s, AllStations());
    if (path.isEmpty())
        return;
    ReadYear(state, DbConnectionSettings::SqliteFile(path), 4);
}

void BM_YearReadSqliteOneStationBaseline(benchmark::State& state)
{
    const QString path = ReadyYearFile(state, u"year1.db"_s, {kReadStation});
    if (path.isEmpty())
        return;
    ReadYear(state, DbConnectionSettings::SqliteFile(path));
}

// The same year of the same two channels read by a bare statement on the file.
void BM_YearReadSqlite16StationsRawLoopBaseline(benchmark::State& state)
{
    const QString path = ReadyYearFile(state, u"year16.db"_s, AllStations());
    if (path.isEmpty())
        return;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db,
                              "SELECT \"time\", e1, e5 FROM dHistory WHERE idfac = ? AND \"time\" >= ? "
                              "AND \"time\" < ? ORDER BY \"time\"",
                              -1, &stmt, nullptr)
            != SQLITE_OK) {
        state.SkipWithError(db ? sqlite3_errmsg(db) : "cannot open");
        sqlite3_close(db);
        return;
    }
    qint64 rows = 0;
    double sum = 0;
    const auto read = [&] {
        rows = 0;
        sqlite3_reset(stmt);
        sqlite3_bind_int(stmt, 1, kReadStation);
        sqlite3_bind_text(stmt, 2, "2023-01-01 00:00:00", -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 3, "2024-01-01 00:00:00", -1, SQLITE_STATIC);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            sum += sqlite3_column_bytes(stmt, 0) + sqlite3_column_double(stmt, 1) + sqlite3_column_double(stmt, 2);
            ++rows;
        }
    };
    read();   // warms the cache
    for (auto _ : state) {
        read();
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.counters["rows"] = double(rows);
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_YearReadPostgres16Stations(benchmark::State& state)
{
    App();
    if (!TempDatabases::HasPostgres()) {
        state.SkipWithError(TempDatabases::PostgresSkipReason());
        return;
    }
    const QString name = QString::fromLatin1(BenchCache::kServerDatabase);
    const DbConnectionSettings settings = TempDatabases::ServerSettings(name);
    {
        DbConnection admin;
        if (!admin.Open(TempDatabases::ServerSettings(u"postgres"_s), u"bench-admin", DbKind::None)) {
            state.SkipWithError(qPrintable(admin.LastError()));
            return;
        }
        QSqlQuery q;
        bool ready = false;
        if (admin.Prepare(q, u"SELECT 1 FROM pg_database WHERE datname = ?"_s)) {
            q.bindValue(0, name);
            if (admin.Run(q) && q.next()) {
                DbConnection probe;
                ready = probe.Open(settings, u"bench-probe", DbKind::None) && probe.Exec(u"SELECT 1 FROM bench_complete"_s);
            }
        }
        if (!ready) {
            std::fprintf(stderr, "building server database %s once\n", qPrintable(name));
            admin.Exec(u"DROP DATABASE IF EXISTS "_s + name + u" WITH (FORCE)"_s);
            QString error;
            DbConnection fill;
            if (!admin.Exec(u"CREATE DATABASE "_s + name) || !fill.Open(settings, u"bench-fill", DbKind::Data)
                || !Fill(fill, AllStations(), &error) || !fill.Exec(u"VACUUM ANALYZE dHistory"_s)
                || !fill.Exec(u"CREATE TABLE bench_complete (done INTEGER)"_s)) {
                state.SkipWithError(qPrintable(error.isEmpty() ? fill.LastError() + admin.LastError() : error));
                return;
            }
        }
    }
    ReadYear(state, settings);
}

} // namespace

BENCHMARK(BM_YearReadSqlite16Stations)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearReadSqlite16StationsFourThreads)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearReadSqlite16StationsRawLoopBaseline)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearReadSqliteOneStationBaseline)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearReadPostgres16Stations)->UseRealTime()->Unit(benchmark::kMillisecond);
