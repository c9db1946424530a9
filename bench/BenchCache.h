#pragma once

#include <QString>

// Where the benchmarks keep fixtures too large to build on every run (a year
// of a 16-station network is 1.8 GB): the user's cache folder
// ($XDG_CACHE_HOME/corvane/bench, else ~/.cache/corvane/bench), so that runs
// and build folders share them and a build folder stays small.
// Beside them, the year benchmark's server database (kServerDatabase, 3.9 GB)
// lives on the PostgreSQL server named in CORVANE_TEST_PG.
// `corvane_bench --clean-cache` removes both.
namespace BenchCache {

inline constexpr const char* kServerDatabase = "corvane_bench_year16";

QString Folder();

// The path of a cached file of that name (the folder is made when missing).
QString File(const QString& name);

// Removes the folder and everything in it; false with the reason when it
// could not. A folder that is not there is clean already.
bool Clean(QString* error);

// Drops kServerDatabase from the server named in CORVANE_TEST_PG; false with
// the reason when no server is named or it cannot be reached or refuses.
bool DropServerDatabase(QString* error);

} // namespace BenchCache
