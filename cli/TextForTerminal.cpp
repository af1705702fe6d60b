/*
 * Converts text between UTF-8 and Windows-1252 in both directions. Input is refused if it cannot
 * be converted exactly, while output shows control bytes as escapes instead of failing.
 */
#include "cli/TextForTerminal.h"

#include "core/CodePage.h"
#include "core/Paths.h"
#include "core/Text.h"

#include <cstdint>

namespace tambrix::cli {

namespace {

bool IsControlByte(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || byte == 0x81 || byte == 0x8D || byte == 0x8F ||
           byte == 0x90 || byte == 0x9D;
}

} // namespace

core::Result<std::string> Utf8ToCp1252(std::string_view utf8) {
    const auto decoded = core::Utf16FromUtf8(utf8);
    if (!decoded) {
        return core::Error{"it is not valid UTF-8"};
    }
    // Characters beyond the Basic Multilingual Plane arrive as surrogate pairs, which have no
    // byte either.
    bool lossless = true;
    // The conversion reports a character without a byte only through `lossless`, so the bytes must
    // not be used before that flag is checked.
    std::string bytes = core::Utf16ToCp1252(*decoded, &lossless);
    if (!lossless) {
        return core::Error{"it holds a character that Windows-1252 has no byte for"};
    }
    return bytes;
}

std::string PrintableName(std::string_view cp1252) {
    std::string shown;
    shown.reserve(cp1252.size());
    std::size_t plainStart = 0;
    // One step past the end flushes the last plain run. For "A", line feed, "B", step 1 adds "A"
    // and the escape, and step 3 adds "B".
    for (std::size_t i = 0; i <= cp1252.size(); ++i) {
        const bool atEnd = i == cp1252.size();
        const auto byte =
            atEnd ? static_cast<unsigned char>(0) : static_cast<unsigned char>(cp1252[i]);
        if (!atEnd && !IsControlByte(byte)) {
            continue;
        }
        shown += core::Cp1252ToUtf8(cp1252.substr(plainStart, i - plainStart));
        if (!atEnd) {
            core::AppendEscapedByte(shown, byte);
        }
        plainStart = i + 1;
    }
    return shown;
}

} // namespace tambrix::cli
