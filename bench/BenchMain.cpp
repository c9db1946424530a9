// The benchmark program's entry.

#include "BenchCache.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <cstring>

namespace {

int CleanCache(int argc, char** argv)
{
    // The database drivers are plug-ins, found through the application.
    QCoreApplication app(argc, argv);
    int status = 0;
    QString error;
    if (BenchCache::Clean(&error)) {
        std::printf("removed %s\n", qPrintable(BenchCache::Folder()));
    } else {
        std::fprintf(stderr, "corvane_bench: %s\n", qPrintable(error));
        status = 1;
    }
    // A server that is not named or not running is no failure: the files are
    // what this machine keeps; the database waits for a run that reaches it.
    if (BenchCache::DropServerDatabase(&error))
        std::printf("dropped %s\n", BenchCache::kServerDatabase);
    else
        std::printf("%s left alone: %s\n", BenchCache::kServerDatabase, qPrintable(error));
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--clean-cache") == 0)
        return CleanCache(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // One widget application for every benchmark, whichever runs first: a
    // benchmark that made a lesser one of its own would leave the windows of
    // those after it without a platform to be shown on.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
