#pragma once

#include "core/MapState.h"
#include "core/Result.h"
#include "readers/MapLoader.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tambrix::readers {

/// Most closing braces a stretch of `bytes` may hold: one in eight bytes, and at least 65,536.
inline constexpr std::size_t MaxClosingBraces(std::size_t bytes) {
    return bytes / 8 + 65536;
}

/// Whether `bytes` begin with "VBSP", as every compiled map of the game's engine does.
bool StartsAsCompiledMap(std::string_view bytes);

/// Whether the file at `path` begins as a compiled map does. A file without spawn points that does
/// not is most likely no compiled map at all (empty, cut short, of another kind), which the user
/// is told rather than only that it holds no spawn point. False when the file cannot be read.
bool FileStartsAsCompiledMap(const std::filesystem::path& path);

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
core::Status OpenBsp(core::MapState& state, const std::filesystem::path& path,
                     std::int16_t weaponDefaultDelay, std::int16_t itemDefaultDelay,
                     const ReadProgress& readProgress = {});

} // namespace tambrix::readers
