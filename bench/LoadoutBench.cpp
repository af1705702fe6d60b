// The loadout text and its colour runs for many spawn points, each beside its floor: writing the
// same lines into a string reserved to size, and one memchr pass over the text.

#include "bench/BenchRegistry.h"
#include "bench/Floor.h"
#include "bench/PageFaults.h"
#include "bench/SpawnFixture.h"

#include "loadout/ColourRuns.h"
#include "loadout/LoadoutWriter.h"

#include <benchmark/benchmark.h>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix::bench {
namespace {

/// The spawn points measured: half weapons and half items, with varied delays and choices, as
/// after a user has worked through a large map.
core::MapState BenchState(std::int32_t spawnPoints) {
    return SpawnState(
        {.spawnPoints = spawnPoints, .seed = 0x10AD0u + static_cast<std::uint64_t>(spawnPoints)});
}

/// The text cut into its lines, each with its line break, as a writer appends them. The lines
/// stay in the text's own buffer, so that the floor reads its bytes from one place.
std::vector<std::string_view> LinesOf(std::string_view text) {
    // The views point into the caller's text, which must outlive the list.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        // Adding 2 keeps the break with its line. For "ab\r\ncd" the first find gives 2 and the
        // piece ends at 4; the next finds nothing, so the rest up to 6 becomes the last piece.
        // Empty text gives no lines.
        end = end == std::string_view::npos ? text.size() : end + 2;
        lines.emplace_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

void BuildText(benchmark::State& run, std::int32_t spawnPoints) {
    const core::PickLists lists = BenchPickLists();
    const core::MapState state = BenchState(spawnPoints);
    std::size_t length = 0;
    const PageFaults faults;
    for (auto _ : run) {
        std::string text = loadout::BuildLoadoutText(state, lists);
        length = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    faults.Report(run);
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(length));
    run.counters["chars"] = static_cast<double>(length);
}

void ReservedWrite(benchmark::State& run, std::int32_t spawnPoints) {
    const core::PickLists lists = BenchPickLists();
    const std::string text = loadout::BuildLoadoutText(BenchState(spawnPoints), lists);
    const std::vector<std::string_view> lines = LinesOf(text);
    const PageFaults faults;
    for (auto _ : run) {
        std::string out;
        out.reserve(text.size());
        for (const std::string_view line : lines) {
            out += line;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    faults.Report(run);
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(text.size()));
    run.counters["chars"] = static_cast<double>(text.size());
}

void ColourRuns(benchmark::State& run, std::int32_t spawnPoints) {
    const core::PickLists lists = BenchPickLists();
    const std::string text = loadout::BuildLoadoutText(BenchState(spawnPoints), lists);
    std::size_t runs = 0;
    const PageFaults faults;
    for (auto _ : run) {
        const auto colourRuns = loadout::LoadoutColourRuns(text);
        runs = colourRuns.size();
        benchmark::DoNotOptimize(colourRuns.data());
    }
    faults.Report(run);
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(text.size()));
    run.counters["runs"] = static_cast<double>(runs);
}

void Memchr(benchmark::State& run, std::int32_t spawnPoints) {
    const core::PickLists lists = BenchPickLists();
    const std::string text = loadout::BuildLoadoutText(BenchState(spawnPoints), lists);
    const PageFaults faults;
    for (auto _ : run) {
        std::size_t braces = CountOpeningBraces(text);
        benchmark::DoNotOptimize(braces);
    }
    faults.Report(run);
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(text.size()));
}

} // namespace

void RegisterLoadoutBenchmarks() {
    // Each figure beside its floors, size by size.
    for (const std::int32_t spawnPoints : LoadoutSizes) {
        RegisterForSpawnPoints("BM_BuildLoadoutText_", spawnPoints, BuildText);
        RegisterForSpawnPoints("BM_ReservedWrite_", spawnPoints, ReservedWrite);
        RegisterForSpawnPoints("BM_LoadoutColourRuns_", spawnPoints, ColourRuns);
        RegisterForSpawnPoints("BM_Memchr_", spawnPoints, Memchr);
    }
}

} // namespace tambrix::bench
