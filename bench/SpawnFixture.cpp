/*
 * Builds map states full of synthetic spawn points and registers benchmarks that are run for a
 * given number of them. SpawnState resets a fresh state and hands it to FillSpawnPoints, which
 * sizes both tables and fills them from one seeded generator. A registered body gets only the
 * count, so it sets up its own state.
 */
#include "bench/SpawnFixture.h"

#include "bench/GeneratorText.h"

namespace tambrix::bench {

core::PickLists BenchPickLists() {
    core::PickLists lists;
    lists.WeaponChoices = {"None",         "weapon_pistol", "weapon_smg",     "weapon_shotgun",
                           "weapon_rifle", "weapon_sniper", "weapon_grenade", "weapon_crossbow",
                           "weapon_rpg",   "weapon_magnum", "weapon_knife",   "weapon_flamer"};
    lists.ItemChoices = {"None",          "item_healthkit", "item_battery", "item_ammo_small",
                         "item_ammo_big", "item_armour",    "item_speed",   "item_shield"};
    return lists;
}

void FillSpawnPoints(core::MapState& state, const SpawnFill& fill) {
    Rng rng(fill.seed);
    // The division rounds down and items take the rest, so both counts sum to spawnPoints: 100
    // points at parts 2 and 1 give 66 weapons and 34 items. The parts must not sum to zero.
    state.WeaponSpawnCount =
        fill.spawnPoints * fill.weaponParts / (fill.weaponParts + fill.itemParts);
    state.ItemSpawnCount = fill.spawnPoints - state.WeaponSpawnCount;
    state.WeaponSpawns.assign(static_cast<std::size_t>(state.WeaponSpawnCount), {});
    state.ItemSpawns.assign(static_cast<std::size_t>(state.ItemSpawnCount), {});
    for (auto* table : {&state.WeaponSpawns, &state.ItemSpawns}) {
        const bool weapons = table == &state.WeaponSpawns;
        const std::int16_t choices = weapons ? fill.weaponChoices : fill.itemChoices;
        std::int32_t index = 0;
        for (auto& slot : *table) {
            // With sharedNames, every tenth slot repeats its neighbour's name: index 9 is named
            // from 8, 19 from 18.
            slot.UniqueName = SpawnName(weapons ? "weapon" : "item",
                                        fill.sharedNames && index % 10 == 9 ? index - 1 : index);
            ++index;
            if (fill.varied) {
                // Weapons draw before items and Delay before Choice; another order would give
                // other values for the same seed.
                slot.Delay = static_cast<std::int16_t>(rng.Range(1, 60));
                slot.Choice = static_cast<std::int16_t>(rng.Range(0, choices - 1));
            } else {
                slot.Delay = 1;
                slot.Choice = 0;
            }
        }
    }
}

core::MapState SpawnState(const SpawnFill& fill) {
    core::MapState state;
    core::ResetMapState(state);
    FillSpawnPoints(state, fill);
    return state;
}

void RegisterForSpawnPoints(const std::string& prefix, std::int32_t spawnPoints,
                            void (*body)(benchmark::State&, std::int32_t)) {
    benchmark::RegisterBenchmark(
        (prefix + std::to_string(spawnPoints)).c_str(),
        [body, spawnPoints](benchmark::State& run) { body(run, spawnPoints); })
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.1)
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
}

} // namespace tambrix::bench
