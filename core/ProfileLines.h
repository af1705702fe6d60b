#pragma once

// The line grammar of appinfo.ini, shared by its reader and its writer so that both see the same
// sections and keys. Used inside core/ only.

#include <cstddef>
#include <string>
#include <string_view>

namespace tambrix::core::profile {

/// The longest value a look-up gives; longer values are cut to this many characters.
inline constexpr std::size_t ValueLimit = 749;

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

/// `text` without the blanks (spaces, tabs) at either end.
std::string_view Trimmed(std::string_view text);

/// The look-up key of a section and key: both trimmed and lowered, joined by a line feed (which
/// neither can hold).
std::string LookupKey(std::string_view section, std::string_view key);

/// A stored value as a look-up gives it: one pair of matching double or single quotes around it
/// removed, then cut to ValueLimit characters. `trimmed` has no blanks at either end.
std::string_view StoredValue(std::string_view trimmed);

enum class LineKind { Other, Section, Key };

/// One line of the file as offsets into its bytes, with what it declares.
struct Line {
    std::size_t begin = 0;  ///< first character of the line
    std::size_t end = 0;    ///< one past its last character, before the line break
    std::size_t next = 0;   ///< start of the next line (after the line break)
    std::size_t equals = 0; ///< offset of the '=' of a key line
    LineKind kind = LineKind::Other;
    std::string_view name;  ///< section name or key, trimmed
    std::string_view value; ///< trimmed text after the '=' of a key line
};

/// The line that starts at `begin`. Line breaks are CR LF, LF or a lone CR. A line whose first
/// non-blank character is '[' and that holds a ']' names a section; one starting with ';' is a
/// comment; any other line with an '=' is a key line; the rest (blank lines too) declare nothing.
Line ReadLine(std::string_view bytes, std::size_t begin);

/// Where the lines of `bytes` start: after a UTF-8 byte-order mark, if there is one.
std::size_t FirstLineStart(std::string_view bytes);

} // namespace tambrix::core::profile
