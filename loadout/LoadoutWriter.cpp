/*
 * Writes the weapon and item spawn tables of a map as one loadout text, and can tell the length of
 * that text beforehand. The text is made of fixed pieces with three values set between them for
 * each spawn point: its name, its delay and its pick-list entry. SectionLength and AppendSection
 * walk the same rows under the same conditions, one adding up sizes and the other appending, so a
 * change to the layout has to be made in both. BuildLoadoutText asks LoadoutTextLength first and
 * writes only when the length is within the limit.
 */
#include "loadout/LoadoutWriter.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace tambrix::loadout {
namespace {

// The fixed parts of the text, line breaks included. Every line ends in CR LF except the final
// "}", and indentation is in units of four spaces.
constexpr std::string_view Header = "//Created using Tambrix Beta\r\n"
                                    "MapLoadouts\r\n"
                                    "{\r\n";
constexpr std::string_view WeaponOpening = "    WeaponLoadouts\r\n"
                                           "    {\r\n"
                                           "        \"Normal\"\r\n"
                                           "        {\r\n";
constexpr std::string_view ItemOpening = "    ItemLoadouts\r\n"
                                         "    {\r\n"
                                         "        \"Normal\"\r\n"
                                         "        {\r\n";
constexpr std::string_view SectionClosing = "        }\r\n"
                                            "    }\r\n";
constexpr std::string_view Ending = "}";

// One spawn block is these four pieces around the name, the delay and the choice text.
constexpr std::string_view BeforeName = "            ";
constexpr std::string_view BeforeDelay = "\r\n"
                                         "            {\r\n"
                                         "                delay  \"";
// The delay is written as a whole number and its fraction is fixed text, so a delay of 30 comes
// out as "30.0".
constexpr std::string_view BeforeChoice = ".0\"\r\n"
                                          "                entities\r\n"
                                          "                {\r\n"
                                          "                    \"";
constexpr std::string_view AfterChoice = "\"\r\n"
                                         "                }\r\n"
                                         "            }\r\n";

// Summed from the pieces themselves, so rewording one of them keeps the computed length right; a
// new piece has to be added both here and in AppendSection.
constexpr std::size_t BlockFixedLength =
    BeforeName.size() + BeforeDelay.size() + BeforeChoice.size() + AfterChoice.size();

/// The pick-list entry for `choice`, without copying it; empty for 0 and outside the list.
std::string_view ChoiceView(std::int16_t choice, SpawnKind kind, const core::PickLists& lists) {
    const auto& list = kind == WeaponKind ? lists.WeaponChoices : lists.ItemChoices;
    // Position 0 counts as no choice even when the list has an entry there. With a list of 5
    // entries, choices 1 to 4 give their text, while 0, 5 and negative numbers give an empty view.
    if (choice <= 0 || static_cast<std::size_t>(choice) >= list.size()) {
        return {};
    }
    return list[static_cast<std::size_t>(choice)];
}

std::size_t DecimalLength(std::int16_t value) {
    // Widened to 32 bits because 32768, the magnitude of the lowest value, does not fit in 16. The
    // length starts at 1, or at 2 with a minus sign, and grows by one per division: 120 goes to 12
    // and then 1, giving 3, and -32768 takes four divisions, giving 6.
    std::int32_t rest = value;
    std::size_t length = rest < 0 ? 2 : 1;
    rest = rest < 0 ? -rest : rest;
    while (rest >= 10) {
        rest /= 10;
        ++length;
    }
    return length;
}

std::size_t SectionLength(const core::MapState& state, SpawnKind kind,
                          const core::PickLists& lists) {
    if ((kind == WeaponKind ? state.WeaponSpawnCount : state.ItemSpawnCount) <= 0) {
        return 0;
    }
    std::size_t length =
        (kind == WeaponKind ? WeaponOpening : ItemOpening).size() + SectionClosing.size();
    const std::vector<core::SpawnSlot>& spawns = state.Table(kind);
    const std::size_t written = state.SpawnCount(kind);
    for (std::size_t i = 0; i < written; ++i) {
        const core::SpawnSlot& slot = spawns[i];
        length += BlockFixedLength + slot.UniqueName.size() + DecimalLength(slot.Delay) +
                  ChoiceView(slot.Choice, kind, lists).size();
    }
    return length;
}

void AppendSection(std::string& text, const core::MapState& state, SpawnKind kind,
                   const core::PickLists& lists) {
    // A kind without spawn points gets no section at all, not an empty one; SectionLength returns
    // 0 under the same test.
    if ((kind == WeaponKind ? state.WeaponSpawnCount : state.ItemSpawnCount) <= 0) {
        return;
    }
    text.append(kind == WeaponKind ? WeaponOpening : ItemOpening);
    const std::vector<core::SpawnSlot>& spawns = state.Table(kind);
    const std::size_t written = state.SpawnCount(kind);
    for (std::size_t i = 0; i < written; ++i) {
        const core::SpawnSlot& slot = spawns[i];
        // A value in the 16-bit range that DecimalLength takes needs at most six characters
        // ("-32768"). std::to_chars writes no terminating null, hence the append up to
        // converted.ptr.
        char delay[8];
        const auto converted = std::to_chars(delay, delay + sizeof delay, slot.Delay);
        text.append(BeforeName);
        text.append(slot.UniqueName);
        text.append(BeforeDelay);
        text.append(delay, converted.ptr);
        text.append(BeforeChoice);
        text.append(ChoiceView(slot.Choice, kind, lists));
        text.append(AfterChoice);
    }
    text.append(SectionClosing);
}

/// A size in words: "1.5 GiB", "3.2 MiB", "700 bytes".
std::string SizeText(std::uint64_t bytes) {
    constexpr std::uint64_t unit = 1024;
    char text[32];
    const auto value = static_cast<double>(bytes);
    // The unit is chosen before rounding, largest first: 1536 bytes give "1.5 KiB", and 1048575
    // bytes, one short of a MiB, still give "1024.0 KiB".
    if (bytes >= unit * unit * unit) {
        std::snprintf(text, sizeof text, "%.1f GiB", value / (unit * unit * unit));
    } else if (bytes >= unit * unit) {
        std::snprintf(text, sizeof text, "%.1f MiB", value / (unit * unit));
    } else if (bytes >= unit) {
        std::snprintf(text, sizeof text, "%.1f KiB", value / unit);
    } else {
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    }
    return text;
}

} // namespace

