#pragma once

// Small text helpers shared by the core, the companion and the windows: ASCII letter case, and
// values as messages show them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tambrix::core {

/// An ASCII capital lowered; every other byte as it is.
inline char Lowered(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// ASCII letters lowered / raised; every other byte as it is.
std::string Lowered(std::string_view text);
std::string Raised(std::string_view text);

/// `text` between double quotes, as it is.
std::string Quoted(std::string_view text);

/// Appends `byte` as messages and listings show a byte they cannot print: "\x" and two capital
/// hexadecimal digits ("\x0A" for a line feed).
void AppendEscapedByte(std::string& out, unsigned char byte);

/// A value as a message shows it: quoted, its first 40 characters and "..." when it is longer,
/// so the message stays one readable line.
std::string Shown(std::string_view value);

/// What a number too large for any delay is held as, so that every range check refuses it.
inline constexpr std::int32_t DelayBeyondRange = 1'000'000;

/// A delay as a user writes it, in a loadout file or on the command line: an optional sign,
/// decimal digits, optionally a point followed by zeros ("5", "-3", "5.0", "5.00"), nothing
/// else. Nothing when it is not a whole number; beyond +-DelayBeyondRange it is held as that.
std::optional<std::int32_t> ParseWholeDelay(std::string_view text);

} // namespace tambrix::core
