#pragma once

#include "core/MapState.h"
#include "core/Result.h"
#include "readers/MapLoader.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace tambrix::readers {

/// Called once per entity block while an editor map is split, before the block is cut, with the
/// position reached in the map text and the text's length. The window passes one that keeps
/// itself responsive and shows progress; batch callers pass nothing.
using EventYield = std::function<void(std::size_t position, std::size_t total)>;

/// Cuts state.MapText into entity blocks: for every occurrence of "entity", the text strictly
/// between the next two "{". An occurrence followed by only one "{" takes the text from behind it
/// to the end of the map; the first occurrence with no "{" after it ends the splitting.
/// Appends to state.EntityBlocks from index state.EntityBlockCount on. Never fails. Stops at once
/// when a handler run by `yield` changes the map state (closes the map, opens another one).
void SplitVmfEntities(core::MapState& state, const EventYield& yield = {});

/// Reads the editor map at `path` into the spawn tables: LoadMapText, SplitVmfEntities,
/// CollectSpawners. Expects the reset state. On failure the state is reset again and the error
/// names the file and the reason. When a handler run by `yield` closes the map or opens another
/// one, the reading stops with an error and leaves the state as that handler made it.
/// `readProgress` is handed to LoadMapText.
core::Status OpenVmf(core::MapState& state, const std::filesystem::path& path,
                     std::int16_t weaponDefaultDelay, std::int16_t itemDefaultDelay,
                     const EventYield& yield = {}, const ReadProgress& readProgress = {});

} // namespace tambrix::readers
