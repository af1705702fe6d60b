#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tambrix::bench {

// The floor of a map figure: what reading the file costs by itself. Every reader figure is
// quoted as a ratio to the floor of the same file, measured in the same run.

/// The whole file at `path` in one read into a string sized to the file. Empty when the file
/// cannot be read (the benchmark then reports the error).
std::string ReadWholeFile(const std::string& path);

/// How many "{" the text holds, found with memchr: one pass over the bytes.
std::size_t CountOpeningBraces(std::string_view text);

/// Bytes of one read of the streaming floor.
inline constexpr std::size_t FloorPieceSize = std::size_t{1} << 20;

/// The streaming floor: the file at `path` read in pieces of FloorPieceSize bytes into one buffer,
/// with CountOpeningBraces over each. Nothing when the file cannot be read to its end.
std::optional<std::size_t> CountOpeningBracesInPieces(const std::string& path);

/// Writes a buffer of twice the processor's last-level cache, so that the next call of a figure
/// or a floor finds none of its data there: every call starts with its memory warm (its pages
/// held) and its caches cold, whatever the call before it, the size of its map or the other
/// programs on the machine leave in the cache.
void EvictCaches();

} // namespace tambrix::bench
