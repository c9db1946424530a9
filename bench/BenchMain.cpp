// The benchmark program's entry.

#include "BenchCache.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <cstring>

namespace {

int CleanCache()
{
    QString error;
    if (!BenchCache::Clean(&error)) {
        std::fprintf(stderr, "corvane_bench: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("removed %s\n", qPrintable(BenchCache::Folder()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--clean-cache") == 0)
        return CleanCache();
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
