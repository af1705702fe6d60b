#include "core/MapState.h"

namespace tambrix::core {

void ResetMapState(MapState& state) {
    state.EntityBlocks.assign(2, std::string());
    state.WeaponSpawns.assign(2, SpawnSlot());
    state.ItemSpawns.assign(2, SpawnSlot());
    state.MapText.clear();
    state.MapText.shrink_to_fit();
    state.EntityBlockCount = 0;
    state.WeaponSpawnCount = 0;
    state.ItemSpawnCount = 0;
    ++state.Revision;
}

} // namespace tambrix::core
