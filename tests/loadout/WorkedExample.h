#pragma once

// The map state of a small map with one weapon and one item spawn point, and its loadout text.

#include "core/MapState.h"
#include "core/SettingsStore.h"

#include <string>

namespace tambrix::loadout::test {

inline core::PickLists ExamplePickLists() {
    core::PickLists lists;
    lists.WeaponChoices = {"None", "weapon_alpha", "weapon_beta"};
    lists.ItemChoices = {"None", "item_alpha"};
    return lists;
}

/// A state as the readers leave it after a reset. The reset gives each table two blank entries, so
/// that a table is never empty, and a reading writes its spawn points over them from position 0.
inline core::MapState StateWith(std::vector<core::SpawnSlot> weapons,
                                std::vector<core::SpawnSlot> items) {
    core::MapState state;
    core::ResetMapState(state);
    state.WeaponSpawnCount = static_cast<std::int32_t>(weapons.size());
    state.ItemSpawnCount = static_cast<std::int32_t>(items.size());
    if (!weapons.empty()) {
        state.WeaponSpawns = std::move(weapons);
    }
    if (!items.empty()) {
        state.ItemSpawns = std::move(items);
    }
    return state;
}

/// spawn_a (delay 5, weapon_beta) and spawn_b (delay 1, nothing chosen).
inline core::MapState ExampleState() {
    return StateWith({{5, 2, "spawn_a"}}, {{1, 0, "spawn_b"}});
}

inline const std::string ExampleText = "//Created using Tambrix Beta\r\n"
                                       "MapLoadouts\r\n"
                                       "{\r\n"
                                       "    WeaponLoadouts\r\n"
                                       "    {\r\n"
                                       "        \"Normal\"\r\n"
                                       "        {\r\n"
                                       "            spawn_a\r\n"
                                       "            {\r\n"
                                       "                delay  \"5.0\"\r\n"
                                       "                entities\r\n"
                                       "                {\r\n"
                                       "                    \"weapon_beta\"\r\n"
                                       "                }\r\n"
                                       "            }\r\n"
                                       "        }\r\n"
                                       "    }\r\n"
                                       "    ItemLoadouts\r\n"
                                       "    {\r\n"
                                       "        \"Normal\"\r\n"
                                       "        {\r\n"
                                       "            spawn_b\r\n"
                                       "            {\r\n"
                                       "                delay  \"1.0\"\r\n"
                                       "                entities\r\n"
                                       "                {\r\n"
                                       "                    \"\"\r\n"
                                       "                }\r\n"
                                       "            }\r\n"
                                       "        }\r\n"
                                       "    }\r\n"
                                       "}";

} // namespace tambrix::loadout::test
