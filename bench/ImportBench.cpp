// Importing a saved loadout onto the map it came from: reading the text and applying its blocks
// as they are read, beside the floor of one memchr pass over the text plus BuildLoadoutText of the
// same map.

#include "bench/BenchRegistry.h"
#include "bench/Floor.h"
#include "bench/GeneratorText.h"
#include "bench/PageFaults.h"
#include "bench/SpawnFixture.h"

#include "loadout/LoadoutImport.h"
#include "loadout/LoadoutReader.h"
#include "loadout/LoadoutWriter.h"

#include <benchmark/benchmark.h>
#include <string>
#include <utility>

namespace tambrix::bench {
namespace {

constexpr std::int16_t MinDelay = 1;
constexpr std::int16_t MaxDelay = 60;

/// The fill of the map of `spawnPoints` spawn points a loadout is imported onto: half weapons and
/// half items, every tenth name shared by two spawn points as real maps have them.
SpawnFill ImportFill(std::int32_t spawnPoints) {
    return {.spawnPoints = spawnPoints,
            .seed = 0x1AB0u + static_cast<std::uint64_t>(spawnPoints),
            .sharedNames = true};
}

/// That map freshly read: every spawn point at the least delay and choice 0.
core::MapState FreshMap(std::int32_t spawnPoints) {
    SpawnFill fill = ImportFill(spawnPoints);
    fill.varied = false;
    return SpawnState(fill);
}

/// The loadout saved from that map after a user gave every spawn point a delay and an entity.
std::string SavedLoadout(std::int32_t spawnPoints, const core::PickLists& lists) {
    return loadout::BuildLoadoutText(SpawnState(ImportFill(spawnPoints)), lists) + "\r\n";
}

void ImportLoadout(benchmark::State& run, std::int32_t spawnPoints) {
    const core::PickLists lists = BenchPickLists();
    const std::string saved = SavedLoadout(spawnPoints, lists);
    core::MapState state = FreshMap(spawnPoints);
    std::size_t findings = 0;
    const PageFaults faults;
    for (auto _ : run) {
        // As Import Loadout and --from do it: each block applied as it is read.
        const auto report = loadout::ImportLoadoutText(state, saved, lists, MinDelay, MaxDelay);
        if (!report) {
            run.SkipWithError(report.error().message.c_str());
            return;
        }
        findings = report.value().Findings.size();
        benchmark::DoNotOptimize(report.value().SpawnPointsSet);
    }
    faults.Report(run);
    if (loadout::BuildLoadoutText(state, lists) + "\r\n" != saved) {
        run.SkipWithError("the imported map saves another loadout");
        return;
    }
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(saved.size()));
    run.counters["findings"] = static_cast<double>(findings); // the shared names, reported
}

void ImportFloor(benchmark::State& run, std::int32_t spawnPoints) {
    const core::PickLists lists = BenchPickLists();
    const std::string saved = SavedLoadout(spawnPoints, lists);
    const core::MapState state = FreshMap(spawnPoints);
    const PageFaults faults;
    for (auto _ : run) {
        std::size_t braces = CountOpeningBraces(saved);
        benchmark::DoNotOptimize(braces);
        std::string text = loadout::BuildLoadoutText(state, lists);
        benchmark::DoNotOptimize(text.data());
    }
    faults.Report(run);
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(saved.size()));
}

/// Counts what a reading hands over, keeping nothing.
class CountingSink final : public loadout::LoadoutSink {
public:
    void Block(loadout::LoadoutSection, const loadout::LoadoutBlock&) override { ++blocks; }
    void Ignored(std::int32_t, std::string) override { ++ignored; }
    std::size_t blocks = 0;
    std::size_t ignored = 0;
};

/// The shapes of loadout text read by BM_ReadLoadout_<shape>_<n>.
enum class Shape { Written, WordsOnOneLine, BlocksOnOneLine, CommentLines };

/// A loadout text of the shape: `Written` as the program writes `n` blocks; `WordsOnOneLine` one
/// spawn block whose line holds `n` words; `BlocksOnOneLine` `n` spawn blocks on one line;
/// `CommentLines` `n` lines of "//" comments before a one-block loadout.
std::string ShapedLoadout(Shape shape, std::int32_t n) {
    std::string text;
    switch (shape) {
    case Shape::Written:
        return SavedLoadout(n, BenchPickLists());
    case Shape::WordsOnOneLine:
        text = "MapLoadouts{WeaponLoadouts{Normal{\nhall{delay 7";
        for (std::int32_t i = 0; i < n; ++i) {
            text += " w" + std::to_string(i % 1000);
        }
        return text + "\n}}}}\n";
    case Shape::BlocksOnOneLine:
        text = "MapLoadouts{WeaponLoadouts{Normal{";
        for (std::int32_t i = 0; i < n; ++i) {
            text += SpawnName("weapon", i) + "{delay \"5.0\" entities{\"weapon_smg\"}}";
        }
        return text + "}}}\r\n";
    case Shape::CommentLines:
        for (std::int32_t i = 0; i < n; ++i) {
            text += "// a note on the loadout, kept by hand " + std::to_string(i) + "\r\n";
        }
        return text + "MapLoadouts{WeaponLoadouts{Normal{hall{delay 7}}}}\r\n";
    }
    return text;
}

void ReadShape(benchmark::State& run, Shape shape, std::int32_t n) {
    const std::string text = ShapedLoadout(shape, n);
    CountingSink sink;
    for (auto _ : run) {
        sink = CountingSink();
        if (const auto read = loadout::ReadLoadoutText(text, sink); !read) {
            run.SkipWithError(read.error().message.c_str());
            return;
        }
        benchmark::DoNotOptimize(sink.blocks);
    }
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(text.size()));
    run.counters["blocks"] = static_cast<double>(sink.blocks);
    run.counters["ignored"] = static_cast<double>(sink.ignored);
}

} // namespace

void RegisterImportBenchmarks() {
    const std::pair<const char*, std::pair<Shape, std::int32_t>> shapes[] = {
        {"BM_ReadLoadout_Written_200000", {Shape::Written, 200000}},
        {"BM_ReadLoadout_WordsOnOneLine_1000000", {Shape::WordsOnOneLine, 1000000}},
        {"BM_ReadLoadout_BlocksOnOneLine_200000", {Shape::BlocksOnOneLine, 200000}},
        {"BM_ReadLoadout_CommentLines_1000000", {Shape::CommentLines, 1000000}},
    };
    for (const auto& [name, shape] : shapes) {
        benchmark::RegisterBenchmark(
            name, [shape](benchmark::State& run) { ReadShape(run, shape.first, shape.second); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.1)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
    for (const std::int32_t spawnPoints : LoadoutSizes) {
        RegisterForSpawnPoints("BM_ImportLoadout_", spawnPoints, ImportLoadout);
        RegisterForSpawnPoints("BM_ImportFloor_", spawnPoints, ImportFloor);
    }
}

} // namespace tambrix::bench
