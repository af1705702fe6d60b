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
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Every block of a page or more gets fresh memory from the system, at every size, as on the
    // program's first open of a map or first loadout of it. Without this glibc keeps freed blocks
    // below 32 MB for reuse, and the small sizes would be measured warm while the large ones pay
    // for their pages: the sizes would not compare. A threshold of more than a page does the same
    // to every size below it: the loadout text of 1,000 spawn points (180 KB) and the damaged
    // editor maps of 1 MB would be warm while those of 10,000 spawn points and 10 MB were not.
    // Freed memory at the top of the heap goes back too, so that the next block is never carved
    // from what an earlier benchmark left behind.
    mallopt(M_MMAP_THRESHOLD, 4096);
    mallopt(M_TRIM_THRESHOLD, 1 << 20);
    mallopt(M_TOP_PAD, 0);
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
