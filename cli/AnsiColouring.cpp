#include "cli/AnsiColouring.h"

#include "loadout/ColourRuns.h"

#include <cstdint>
#include <optional>

namespace tambrix::cli {

namespace {

/// The 24-bit foreground escape of a colour held as 0xBBGGRR.
std::string ForegroundEscape(std::uint32_t colour) {
    const auto red = colour & 0xFFu;
    const auto green = (colour >> 8) & 0xFFu;
    const auto blue = (colour >> 16) & 0xFFu;
    return "\x1b[38;2;" + std::to_string(red) + ";" + std::to_string(green) + ";" +
           std::to_string(blue) + "m";
}

} // namespace

std::string ColourForTerminal(std::string_view loadoutText, std::string_view ending) {
    const auto colours = loadout::CharacterColours(loadoutText);
    std::string coloured;
    coloured.reserve(loadoutText.size() * 2 + ending.size() + 8);
    std::optional<std::uint32_t> current;
    for (std::size_t i = 0; i < loadoutText.size(); ++i) {
        const auto colour = i < colours.size() ? colours[i] : loadout::Green;
        if (current != colour) {
            coloured += ForegroundEscape(colour);
            current = colour;
        }
        coloured += loadoutText[i];
    }
    coloured += "\x1b[0m";
    coloured += ending;
    return coloured;
}

} // namespace tambrix::cli
