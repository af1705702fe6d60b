/*
 * Cuts the bytes of an INI file into lines, tells what each declares, and brings keys and values
 * into the form look-ups use. A caller begins at FirstLineStart and passes each line's `next` to
 * ReadLine until the bytes run out. The names and values are views into those bytes, which must
 * outlive them.
 */
#include "core/ProfileLines.h"

#include "core/Text.h"

#include <cstring>

namespace tambrix::core::profile {

std::string_view Trimmed(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first])) {
        ++first;
    }
    std::size_t last = text.size();
    while (last > first && IsBlank(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

std::string LookupKey(std::string_view section, std::string_view key) {
    std::string joined = Lowered(Trimmed(section));
    joined.push_back('\n');
    joined += Lowered(Trimmed(key));
    return joined;
}

std::string_view StoredValue(std::string_view trimmed) {
    // The size test keeps a lone quote from counting as both ends of a pair. Blanks inside the
    // quotes stay.
    if (trimmed.size() >= 2 && (trimmed.front() == '"' || trimmed.front() == '\'') &&
        trimmed.back() == trimmed.front()) {
        trimmed = trimmed.substr(1, trimmed.size() - 2);
    }
    return trimmed.substr(0, ValueLimit);
}

Line ReadLine(std::string_view bytes, std::size_t begin) {
    Line line;
    line.begin = begin;
    std::size_t end = begin;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') {
        ++end;
    }
    line.end = end;
    line.next = end;
    if (end < bytes.size()) {
        line.next = end + 1;
        // CR LF is one break; stopping after the CR would yield an extra empty line.
        if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') {
            line.next = end + 2;
        }
    }
    const std::string_view content = Trimmed(bytes.substr(begin, end - begin));
    if (content.empty() || content.front() == ';') {
        return line;
    }
    if (content.front() == '[') {
        // The first ']' ends the name and the rest of the line is ignored. Without a ']' the line
        // can still be a key line: "[a=b" has the key "[a".
        if (const auto close = content.find(']'); close != std::string_view::npos) {
            line.kind = LineKind::Section;
            line.name = Trimmed(content.substr(1, close - 1));
            return line;
        }
    }
    // The first '=' splits the line, so "a=b=c" gives the value "b=c". The offset found counts
    // from `begin`, hence the addition below.
    const auto equals = bytes.substr(begin, end - begin).find('=');
    if (equals != std::string_view::npos) {
        line.kind = LineKind::Key;
        line.equals = begin + equals;
        line.name = Trimmed(bytes.substr(begin, equals));
        line.value = Trimmed(bytes.substr(line.equals + 1, end - line.equals - 1));
    }
    return line;
}

std::size_t FirstLineStart(std::string_view bytes) {
    constexpr std::string_view Bom = "\xEF\xBB\xBF";
    return bytes.substr(0, Bom.size()) == Bom ? Bom.size() : 0;
}

} // namespace tambrix::core::profile
