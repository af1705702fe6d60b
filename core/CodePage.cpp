/*
 * Converts single-byte Windows-1252 text to UTF-16 and UTF-8, and UTF-16 back to bytes. Both
 * directions rest on one table for 0x80 to 0x9F; outside that range a byte and its character have
 * the same value. The two decoders go byte by byte through Cp1252ToUnicode, which has a character
 * for every byte, while the way back searches the same table and puts '?' where no byte fits.
 */
#include "core/CodePage.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tambrix::core {
namespace {

/// Unicode characters of the bytes 0x80 to 0x9F. The five bytes that Windows-1252 leaves
/// undefined stand for the C1 control characters of the same value.
constexpr std::array<char16_t, 32> HighControlRange = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178'};

bool IsSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

/// The byte for `c`, or nothing (-1) when Windows-1252 has none.
int ByteOf(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<int>(c);
    }
    // The index gives the byte: U+20AC stands at 0 and yields 0x80, U+0178 stands at 31 and yields
    // 0x9F. U+0080 to U+009F are searched here too, so U+0081 is found and U+0080 is not.
    for (std::size_t i = 0; i < HighControlRange.size(); ++i) {
        if (HighControlRange[i] == c) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

// Three bytes are enough for any single char16_t. `c` must not be a surrogate; Cp1252ToUnicode
// gives none. U+20AC becomes 0xE2, 0x82, 0xAC.
void AppendUtf8(std::string& out, char16_t c) {
    const auto code = static_cast<std::uint32_t>(c);
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

} // namespace

char16_t Cp1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        return HighControlRange[static_cast<std::size_t>(byte - 0x80)];
    }
    return static_cast<char16_t>(byte);
}

std::u16string Cp1252ToUtf16(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        text.push_back(Cp1252ToUnicode(static_cast<unsigned char>(b)));
    }
    return text;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(b)));
    }
    return out;
}

std::string Utf16ToCp1252(std::u16string_view text, bool* lossless) {
    std::string bytes;
    bytes.reserve(text.size());
    bool allKept = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const int byte = IsSurrogate(c) ? -1 : ByteOf(c);
        // A '?' already in the text has its own byte and leaves allKept true; only a replacement
        // clears it, a lone surrogate included.
        if (byte < 0) {
            allKept = false;
            bytes.push_back('?');
            // A pair of surrogates is one character and becomes one '?'.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                text[i + 1] <= 0xDFFF) {
                ++i;
            }
            continue;
        }
        bytes.push_back(static_cast<char>(static_cast<unsigned char>(byte)));
    }
    if (lossless != nullptr) {
        *lossless = allKept;
    }
    return bytes;
}

} // namespace tambrix::core
