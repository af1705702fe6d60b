// Reading the large synthetic maps, each figure beside its floor: the same file read whole into
// memory plus one memchr pass counting "{". Names: BM_<function>_<size>MB.

#include "bench/BenchRegistry.h"
#include "bench/Floor.h"
#include "bench/HeapPeak.h"
#include "bench/MapGenerator.h"
#include "bench/PageFaults.h"

#include "core/ContentHash.h"
#include "core/MapState.h"
#include "readers/BspReader.h"
#include "readers/MapLoader.h"
#include "readers/VmfReader.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace tambrix::bench {
namespace {

/// A generated map on disk and what a reader must find in it.
struct PreparedMap {
    std::string path;
    MapManifest manifest;
    std::string error;
};

/// Makes each map once per run, on first use, so that a filtered run makes only what it needs.
const PreparedMap& Prepare(const MapShape& shape, const std::string& folder) {
    static std::map<std::string, PreparedMap> prepared;
    const std::string name = MapFileName(shape);
    auto found = prepared.find(name);
    if (found != prepared.end()) {
        return found->second;
    }
    PreparedMap map;
    map.path = (std::filesystem::path(folder) / name).string();
    if (auto manifest = EnsureMap(shape, folder)) {
        map.manifest = manifest.value();
    } else {
        map.error = manifest.error().message;
    }
    return prepared.emplace(name, std::move(map)).first->second;
}

/// Empty when the state holds exactly what the generator put into the map.
std::string CheckResult(const core::MapState& state, const MapManifest& manifest, bool vmf) {
    if (state.WeaponSpawnCount != manifest.weaponSpawns ||
        state.ItemSpawnCount != manifest.itemSpawns) {
        return "wrong spawn counts: " + std::to_string(state.WeaponSpawnCount) + " weapons and " +
               std::to_string(state.ItemSpawnCount) + " items";
    }
    if (vmf && manifest.entityWords >= 0 && state.EntityBlockCount != manifest.entityWords) {
        return "wrong block count " + std::to_string(state.EntityBlockCount);
    }
    if (state.WeaponSpawnCount > 0 && state.WeaponSpawns[0].UniqueName != manifest.firstWeapon) {
        return "wrong first weapon \"" + state.WeaponSpawns[0].UniqueName + "\"";
    }
    if (state.ItemSpawnCount > 0 &&
        state.ItemSpawns[static_cast<std::size_t>(state.ItemSpawnCount - 1)].UniqueName !=
            manifest.lastItem) {
        return "wrong last item";
    }
    return {};
}

void Floor(benchmark::State& run, const PreparedMap& map) {
    std::size_t braces = 0;
    const PageFaults faults;
    for (auto _ : run) {
        {
            const std::string bytes = ReadWholeFile(map.path);
            braces = CountOpeningBraces(bytes);
            benchmark::DoNotOptimize(braces);
            if (bytes.size() != map.manifest.fileBytes) {
                run.SkipWithError("could not read the map whole");
                break;
            }
        }
        run.PauseTiming();
        EvictCaches();
        run.ResumeTiming();
    }
    faults.Report(run);
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(map.manifest.fileBytes));
    run.counters["braces"] = static_cast<double>(braces);
}

/// The streaming floor: the same bytes in reads of 1 MiB into one buffer, one memchr pass over
/// each: what finding the stretch of a compiled map in pieces costs at the least.
void FloorPieces(benchmark::State& run, const PreparedMap& map) {
    std::size_t braces = 0;
    const PageFaults faults;
    for (auto _ : run) {
        const std::optional<std::size_t> counted = CountOpeningBracesInPieces(map.path);
        if (!counted) {
            run.SkipWithError("could not read the map");
            break;
        }
        braces = *counted;
        benchmark::DoNotOptimize(braces);
        run.PauseTiming();
        EvictCaches(); // as the readers it is the floor of
        run.ResumeTiming();
    }
    faults.Report(run);
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(map.manifest.fileBytes));
    run.counters["braces"] = static_cast<double>(braces);
}

