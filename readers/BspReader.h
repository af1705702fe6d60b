#pragma once

#include "core/MapState.h"
#include "core/Result.h"
#include "readers/MapLoader.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tambrix::readers {

/// Most closing braces a stretch of `bytes` may hold: one in eight bytes, and at least 65,536.
inline constexpr std::size_t MaxClosingBraces(std::size_t bytes) {
    return bytes / 8 + 65536;
}

/// Cuts state.MapText down to the stretch from the opening brace of the first entity whose
/// classname begins with "qm_" through the closing brace of the last one, and splits it at every
/// "}" into state.EntityBlocks. Without such an entity EntityBlocks becomes empty and MapText
/// stays. Fails when a "qm_" classname has no "{" before it or no "}" after it, and when the
/// stretch holds more than MaxClosingBraces "}" (its blocks would take many times its size).
core::Status ExtractBspEntities(core::MapState& state);

/// Reads the compiled map at `path` into the spawn tables: LoadMapText, then (when the entity
/// lump is stored LZMA-compressed) its decoded text in place of the file, ExtractBspEntities,
/// CollectSpawners. Expects the reset state. `readProgress` is handed to LoadMapText. On failure
/// the state is reset again and the error names the file and the reason.
core::Status OpenBsp(core::MapState& state, const std::string& path,
                     std::int16_t weaponDefaultDelay, std::int16_t itemDefaultDelay,
                     const ReadProgress& readProgress = {});

} // namespace tambrix::readers
