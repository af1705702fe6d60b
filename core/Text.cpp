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

std::string Shown(std::string_view value) {
    constexpr std::size_t Longest = 40;
    if (value.size() <= Longest) {
        return Quoted(value);
    }
    return Quoted(value.substr(0, Longest)) + "...";
}

} // namespace tambrix::core
