#pragma once

#include <cstdint>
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

} // namespace tambrix::readers
