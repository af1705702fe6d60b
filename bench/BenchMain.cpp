// tambrix-bench: every speed figure of the project with its floor, as Google Benchmark cases.
//
//   tambrix-bench [--maps=DIR] [--sizes=20,80,200] [Google Benchmark flags]
//
// Built with the desktop program, it also measures the main window (offscreen).
//
// The maps are generated into DIR (default: $TAMBRIX_BENCH_MAPS or the build's bench-maps
// folder) the first time a case needs them and reused afterwards.

#include "bench/BenchRegistry.h"
#include "bench/MapGenerator.h"

#include <benchmark/benchmark.h>

#ifdef TAMBRIX_BENCH_WINDOW
#include <QApplication>
#endif

#include <cstdio>
#include <limits>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Every block comes from the heap and freed memory stays with the program, so that after its
    // first call each figure runs on pages the process already holds, as its floor does, at every
    // size. Fresh pages cost what the machine makes them cost at the moment: on a shared virtual
    // machine the same fresh 1.9 MB took 0.36 ms in one run and 1.5 ms in the next, and a figure
    // and a floor that got their memory differently did not compare. The page faults of each
    // call are counted beside its time (counters minor_faults and major_faults).
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
#endif
    tambrix::bench::BenchOptions options;
    options.mapFolder = tambrix::bench::DefaultMapFolder();
    options.realMapFolder = TAMBRIX_BENCH_REAL_MAPS_DIR;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--maps=", 0) == 0) {
            options.mapFolder = argument.substr(7);
        } else if (argument.rfind("--sizes=", 0) == 0) {
            options.mapSizes.clear();
            std::istringstream list(argument.substr(8));
            for (std::string item; std::getline(list, item, ',');) {
                try {
                    options.mapSizes.push_back(std::stoi(item));
                } catch (...) {
                    std::fprintf(stderr, "tambrix-bench: \"%s\" is not a size in MB\n",
                                 item.c_str());
                    return 2;
                }
            }
        } else {
            rest.push_back(argv[i]);
        }
    }
    tambrix::bench::RegisterReaderBenchmarks(options);
    tambrix::bench::RegisterWorstShapeBenchmarks(options);
    tambrix::bench::RegisterRealMapBenchmarks(options.realMapFolder);
    tambrix::bench::RegisterGeometryBenchmarks(options);
    tambrix::bench::RegisterHostileGeometryBenchmarks(options);
    tambrix::bench::RegisterLoadoutBenchmarks();
    tambrix::bench::RegisterImportBenchmarks();
#ifdef TAMBRIX_BENCH_WINDOW
    // The windows run offscreen unless a display is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    options.settingsPath = TAMBRIX_BENCH_SETTINGS;
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    tambrix::bench::RegisterWindowBenchmarks(options);
    tambrix::bench::RegisterOverviewBenchmarks(options);
    tambrix::bench::RegisterUndoBenchmarks(options);
#endif

    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) {
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
