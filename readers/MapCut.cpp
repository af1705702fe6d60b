#include "readers/MapCut.h"

#include <array>

namespace tambrix::readers {
namespace {

enum Class : std::uint8_t { Other, Open, Close, Quote, LineEnd };

constexpr std::array<std::uint8_t, 256> Classes = [] {
    std::array<std::uint8_t, 256> classes{};
    classes[static_cast<unsigned char>('{')] = Open;
    classes[static_cast<unsigned char>('}')] = Close;
    classes[static_cast<unsigned char>('"')] = Quote;
    classes[static_cast<unsigned char>('\n')] = LineEnd;
    classes[static_cast<unsigned char>('\r')] = LineEnd;
    return classes;
}();

} // namespace

bool EndsInsideBlock(std::string_view text) {
    std::int64_t depth = 0;
    bool quoted = false;
    for (const char c : text) {
        switch (Classes[static_cast<unsigned char>(c)]) {
        case Open:
            depth += quoted ? 0 : 1;
            break;
        case Close:
            depth -= quoted ? 0 : 1;
            break;
        case Quote:
            quoted = !quoted;
            break;
        case LineEnd:
            quoted = false;
            break;
        default:
            break;
        }
    }
    return depth > 0;
}

MapCut EditorMapCut(std::string_view text) {
    if (text.empty()) {
        return MapCut::Empty;
    }
    return EndsInsideBlock(text) ? MapCut::InsideBlock : MapCut::None;
}

} // namespace tambrix::readers
