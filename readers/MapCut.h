#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tambrix::readers {

/// What shows that a map file cannot be the whole map, as when its compiler or editor has not
/// finished writing it.
enum class MapCut : std::uint8_t {
    None,              ///< nothing: it can be the whole map
    Empty,             ///< the file holds no byte
    InsideBlock,       ///< its text ends inside a block that was opened and not closed
    HeaderPastEnd,     ///< a compiled map whose header runs past the end of the file
    EntityLumpPastEnd, ///< a compiled map whose entity lump runs past the end of the file
};

/// Whether `text` ends inside a block: at its end it has seen more "{" than "}" outside
/// double-quoted text. A double quote opens quoted text that the next double quote or the end
/// of its line closes (keys and values never span lines, so one stray quote cannot hide the
/// braces of the rest of the map).
bool EndsInsideBlock(std::string_view text);

/// How the text of an editor map shows that it is cut short: Empty, InsideBlock or None.
MapCut EditorMapCut(std::string_view text);

/// How a compiled map of `fileSize` bytes that begins with `start` (its first BspHeaderSize bytes
/// or more, or the whole file when it is shorter) shows by its header that it is cut short:
/// Empty, HeaderPastEnd or EntityLumpPastEnd, else None (also for a file that does not begin as
/// a compiled map does).
MapCut CompiledMapCut(std::string_view start, std::uint64_t fileSize);

/// CompiledMapCut for the file at `path`, reading only its header. None when it cannot be read.
MapCut CompiledFileHeaderCut(const std::filesystem::path& path);

/// CompiledFileHeaderCut, and InsideBlock when the entity lump lies inside the file and its text
/// (decoded when it is stored compressed) ends inside a block. None when the file or its lump
/// cannot be read (the reading of the map tells why).
MapCut CompiledFileCut(const std::filesystem::path& path);

/// Why a compiled map is cut short, to follow "is cut short: ": "it ends inside its header" or
/// "its entity lump runs past the end of the file"; empty for the other cuts.
std::string CutShortReason(MapCut cut);

} // namespace tambrix::readers