/// The event yield as the window does it: ask the clock on every call, and do a little work (in
/// the window: repaint the progress, handle input) at most every 30 ms.
struct WindowLikeYield {
    std::chrono::steady_clock::time_point next = std::chrono::steady_clock::now();
    std::int64_t calls = 0;
    std::int64_t slices = 0;
    std::size_t lastPercent = 0;

    void operator()(std::size_t position, std::size_t total) {
        ++calls;
        const auto now = std::chrono::steady_clock::now();
        if (now < next) {
            return;
        }
        next = now + std::chrono::milliseconds(30);
        ++slices;
        lastPercent = total == 0 ? 100 : position * 100 / total;
        benchmark::DoNotOptimize(lastPercent);
    }
};

enum class Reader { Vmf, VmfWithYield, Bsp, LoadOnly };

void Read(benchmark::State& run, const PreparedMap& map, Reader reader) {
    // A new state per reading, as when the program opens its first map; its memory comes from
    // the heap as the floor's does.
    core::MapState last;
    std::int64_t yieldCalls = 0;
    std::size_t heapPeak = 0;
    const PageFaults faults;
    for (auto _ : run) {
        last = core::MapState(); // the previous reading is not counted in this one's peak
        core::MapState state;
        core::ResetMapState(state);
        MarkHeapPeak();
        core::Status status = core::Ok{};
        if (reader == Reader::Vmf) {
            status = readers::OpenVmf(state, map.path, 1, 1);
        } else if (reader == Reader::VmfWithYield) {
            WindowLikeYield yield;
            status =
                readers::OpenVmf(state, map.path, 1, 1,
                                 [&yield](std::size_t at, std::size_t total) { yield(at, total); });
            yieldCalls = yield.calls;
        } else if (reader == Reader::Bsp) {
            status = readers::OpenBsp(state, map.path, 1, 1);
        } else {
            status = readers::LoadMapText(state, map.path);
        }
        if (!status) {
            run.SkipWithError(status.error().message.c_str());
            return;
        }
        benchmark::DoNotOptimize(state.WeaponSpawnCount);
        heapPeak = std::max(heapPeak, HeapPeakSinceMark());
        last = std::move(state);
        run.PauseTiming();
        EvictCaches();
        run.ResumeTiming();
    }
    faults.Report(run);
    const core::MapState& state = last;
    if (reader != Reader::LoadOnly) {
        const std::string wrong = CheckResult(state, map.manifest, reader != Reader::Bsp);
        if (!wrong.empty()) {
            run.SkipWithError(wrong.c_str());
            return;
        }
    }
    if (reader == Reader::VmfWithYield && yieldCalls != map.manifest.entityWords) {
        run.SkipWithError("the event yield was not called once per block");
        return;
    }
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(map.manifest.fileBytes));
    if (reader != Reader::LoadOnly) { // a counter that is always 0 would give NaN aggregates
        run.counters["spawns"] = static_cast<double>(state.WeaponSpawnCount + state.ItemSpawnCount);
    }
    if (reader == Reader::Bsp && !state.MapText.empty()) {
        // The compiled-map reader keeps the stretch: the most it took beyond it, in MiB.
        run.counters["stretch_mib"] = static_cast<double>(state.MapText.size()) / (1 << 20);
        run.counters["heap_peak_beyond_stretch_mib"] =
            (static_cast<double>(heapPeak) - static_cast<double>(state.MapText.size())) / (1 << 20);
    }
}

/// The hash of a map file's bytes that the window keeps from each reading, to tell a file written
/// again with other bytes from one only touched: the file read in pieces and hashed, as the
/// window's worker does it beside the reading.
void HashMapFile(benchmark::State& run, const PreparedMap& map) {
    std::uint64_t hash = 0;
    for (auto _ : run) {
        const std::optional<core::FileContent> content = core::HashFile(map.path);
        if (!content || content->Size != map.manifest.fileBytes) {
            run.SkipWithError("could not hash the map whole");
            return;
        }
        hash = content->Hash;
        benchmark::DoNotOptimize(hash);
    }
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(map.manifest.fileBytes));
}

