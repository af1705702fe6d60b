#pragma once

#include <string>
#include <string_view>

namespace tambrix::core {

// Map texts, names and loadout texts are bytes in the Windows-1252 code page. These convert them
// to Unicode where the program shows or stores them as such. Every byte value round-trips: the
// five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// control characters of the same value, as Windows itself maps them.

/// The Unicode character of one Windows-1252 byte.
char16_t Cp1252ToUnicode(unsigned char byte);

/// Bytes to UTF-16, one character per byte.
std::u16string Cp1252ToUtf16(std::string_view bytes);

/// Bytes to UTF-8 (for JSON and terminals).
std::string Cp1252ToUtf8(std::string_view bytes);

/// UTF-16 to bytes, one byte per character. A character that Windows-1252 cannot hold becomes
/// '?'; `lossless`, when given, tells whether that happened.
std::string Utf16ToCp1252(std::u16string_view text, bool* lossless = nullptr);

} // namespace tambrix::core
