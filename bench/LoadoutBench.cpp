// The loadout text and its colour runs for many spawn points, each beside its floor: writing the
// same lines into a string reserved to size, and one memchr pass over the text.

#include "bench/BenchRegistry.h"
#include "bench/Floor.h"
#include "bench/GeneratorText.h"

#include "core/MapState.h"
#include "core/SettingsStore.h"
#include "loadout/ColourRuns.h"
#include "loadout/LoadoutWriter.h"

#include <benchmark/benchmark.h>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix::bench {
namespace {

/// Pick lists like those of a real settings file.
core::PickLists BenchPickLists() {
    core::PickLists lists;
    lists.WeaponChoices = {"None",         "weapon_pistol", "weapon_smg",     "weapon_shotgun",
                           "weapon_rifle", "weapon_sniper", "weapon_grenade", "weapon_crossbow",
                           "weapon_rpg",   "weapon_magnum", "weapon_knife",   "weapon_flamer"};
    lists.ItemChoices = {"None",          "item_healthkit", "item_battery", "item_ammo_small",
                         "item_ammo_big", "item_armour",    "item_speed",   "item_shield"};
    return lists;
}

/// A map state with `spawnPoints` spawn points, half weapons and half items, with varied delays
/// and choices, as after a user has worked through a large map.
core::MapState BenchState(std::int32_t spawnPoints, const core::PickLists& lists) {
    core::MapState state;
    core::ResetMapState(state);
    // The seed depends only on the count, so the benchmarks of one size all work on the same text,
    // in every run of the program.
    Rng rng(0x10AD0u + static_cast<std::uint64_t>(spawnPoints));
    state.WeaponSpawnCount = spawnPoints / 2;
    // Items take the remainder, so an odd count still adds up: 1001 gives 500 weapons and 501
    // items.
    state.ItemSpawnCount = spawnPoints - state.WeaponSpawnCount;
    state.WeaponSpawns.resize(static_cast<std::size_t>(state.WeaponSpawnCount));
    state.ItemSpawns.resize(static_cast<std::size_t>(state.ItemSpawnCount));
    std::int32_t index = 0;
    for (auto& slot : state.WeaponSpawns) {
        // Numbers are padded to five digits. The largest size, 100000, has 50000 of each kind, so
        // indexes end at 49999 and all names of a kind have equal length.
        slot.UniqueName = SpawnName("weapon", index++);
        // Delay and choice draw from one sequence, so swapping these two lines or adding a draw
        // changes the text of every benchmark here.
        slot.Delay = static_cast<std::int16_t>(rng.Range(1, 60));
        // Range includes both ends, hence the minus one: twelve weapon choices give 0 to 11, with
        // 0 being "None".
        slot.Choice = static_cast<std::int16_t>(rng.Range(0, std::ssize(lists.WeaponChoices) - 1));
    }
    index = 0;
    for (auto& slot : state.ItemSpawns) {
        slot.UniqueName = SpawnName("item", index++);
        slot.Delay = static_cast<std::int16_t>(rng.Range(1, 60));
        slot.Choice = static_cast<std::int16_t>(rng.Range(0, std::ssize(lists.ItemChoices) - 1));
    }
    return state;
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

// Times building the whole text from a state prepared beforehand; freeing the string falls within
// the timing too. The state is constant, so the length of the last pass stands for all of them.
void BuildText(benchmark::State& run, std::int32_t spawnPoints) {
    const core::PickLists lists = BenchPickLists();
    const core::MapState state = BenchState(spawnPoints, lists);
    std::size_t length = 0;
    for (auto _ : run) {
        std::string text = loadout::BuildLoadoutText(state, lists);
        length = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(length));
    run.counters["chars"] = static_cast<double>(length);
}

// The text is built and cut into lines before the timing starts, which leaves one allocation and
// the copying of the bytes to be measured.
void ReservedWrite(benchmark::State& run, std::int32_t spawnPoints) {
    const core::PickLists lists = BenchPickLists();
    const std::string text = loadout::BuildLoadoutText(BenchState(spawnPoints, lists), lists);
    const std::vector<std::string_view> lines = LinesOf(text);
    for (auto _ : run) {
        // The string is new in each iteration so that the allocation is paid every time, as it is
        // when BuildLoadoutText returns a new one.
        std::string out;
        out.reserve(text.size());
        for (const std::string_view line : lines) {
            out += line;
        }
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the written characters as read, so that it cannot drop the
        // appends.
        benchmark::ClobberMemory();
    }
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(text.size()));
    run.counters["chars"] = static_cast<double>(text.size());
}

// Times only the colouring of a finished text. Throughput is taken over the text's bytes, as in
// Memchr, so the two rates can be set side by side.
void ColourRuns(benchmark::State& run, std::int32_t spawnPoints) {
    const core::PickLists lists = BenchPickLists();
    const std::string text = loadout::BuildLoadoutText(BenchState(spawnPoints, lists), lists);
    std::size_t runs = 0;
    for (auto _ : run) {
        const auto colourRuns = loadout::LoadoutColourRuns(text);
        runs = colourRuns.size();
        benchmark::DoNotOptimize(colourRuns.data());
    }
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(text.size()));
    run.counters["runs"] = static_cast<double>(runs);
}

void Memchr(benchmark::State& run, std::int32_t spawnPoints) {
    const core::PickLists lists = BenchPickLists();
    const std::string text = loadout::BuildLoadoutText(BenchState(spawnPoints, lists), lists);
    for (auto _ : run) {
        // The count goes to DoNotOptimize, as an unused result could let the compiler remove the
        // search.
        std::size_t braces = CountOpeningBraces(text);
        benchmark::DoNotOptimize(braces);
    }
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(text.size()));
}

} // namespace

void RegisterLoadoutBenchmarks() {
    for (const std::int32_t spawnPoints : {1000, 10000, 100000}) {
        const std::string count = std::to_string(spawnPoints);
        // The outer lambda may capture by reference because it is called at once, within this pass
        // of the loop. The inner one runs later, after the loop has ended, and therefore copies
        // body and spawnPoints.
        auto add = [&](const std::string& name, void (*body)(benchmark::State&, std::int32_t)) {
            benchmark::RegisterBenchmark(
                name.c_str(),
                [body, spawnPoints](benchmark::State& run) { body(run, spawnPoints); })
                ->Unit(benchmark::kMicrosecond)
                ->MinTime(0.1)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        };
        add("BM_BuildLoadoutText_" + count, BuildText);
        add("BM_ReservedWrite_" + count, ReservedWrite);
        add("BM_LoadoutColourRuns_" + count, ColourRuns);
        add("BM_Memchr_" + count, Memchr);
    }
}

} // namespace tambrix::bench
