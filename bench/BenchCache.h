#pragma once

#include <QString>

// Where the benchmarks keep fixtures too large to build on every run (a year
// of a 16-station network is 1.8 GB): the user's cache folder
// ($XDG_CACHE_HOME/corvane/bench, else ~/.cache/corvane/bench), so that runs
// and build folders share them and a build folder stays small.
// `corvane_bench --clean-cache` removes them.
namespace BenchCache {

QString Folder();

// The path of a cached file of that name (the folder is made when missing).
QString File(const QString& name);

// Removes the folder and everything in it; false with the reason when it
// could not. A folder that is not there is clean already.
bool Clean(QString* error);

} // namespace BenchCache
