#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tambrix::core {

// Inside the program every file name is UTF-8 text: what the command line, the window and the
// settings hand over, and what messages show. These are the only places where such a text
// becomes a path of the system or comes back from one. On Windows a path is UTF-16, and a
// std::filesystem::path made from a plain std::string would read it in the ANSI code page.

/// The path that the UTF-8 text `utf8` names. On Windows the text becomes UTF-16 and a text that
/// is not valid UTF-8 throws std::invalid_argument naming it; elsewhere the bytes are the path.
std::filesystem::path PathFromUtf8(std::string_view utf8);

/// The UTF-8 text of `path`, as PathFromUtf8 takes it. On Windows a name that is not valid
/// UTF-16 (a lone surrogate) throws std::invalid_argument.
std::string Utf8FromPath(const std::filesystem::path& path);

/// The name of `path` as every message shows it: UTF-8 with the system's separators ("\\" on
/// Windows, where a "/" from Qt or the user is shown as "\\"). On POSIX systems these are the
/// path's own bytes. Never fails: a name that is not valid UTF-16 shows U+FFFD for the stray unit.
std::string ShownFileName(const std::filesystem::path& path);

/// Why the system would take `path` for something other than a file of that name, or nothing
/// when it would not. On Windows a colon anywhere but after the drive letter ("C:") names a
/// data stream of another file: on NTFS "bad:name.txt" is the hidden stream "name.txt" of the
/// file "bad", and a file system without streams refuses it. Elsewhere a colon is a character
/// like any other and every name passes. The reason reads on from "Could not save NAME: ".
std::optional<std::string> WhyNotAFileName(const std::filesystem::path& path);

/// `utf8` as UTF-16, or nothing when it is not valid UTF-8 (a stray or missing continuation
/// byte, an overlong form, a surrogate, a code point beyond U+10FFFF).
std::optional<std::u16string> Utf16FromUtf8(std::string_view utf8);

/// `utf16` as UTF-8, or nothing when it holds a surrogate without its partner.
std::optional<std::string> Utf8FromUtf16(std::u16string_view utf16);

} // namespace tambrix::core
