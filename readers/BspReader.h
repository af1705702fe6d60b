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

/// Bytes of one read while a compiled map's stretch of spawn points is looked for.
inline constexpr std::size_t StretchPieceSize = std::size_t{1} << 20;

/// Reads the compiled map at `path` into the spawn tables, with the outcome of LoadMapText and
/// ExtractBspEntities (or, when the entity lump is stored LZMA-compressed, of its decoded text in
/// place of the file), then CollectSpawners, but without holding the whole file: the stretch is
/// found by reading the file in pieces of `pieceSize` bytes, and then read alone. A compressed
/// lump is read and decoded alone. Expects the reset state. `readProgress` hears of the reading
/// every ReadPieceSize bytes. On failure the state is reset again and the error names the file
/// and the reason.
core::Status OpenBsp(core::MapState& state, const std::filesystem::path& path,
                     std::int16_t weaponDefaultDelay, std::int16_t itemDefaultDelay,
                     const ReadProgress& readProgress = {},
                     std::size_t pieceSize = StretchPieceSize);

} // namespace tambrix::readers
