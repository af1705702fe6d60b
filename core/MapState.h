#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tambrix::core {

/// One weapon or item spawn point of the open map.
struct SpawnSlot {
    std::int16_t Delay = 0;  ///< entity delay, within the range of the settings
    std::int16_t Choice = 0; ///< position in the pick list of its kind; 0 means nothing chosen
    std::string UniqueName;  ///< the spawn point's "uniquename" value, as bytes of the map

    bool operator==(const SpawnSlot&) const = default;
};

/// Everything known about the open map. The program makes one and hands it down by reference.
///
/// Texts are bytes: one character per byte of the map file, NUL included. Counts are 32-bit, so
/// maps with more than 32,767 blocks or spawn points are read in full.
struct MapState {
    std::string MapText;                   ///< the map file, or for a compiled map the stretch cut
    std::vector<std::string> EntityBlocks; ///< entity blocks cut from MapText
    std::int32_t EntityBlockCount = 0;     ///< blocks stored by the editor-map splitter
    std::int32_t WeaponSpawnCount = 0;
    std::int32_t ItemSpawnCount = 0;
    std::int16_t ColorizeFlag =
        0; ///< 1: show the loadout coloured. Belongs to the run, not the map.
    std::vector<SpawnSlot> WeaponSpawns; ///< entries below WeaponSpawnCount are the weapon spawns
    std::vector<SpawnSlot> ItemSpawns;   ///< entries below ItemSpawnCount are the item spawns

    /// Raised by every reset and every load of a map text, so that a reading which lets other
    /// handlers run can tell that one of them closed the map or opened another.
    std::uint64_t Revision = 0;
};

/// Empties the map state between two maps: each list gets two blank entries, MapText and the
/// counts are emptied, ColorizeFlag is kept, Revision is raised.
void ResetMapState(MapState& state);

} // namespace tambrix::core
