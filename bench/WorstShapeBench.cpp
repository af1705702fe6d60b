// Editor maps of the damaged shapes in which many "entity" stand before one pair of braces, so
// that every one of them gives a block of the same stretch, each beside its floor (the same file
// read whole plus one memchr pass counting "{"), with the peak of the heap during the reading as
// a multiple of the file (counter heap_peak_per_file_byte). Names: BM_OpenVmfWorst_<shape>_<n>MB
// and BM_Floor_Worst_<shape>_<n>MB for 1, 10 and 64 MB.
//
//   Stretch: 3,000 "entity" before a weapon spawner whose block runs through the whole file (a long
//            value in it): 3,000 spawn points named "rack".
//   Name:    the same with the uniquename itself running through the whole file: 3,000 names of
//            the file's size, refused as damaged.
//   Words:   "entity " filling the file before a short spawner block: a spawn point for every
//            seven bytes, read in full at 1 and 10 MB, refused as damaged at 64 MB (its tables
//            would pass four times the map and 64 MiB).
//   Spawners: "entity{qm_itemspawner" over and over: no two blocks alike, a spawn point for every
//            21 bytes, read in full (shown, not a goal: the worst case of distinct blocks).

#include "bench/BenchRegistry.h"
#include "bench/Floor.h"
#include "bench/HeapPeak.h"

#include "core/MapState.h"
#include "readers/VmfReader.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace tambrix::bench {
namespace {

enum class Worst { Stretch, Name, Words, Spawners };

constexpr std::size_t Words = 3000;

std::string WorstVmf(Worst shape, std::size_t bytes) {
    const std::string tail = "\"\n{\n}\n";
    std::string text;
    text.reserve(bytes);
    if (shape == Worst::Spawners) {
        const std::string unit = "entity{qm_itemspawner";
        while (text.size() + unit.size() <= bytes) {
            text += unit;
        }
        text.append(bytes - text.size(), '{');
        return text;
    }
    if (shape == Worst::Words) {
        const std::string end =
            "{\n\"classname\" \"qm_weaponspawner\"\n\"uniquename\" \"rack\"\n{\n}\n";
        while (text.size() + 7 + end.size() <= bytes) {
            text += "entity ";
        }
        text.append(bytes - text.size() - end.size(), ' ');
        return text + end;
    }
    for (std::size_t i = 0; i < Words; ++i) {
        text += "entity\n";
    }
    text += shape == Worst::Stretch
                ? "{\n\"classname\" \"qm_weaponspawner\"\n\"uniquename\" \"rack\"\n\"note\" \""
                : "{\n\"classname\" \"qm_weaponspawner\"\n\"uniquename\" \"";
    text.append(bytes - text.size() - tail.size(), shape == Worst::Stretch ? 'x' : 'n');
    return text + tail;
}

const char* NameOf(Worst shape) {
    switch (shape) {
    case Worst::Stretch:
        return "Stretch";
    case Worst::Name:
        return "Name";
    case Worst::Words:
        return "Words";
    case Worst::Spawners:
        break;
    }
    return "Spawners";
}

/// The map of `shape` in `folder`, written when it is missing or of another size.
std::string EnsureWorst(Worst shape, int megabytes, const std::string& folder) {
    const std::size_t bytes = static_cast<std::size_t>(megabytes) << 20;
    const auto path = std::filesystem::path(folder) / ("worst_" + std::string(NameOf(shape)) + "_" +
                                                       std::to_string(megabytes) + "MB.vmf");
    std::error_code error;
    if (std::filesystem::file_size(path, error) == bytes && !error) {
        return path.string();
    }
    std::filesystem::create_directories(folder, error);
    const std::string text = WorstVmf(shape, bytes);
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(bytes));
    return path.string();
}

void Floor(benchmark::State& run, const std::string& path) {
    std::size_t bytes = 0;
    for (auto _ : run) {
        const std::string text = ReadWholeFile(path);
        benchmark::DoNotOptimize(CountOpeningBraces(text));
        bytes = text.size();
    }
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(bytes));
}

/// Whether a map of the shape and size is refused as damaged: only where its tables would pass
/// four times the map and 64 MiB.
bool Refused(Worst shape, int megabytes) {
    return shape == Worst::Name || (shape == Worst::Words && megabytes == 64);
}

void Read(benchmark::State& run, Worst shape, int megabytes, const std::string& path) {
    std::size_t peak = 0;
    core::Status status = core::Ok{};
    std::int32_t weapons = 0;
    for (auto _ : run) {
        core::MapState state;
        core::ResetMapState(state);
        MarkHeapPeak();
        status = readers::OpenVmf(state, path, 1, 1);
        peak = std::max(peak, HeapPeakSinceMark());
        weapons = state.WeaponSpawnCount;
    }
    const bool refused = Refused(shape, megabytes);
    if (refused != !status ||
        (refused && status.error().message.find("damaged") == std::string::npos) ||
        (shape == Worst::Stretch && weapons != static_cast<std::int32_t>(Words))) {
        run.SkipWithError(status ? "wrong spawn count" : status.error().message.c_str());
        return;
    }
    const auto bytes = static_cast<double>(std::filesystem::file_size(path));
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(bytes));
    run.counters["heap_peak_per_file_byte"] = static_cast<double>(peak) / bytes;
}

} // namespace

void RegisterWorstShapeBenchmarks(const BenchOptions& options) {
    for (const Worst shape : {Worst::Stretch, Worst::Name, Worst::Words, Worst::Spawners}) {
        for (const int megabytes : {1, 10, 64}) {
            const std::string label =
                std::string(NameOf(shape)) + "_" + std::to_string(megabytes) + "MB";
            const std::string folder = options.mapFolder;
            auto add = [&](const std::string& name, auto body) {
                benchmark::RegisterBenchmark(
                    name.c_str(),
                    [shape, megabytes, folder, body](benchmark::State& run) {
                        body(run, shape, megabytes, EnsureWorst(shape, megabytes, folder));
                    })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->MinTime(0.05)
                    ->Repetitions(9)
                    ->ReportAggregatesOnly(true);
            };
            add("BM_Floor_Worst_" + label, [](benchmark::State& run, Worst, int,
                                              const std::string& path) { Floor(run, path); });
            add("BM_OpenVmfWorst_" + label, Read);
        }
    }
}

} // namespace tambrix::bench
