/*
 * Turns file names from UTF-8 text into system paths and back, and screens names the system would
 * misread. On Windows both directions go through the strict converters Utf16FromUtf8 and
 * Utf8FromUtf16, which give nothing at the first malformed sequence. PathFromUtf8 and Utf8FromPath
 * turn that into an exception, while ShownFileName first replaces stray units, so its conversion
 * has nothing to refuse. Elsewhere paths keep their bytes unchanged. No state is shared between
 * calls.
 */
#include "core/Paths.h"

#include "core/Text.h"

#include <stdexcept>

namespace tambrix::core {
namespace {

#ifdef _WIN32

/// The text as a message shows it: printable ASCII as it is, every other byte as \xNN.
std::string Escaped(std::string_view bytes) {
    std::string shown;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += c;
        } else {
            AppendEscapedByte(shown, byte);
        }
    }
    return shown;
}

// Copies unit by unit: wchar_t is 16 bits wide on Windows, so a surrogate pair stays a pair and
// needs no decoding.
std::wstring WideOf(const std::u16string& utf16) {
    return std::wstring(utf16.begin(), utf16.end());
}
#endif

} // namespace

std::optional<std::string> WhyNotAFileName(const std::filesystem::path& path) {
#ifdef _WIN32
    std::wstring_view name = path.native();
    // "\\?\C:\..." and "\\.\C:\..." carry the drive after their prefix.
    if (name.size() >= 4 && (name[0] == L'\\' || name[0] == L'/') &&
        (name[1] == L'\\' || name[1] == L'/') && (name[2] == L'?' || name[2] == L'.') &&
        (name[3] == L'\\' || name[3] == L'/')) {
        // Without the prefix the drive letter stands at index 0, where the test below looks for
        // it.
        name.remove_prefix(4);
    }
    const bool drive =
        name.size() >= 2 && name[1] == L':' &&
        ((name[0] >= L'A' && name[0] <= L'Z') || (name[0] >= L'a' && name[0] <= L'z'));
    // The search starts behind the drive's own colon: "C:\bad:name.txt" is caught at index 6,
    // while "C:\name.txt" passes.
    if (name.find(L':', drive ? 2 : 0) != std::wstring_view::npos) {
        return "Windows takes the \":\" in its name for a data stream of another file; choose "
               "a name without \":\"";
    }
#else
    (void)path;
#endif
    return std::nullopt;
}

std::optional<std::u16string> Utf16FromUtf8(std::string_view utf8) {
    std::u16string out;
    // An upper bound: sequences of one to three bytes give one unit, and four bytes give two.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        // Where char is signed, a byte from 0x80 up would be negative and pass the ASCII test
        // below without this cast.
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 0;
        char32_t point = 0;
        // The smallest code point that needs a sequence of this length; anything lower is an
        // overlong form.
        char32_t least = 0;
        if (lead < 0x80) {
            out.push_back(static_cast<char16_t>(lead));
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            point = lead & 0x1Fu;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            point = lead & 0x0Fu;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            point = lead & 0x07u;
            least = 0x10000;
        } else {
            return std::nullopt; // a continuation byte, or a lead byte no valid text has
        }
        // Compares with what is left, which cannot wrap since i is below the size, and keeps the
        // loop below from reading past the end.
        if (utf8.size() - i < length) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0u) != 0x80u) {
                return std::nullopt;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 over 0x82 to 0x20AC.
            point = (point << 6) | (next & 0x3Fu);
        }
        // Lead bytes alone don't rule these out: E0 80 80 gives 0, ED A0 80 gives the surrogate
        // 0xD800, and F4 90 80 80 gives 0x110000.
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return std::nullopt;
        }
        if (point >= 0x10000) {
            // The remaining 20 bits are split in two halves of ten: U+1F600 leaves 0xF600, which
            // gives D83D and DE00.
            point -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(point));
        }
        i += length;
    }
    return out;
}

std::optional<std::string> Utf8FromUtf16(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t point = utf16[i];
        if (point >= 0xD800 && point <= 0xDBFF) {
            // The end is tested first, so a high surrogate in last place never causes a read
            // beyond the text.
            if (i + 1 == utf16.size() || utf16[i + 1] < 0xDC00 || utf16[i + 1] > 0xDFFF) {
                return std::nullopt;
            }
            // Undoes the split in Utf16FromUtf8: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            point = 0x10000 + ((point - 0xD800) << 10) + (utf16[i + 1] - 0xDC00u);
            ++i;
        } else if (point >= 0xDC00 && point <= 0xDFFF) {
            return std::nullopt;
        }
        if (point < 0x80) {
            out.push_back(static_cast<char>(point));
        } else if (point < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (point >> 6)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else if (point < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (point >> 12)));
            out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (point >> 18)));
            out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        }
    }
    return out;
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
#ifdef _WIN32
    const auto utf16 = Utf16FromUtf8(utf8);
    if (!utf16) {
        throw std::invalid_argument("the file name \"" + Escaped(utf8) + "\" is not valid UTF-8");
    }
    return std::filesystem::path(WideOf(*utf16));
#else
    return std::filesystem::path(std::string(utf8));
#endif
}

std::string Utf8FromPath(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::wstring& wide = path.native();
    auto utf8 = Utf8FromUtf16(std::u16string(wide.begin(), wide.end()));
    if (!utf8) {
        throw std::invalid_argument("a file name holds UTF-16 that cannot be shown as UTF-8");
    }
    return std::move(*utf8);
#else
    return path.native();
#endif
}

std::string ShownFileName(const std::filesystem::path& path) {
#ifdef _WIN32
    // A copy, since the loop rewrites units in place and the caller's path must stay as it is.
    std::u16string wide(path.native().begin(), path.native().end());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char16_t unit = wide[i];
        if (unit == u'/') {
            wide[i] = u'\\';
        } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size() &&
                   wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            ++i; // a whole pair
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // Whole pairs were stepped over above, so a surrogate that gets here has no partner.
            wide[i] = u'\uFFFD';
        }
    }
    // No lone surrogate is left by now, so the empty fallback is not expected to be used.
    return Utf8FromUtf16(wide).value_or(std::string());
#else
    return path.native();
#endif
}

} // namespace tambrix::core
