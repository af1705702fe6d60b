#pragma once

// What the loadout benchmarks share: pick lists like those of a real settings file, map states
// of many spawn points, and their registration for 1,000, 10,000 and 100,000 spawn points.

#include "core/MapState.h"
#include "core/SettingsStore.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>

namespace tambrix::bench {

/// Pick lists like those of a real settings file: 12 weapons and 8 items, "None" first.
core::PickLists BenchPickLists();

/// How `FillSpawnPoints` fills the tables.
struct SpawnFill {
    std::int32_t spawnPoints = 0;
    std::int32_t weaponParts = 1; ///< weapons to `itemParts` items (the weapons rounded down)
    std::int32_t itemParts = 1;
    std::uint64_t seed = 0;
    /// Every tenth name repeats the one before it, as real maps have them (else all distinct).
    bool sharedNames = false;
    /// Delays from 1 to 60 and choices from the whole pick lists, drawn from `seed`; otherwise
    /// every spawn point keeps delay 1 and choice 0, as a freshly read map has them.
    bool varied = true;
    std::int16_t weaponChoices = 12; ///< entries of the weapon pick list
    std::int16_t itemChoices = 8;    ///< entries of the item pick list
};

/// Replaces the spawn points of `state` with `fill.spawnPoints` of them (weapons first), named
/// weapon_spawn_<i> and item_spawn_<i>; the map, its path and its reader are left alone.
void FillSpawnPoints(core::MapState& state, const SpawnFill& fill);

/// A map state holding only the spawn points of `fill`.
core::MapState SpawnState(const SpawnFill& fill);

/// The spawn point counts the loadout benchmarks are measured for.
inline constexpr std::int32_t LoadoutSizes[] = {1000, 10000, 100000};

/// Registers `<prefix><spawnPoints>` running `body(run, spawnPoints)`, in microseconds, nine
/// repetitions of at least 0.1 s each: their median stays put while other programs come and go
/// on the machine.
void RegisterForSpawnPoints(const std::string& prefix, std::int32_t spawnPoints,
                            void (*body)(benchmark::State&, std::int32_t));

} // namespace tambrix::bench
