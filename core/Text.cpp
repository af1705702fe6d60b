/*
 * Changes letter case, builds the quoted and escaped forms that messages show, and reads whole
 * delays. Case changes touch ASCII letters only and ignore the locale, so the other bytes of UTF-8
 * text stay intact. The functions share no state.
 */
#include "core/Text.h"

#include <algorithm>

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
    // The high half comes first: 0x0A gives 0, then A.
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

// "-5.00" splits into the sign, "5" and "00" and gives -5. "5." and "5.5" give nothing.
std::optional<std::int32_t> ParseWholeDelay(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    const std::string_view digits = text.substr(0, point);
    if (point != std::string_view::npos) {
        const std::string_view zeros = text.substr(point + 1);
        if (zeros.empty() || zeros.find_first_not_of('0') != std::string_view::npos) {
            return std::nullopt;
        }
    }
    // Refuses a lone sign as well as ".0".
    if (digits.empty()) {
        return std::nullopt;
    }
    std::int32_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // Capping after each digit keeps the next step at 10,000,009 or less, so a long row of
        // digits cannot overflow.
        value = std::min(value * 10 + (c - '0'), DelayBeyondRange);
    }
    return negative ? -value : value;
}

} // namespace tambrix::core
