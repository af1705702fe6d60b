#include "core/Text.h"

namespace tambrix::core {

std::string Lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = Lowered(c);
    }
    return out;
}

std::string Raised(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

std::string Quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

void AppendEscapedByte(std::string& out, unsigned char byte) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    out += "\\x";
    out += Hex[byte >> 4];
    out += Hex[byte & 0x0F];
}

std::string Shown(std::string_view value) {
    constexpr std::size_t Longest = 40;
    if (value.size() <= Longest) {
        return Quoted(value);
    }
    return Quoted(value.substr(0, Longest)) + "...";
}

} // namespace tambrix::core