std::string ChoiceText(std::int16_t choice, SpawnKind kind, const core::PickLists& lists) {
    return std::string(ChoiceView(choice, kind, lists));
}

core::Result<std::size_t> LoadoutTextLength(const core::MapState& state,
                                            const core::PickLists& lists, std::uint64_t limit) {
    const std::size_t length = Header.size() + Ending.size() +
                               SectionLength(state, WeaponKind, lists) +
                               SectionLength(state, ItemKind, lists);
    // A text of exactly `limit` bytes is accepted.
    if (length > limit) {
        return core::Error{"The loadout text would be " + SizeText(length) +
                           " long, more than the " + SizeText(limit) +
                           " a loadout can hold: the map's entity text or the pick lists of the "
                           "settings are damaged."};
    }
    return length;
}

std::string BuildLoadoutText(const core::MapState& state, const core::PickLists& lists) {
    const core::Result<std::size_t> length = LoadoutTextLength(state, lists);
    if (!length) {
        return {};
    }
    std::string text;
    // Reserving the computed length up front spares the appends below from moving the text as it
    // grows, which holds as long as both passes agree.
    text.reserve(length.value());
    text.append(Header);
    AppendSection(text, state, WeaponKind, lists);
    AppendSection(text, state, ItemKind, lists);
    text.append(Ending);
    return text;
}

} // namespace tambrix::loadout
