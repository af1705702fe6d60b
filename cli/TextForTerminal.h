#pragma once

#include "core/Result.h"

#include <string>
#include <string_view>

namespace tambrix::cli {

// Command lines and terminals speak UTF-8, while map names and pick-list entries are bytes in the
// Windows-1252 code page. These convert between the two at the program's edge.

/// UTF-8 text to Windows-1252 bytes. Fails, saying why, when the text is not valid UTF-8 or holds
/// a character that Windows-1252 has no byte for.
core::Result<std::string> Utf8ToCp1252(std::string_view utf8);

/// A name made safe to print on one line of a terminal: Windows-1252 bytes as UTF-8, with every
/// control byte (below 0x20, 0x7F, and the five bytes Windows-1252 leaves undefined) written as
/// "\xNN", so that a name holding a line break or an escape sequence can neither split the
/// listing nor steer the terminal. Never fails.
std::string PrintableName(std::string_view cp1252);

} // namespace tambrix::cli
