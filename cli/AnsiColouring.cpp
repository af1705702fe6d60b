/*
 * Turns a loadout into text that a terminal can show in colour. LoadoutForTerminal makes a
 * printable copy of the map state and pick lists, checks how long their text would be, builds it
 * and passes it to ColourForTerminal, which walks it byte by byte and writes an escape only where
 * the colour changes. Nothing is kept between calls, and the caller's state and lists stay
 * unchanged.
 */
#include "cli/AnsiColouring.h"

#include "cli/TextForTerminal.h"
#include "loadout/ColourRuns.h"
#include "loadout/LoadoutWriter.h"

#include <cstdint>
#include <optional>

namespace tambrix::cli {

namespace {

/// The 24-bit foreground escape of a colour held as 0xBBGGRR; black is the terminal's own
/// foreground, readable on dark and light backgrounds alike.
std::string ForegroundEscape(std::uint32_t colour) {
    if (colour == loadout::Black) {
        return "\x1b[39m";
    }
    // Red is the lowest byte, so 0x0080FF gives red 255, green 128, blue 0: "38;2;255;128;0".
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
    // Empty at first, so it differs from whatever colour comes first and the first character gets
    // its escape.
    std::optional<std::uint32_t> current;
    for (std::size_t i = 0; i < loadoutText.size(); ++i) {
        // A byte without an entry in the colour list falls back to green instead of reading past
        // its end.
        const auto colour = i < colours.size() ? colours[i] : loadout::Green;
        if (current != colour) {
            coloured += ForegroundEscape(colour);
            current = colour;
        }
        coloured += loadoutText[i];
    }
    // The reset comes before the ending, so a line end is not written in the last colour.
    coloured += "\x1b[0m";
    coloured += ending;
    return coloured;
}

core::Result<std::string> LoadoutForTerminal(const core::MapState& state,
                                             const core::PickLists& lists, std::string_view ending,
                                             std::uint64_t limit) {
    // Only what the loadout text reads is copied: the counts and the spawn tables.
    core::MapState shown;
    shown.WeaponSpawnCount = state.WeaponSpawnCount;
    shown.ItemSpawnCount = state.ItemSpawnCount;
    const auto printable = [](const std::vector<core::SpawnSlot>& table) {
        std::vector<core::SpawnSlot> copy = table;
        for (core::SpawnSlot& slot : copy) {
            slot.UniqueName = PrintableName(slot.UniqueName);
        }
        return copy;
    };
    shown.WeaponSpawns = printable(state.WeaponSpawns);
    shown.ItemSpawns = printable(state.ItemSpawns);
    core::PickLists shownLists = lists;
    for (auto* list : {&shownLists.WeaponChoices, &shownLists.ItemChoices}) {
        // Entries are rewritten in place, which keeps their number and order.
        for (std::string& entry : *list) {
            entry = PrintableName(entry);
        }
    }
    // This measures the printable copy, since that is the text built below; the colour escapes
    // come later and do not count towards the limit.
    if (auto length = loadout::LoadoutTextLength(shown, shownLists, limit); !length) {
        return length.error();
    }
    return ColourForTerminal(loadout::BuildLoadoutText(shown, shownLists), ending);
}

} // namespace tambrix::cli