/// Figure and floor for a real map, read where it lies. None of them holds a spawn point.
void AddRealMap(const std::string& folder, const std::string& file, const std::string& label,
                bool vmf) {
    PreparedMap map;
    map.path = (std::filesystem::path(folder) / file).string();
    std::error_code error;
    const auto size = std::filesystem::file_size(map.path, error);
    if (error) {
        return; // the real maps are not part of every checkout
    }
    map.manifest.fileBytes = size;
    map.manifest.entityWords = -1; // not checked
    const std::string kind = vmf ? "Vmf_" : "Bsp_";
    auto add = [&](const std::string& name, auto body) {
        benchmark::RegisterBenchmark(name.c_str(),
                                     [map, body](benchmark::State& run) { body(run, map); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.05)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);
    };
    add("BM_Floor_" + kind + label, Floor);
    add((vmf ? "BM_OpenVmf_" : "BM_OpenBsp_") + label,
        [vmf](benchmark::State& run, const PreparedMap& m) {
            Read(run, m, vmf ? Reader::Vmf : Reader::Bsp);
        });
}

} // namespace

void RegisterRealMapBenchmarks(const std::string& folder) {
    AddRealMap(folder, "malmetro__dm_lockdown_d.vmf", "RealLockdown", true);
    AddRealMap(folder, "opendm__background01.bsp", "RealBackground", false);
}

void RegisterReaderBenchmarks(const BenchOptions& options) {
    for (const int megabytes : options.mapSizes) {
        const std::string size = std::to_string(megabytes) + "MB";
        // Nine repetitions of each map keep the medians steady and the whole set within its time.
        // The time is the process's processor time (the reading runs on the calling thread, the
        // system's copy of the file included), which leaves out the moments the core ran others.
        const int repetitions = 9;
        auto add = [&](const std::string& name, MapKind kind, auto body) {
            const MapShape shape = StandardShape(kind, megabytes);
            const std::string folder = options.mapFolder;
            benchmark::RegisterBenchmark(name.c_str(),
                                         [shape, folder, body](benchmark::State& run) {
                                             const PreparedMap& map = Prepare(shape, folder);
                                             if (!map.error.empty()) {
                                                 run.SkipWithError(map.error.c_str());
                                                 for (auto _ : run) {
                                                 }
                                                 return;
                                             }
                                             body(run, map);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.05)
                ->Repetitions(repetitions)
                ->ReportAggregatesOnly(true);
        };
        add("BM_Floor_Vmf_" + size, MapKind::Vmf, Floor);
        add("BM_LoadMapText_Vmf_" + size, MapKind::Vmf,
            [](benchmark::State& run, const PreparedMap& map) {
                Read(run, map, Reader::LoadOnly);
            });
        add("BM_OpenVmf_" + size, MapKind::Vmf,
            [](benchmark::State& run, const PreparedMap& map) { Read(run, map, Reader::Vmf); });
        add("BM_OpenVmfWithYield_" + size, MapKind::Vmf,
            [](benchmark::State& run, const PreparedMap& map) {
                Read(run, map, Reader::VmfWithYield);
            });
        add("BM_HashFile_Vmf_" + size, MapKind::Vmf, HashMapFile);
        add("BM_Floor_Bsp_" + size, MapKind::Bsp, Floor);
        add("BM_HashFile_Bsp_" + size, MapKind::Bsp, HashMapFile);
        add("BM_FloorPieces_Bsp_" + size, MapKind::Bsp, FloorPieces);
        add("BM_OpenBsp_" + size, MapKind::Bsp,
            [](benchmark::State& run, const PreparedMap& map) { Read(run, map, Reader::Bsp); });
    }
}

} // namespace tambrix::bench
