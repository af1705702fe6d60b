// Importing a saved loadout onto the map it came from: reading the text and applying its blocks,
// beside the floor of one memchr pass over the text plus BuildLoadoutText of the same map.

#include "bench/BenchRegistry.h"
#include "bench/Floor.h"
#include "bench/GeneratorText.h"

#include "core/MapState.h"
#include "core/SettingsStore.h"
#include "loadout/LoadoutImport.h"
#include "loadout/LoadoutReader.h"
#include "loadout/LoadoutWriter.h"

#include <benchmark/benchmark.h>
#include <string>

namespace tambrix::bench {
namespace {

constexpr std::int16_t MinDelay = 1;
constexpr std::int16_t MaxDelay = 60;

core::PickLists ImportPickLists() {
    core::PickLists lists;
    lists.WeaponChoices = {"None",         "weapon_pistol", "weapon_smg",     "weapon_shotgun",
                           "weapon_rifle", "weapon_sniper", "weapon_grenade", "weapon_crossbow",
                           "weapon_rpg",   "weapon_magnum", "weapon_knife",   "weapon_flamer"};
    lists.ItemChoices = {"None",          "item_healthkit", "item_battery", "item_ammo_small",
                         "item_ammo_big", "item_armour",    "item_speed",   "item_shield"};
    return lists;
}

/// A freshly read map of `spawnPoints` spawn points, half weapons and half items, every tenth
/// name shared by two spawn points as real maps have them.
core::MapState FreshMap(std::int32_t spawnPoints) {
    core::MapState state;
    core::ResetMapState(state);
    state.WeaponSpawnCount = spawnPoints / 2;
    state.ItemSpawnCount = spawnPoints - state.WeaponSpawnCount;
    state.WeaponSpawns.assign(static_cast<std::size_t>(state.WeaponSpawnCount), {});
    state.ItemSpawns.assign(static_cast<std::size_t>(state.ItemSpawnCount), {});
    for (auto* table : {&state.WeaponSpawns, &state.ItemSpawns}) {
        const char* kind = table == &state.WeaponSpawns ? "weapon" : "item";
        std::int32_t index = 0;
        for (auto& slot : *table) {
            slot.Delay = MinDelay;
            slot.UniqueName = SpawnName(kind, index % 10 == 9 ? index - 1 : index);
            ++index;
        }
    }
    return state;
}

/// The loadout saved from that map after a user gave every spawn point a delay and an entity.
std::string SavedLoadout(std::int32_t spawnPoints, const core::PickLists& lists) {
    core::MapState state = FreshMap(spawnPoints);
    Rng rng(0x1AB0u + static_cast<std::uint64_t>(spawnPoints));
    for (auto* table : {&state.WeaponSpawns, &state.ItemSpawns}) {
        const auto& choices =
            table == &state.WeaponSpawns ? lists.WeaponChoices : lists.ItemChoices;
        for (auto& slot : *table) {
            slot.Delay = static_cast<std::int16_t>(rng.Range(MinDelay, MaxDelay));
            slot.Choice = static_cast<std::int16_t>(rng.Range(0, std::ssize(choices) - 1));
        }
    }
    return loadout::BuildLoadoutText(state, lists) + "\r\n";
}

void ImportLoadout(benchmark::State& run, std::int32_t spawnPoints) {
    const core::PickLists lists = ImportPickLists();
    const std::string saved = SavedLoadout(spawnPoints, lists);
    core::MapState state = FreshMap(spawnPoints);
    std::size_t findings = 0;
    for (auto _ : run) {
        const auto file = loadout::ReadLoadoutText(saved);
        if (!file) {
            run.SkipWithError(file.error().message.c_str());
            return;
        }
        const auto report = loadout::ApplyLoadout(state, file.value(), lists, MinDelay, MaxDelay);
        findings = report.Findings.size();
        benchmark::DoNotOptimize(report.SpawnPointsSet);
    }
    if (loadout::BuildLoadoutText(state, lists) + "\r\n" != saved) {
        run.SkipWithError("the imported map saves another loadout");
        return;
    }
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(saved.size()));
    run.counters["findings"] = static_cast<double>(findings); // the shared names, reported
}

void ImportFloor(benchmark::State& run, std::int32_t spawnPoints) {
    const core::PickLists lists = ImportPickLists();
    const std::string saved = SavedLoadout(spawnPoints, lists);
    const core::MapState state = FreshMap(spawnPoints);
    for (auto _ : run) {
        std::size_t braces = CountOpeningBraces(saved);
        benchmark::DoNotOptimize(braces);
        std::string text = loadout::BuildLoadoutText(state, lists);
        benchmark::DoNotOptimize(text.data());
    }
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(saved.size()));
}

} // namespace

void RegisterImportBenchmarks() {
    for (const std::int32_t spawnPoints : {1000, 10000, 100000}) {
        const std::string count = std::to_string(spawnPoints);
        auto add = [&](const std::string& name, void (*body)(benchmark::State&, std::int32_t)) {
            benchmark::RegisterBenchmark(
                name.c_str(),
                [body, spawnPoints](benchmark::State& run) { body(run, spawnPoints); })
                ->Unit(benchmark::kMicrosecond)
                ->MinTime(0.1)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        };
        add("BM_ImportLoadout_" + count, ImportLoadout);
        add("BM_ImportFloor_" + count, ImportFloor);
    }
}

} // namespace tambrix::bench
