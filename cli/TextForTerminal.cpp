#include "cli/TextForTerminal.h"

#include "core/CodePage.h"

#include <cstdint>

namespace tambrix::cli {

namespace {

/// Decodes UTF-8 into UTF-16 code units of the Basic Multilingual Plane; characters above it have
/// no Windows-1252 byte, so they are refused here already.
core::Result<std::u16string> DecodeUtf8(std::string_view utf8) {
    std::u16string decoded;
    decoded.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        if (lead < 0x80) {
            length = 1;
            codePoint = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            return core::Error{"it holds a character that Windows-1252 has no byte for"};
        } else {
            return core::Error{"it is not valid UTF-8"};
        }
        if (utf8.size() - i < length) {
            return core::Error{"it is not valid UTF-8"};
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0u) != 0x80u) {
                return core::Error{"it is not valid UTF-8"};
            }
            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }
        const bool overlong = length == 3 && codePoint < 0x800;
        const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
        if (overlong || surrogate) {
            return core::Error{"it is not valid UTF-8"};
        }
        decoded.push_back(static_cast<char16_t>(codePoint));
        i += length;
    }
    return decoded;
}

bool IsControlByte(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || byte == 0x81 || byte == 0x8D || byte == 0x8F ||
           byte == 0x90 || byte == 0x9D;
}

} // namespace

core::Result<std::string> Utf8ToCp1252(std::string_view utf8) {
    auto decoded = DecodeUtf8(utf8);
    if (!decoded) {
        return decoded.error();
    }
    bool lossless = true;
    std::string bytes = core::Utf16ToCp1252(decoded.value(), &lossless);
    if (!lossless) {
        return core::Error{"it holds a character that Windows-1252 has no byte for"};
    }
    return bytes;
}

std::string PrintableName(std::string_view cp1252) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(cp1252.size());
    std::size_t plainStart = 0;
    for (std::size_t i = 0; i <= cp1252.size(); ++i) {
        const bool atEnd = i == cp1252.size();
        const auto byte =
            atEnd ? static_cast<unsigned char>(0) : static_cast<unsigned char>(cp1252[i]);
        if (!atEnd && !IsControlByte(byte)) {
            continue;
        }
        shown += core::Cp1252ToUtf8(cp1252.substr(plainStart, i - plainStart));
        if (!atEnd) {
            shown += "\\x";
            shown += Hex[byte >> 4];
            shown += Hex[byte & 0x0F];
        }
        plainStart = i + 1;
    }
    return shown;
}

} // namespace tambrix::cli
