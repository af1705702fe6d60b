/*
 * Counts which pick-list entries the spawn points of each kind use, and turns the counts into
 * marker colours and legend lines. The constructor does this once per kind and stores both
 * results, so ColourOf only looks a choice up, and an edit of the state shows only once a new
 * EntryColours is built. PositionsOf goes the other way, from a legend line back to positions in
 * the table, by a search that relies on the ascending Choices the constructor leaves.
 */
#include "ui/overview/MarkerLegend.h"

#include <algorithm>
#include <map>

namespace tambrix::ui {

EntryColours::EntryColours(const core::MapState& state, const core::PickLists& lists) {
    for (const core::SpawnKind kind : {core::WeaponKind, core::ItemKind}) {
        const std::vector<std::string>& names =
            kind == core::WeaponKind ? lists.WeaponChoices : lists.ItemChoices;
        const std::vector<core::SpawnSlot>& table = state.Table(kind);
        const std::size_t count = state.SpawnCount(kind);
        // Choices the pick list holds, by position; any other choice apart.
        std::vector<std::int32_t> inList(names.size(), 0);
        std::map<std::int16_t, std::int32_t> beyond;
        for (std::size_t i = 0; i < count; ++i) {
            const std::int16_t choice = table[i].Choice;
            if (choice >= 0 && static_cast<std::size_t>(choice) < names.size()) {
                ++inList[static_cast<std::size_t>(choice)];
            } else {
                ++beyond[choice];
            }
        }
        std::vector<std::int16_t> used;
        for (std::size_t choice = 0; choice < names.size(); ++choice) {
            if (inList[choice] > 0) {
                // The narrowing loses nothing: a position has a count above 0 only if some 16-bit
                // Choice named it.
                used.push_back(static_cast<std::int16_t>(choice));
            }
        }
        const auto countOf = [&inList](std::int16_t choice) {
            return inList[static_cast<std::size_t>(choice)];
        };
        // Most used first, the earlier in the pick list first among equals.
        std::stable_sort(used.begin(), used.end(), [&countOf](std::int16_t a, std::int16_t b) {
            return countOf(a) > countOf(b);
        });
        std::vector<std::int16_t> coloured(
            used.begin(),
            used.begin() + static_cast<std::ptrdiff_t>(std::min(used.size(), Colours)));
        // Back in pick-list order, so that colours follow position and not rank: if only choice 5
        // with 9 uses and choice 2 with 4 are in use, `used` is 5, 2, yet 2 takes EntryPalette[0]
        // and 5 takes EntryPalette[1], and swapping the counts changes neither.
        std::sort(coloured.begin(), coloured.end());
        std::vector<QRgb>& colours = m_colours[static_cast<std::size_t>(kind)];
        // Unused and lesser entries stay grey; the size, one per name, is the bound ColourOf
        // checks.
        colours.assign(names.size(), OtherEntryColour);
        for (std::size_t i = 0; i < coloured.size(); ++i) {
            colours[static_cast<std::size_t>(coloured[i])] = EntryPalette[i];
        }

        std::vector<LegendEntry>& entries = m_entries[static_cast<std::size_t>(kind)];
        LegendEntry other{kind, "other", true, 0, OtherEntryColour, {}};
        for (std::size_t i = 0; i < used.size(); ++i) {
            const std::int16_t choice = used[i];
            if (i < Colours) {
                entries.push_back({kind,
                                   names[static_cast<std::size_t>(choice)],
                                   false,
                                   countOf(choice),
                                   colours[static_cast<std::size_t>(choice)],
                                   {choice}});
            } else {
                other.Count += countOf(choice);
                other.Choices.push_back(choice);
            }
        }
        for (const auto& [choice, times] : beyond) {
            other.Count += times;
            other.Choices.push_back(choice);
        }
        if (other.Count > 0) {
            // The lesser entries came in by count and the choices beyond the list after them,
            // negative ones included, so the order must be restored for the binary search in
            // PositionsOf.
            std::sort(other.Choices.begin(), other.Choices.end());
            entries.push_back(std::move(other));
        }
    }
}

// In a default-built object the colours are empty, so every choice gets the grey.
QRgb EntryColours::ColourOf(core::SpawnKind kind, std::int16_t choice) const {
    const std::vector<QRgb>& colours = m_colours[static_cast<std::size_t>(kind)];
    return choice >= 0 && static_cast<std::size_t>(choice) < colours.size()
               ? colours[static_cast<std::size_t>(choice)]
               : OtherEntryColour;
}

std::vector<std::uint32_t> PositionsOf(const core::MapState& state, const LegendEntry& entry) {
    std::vector<std::uint32_t> positions;
    const std::vector<core::SpawnSlot>& table = state.Table(entry.Kind);
    const std::size_t count = state.SpawnCount(entry.Kind);
    for (std::size_t i = 0; i < count; ++i) {
        if (std::binary_search(entry.Choices.begin(), entry.Choices.end(), table[i].Choice)) {
            positions.push_back(static_cast<std::uint32_t>(i));
        }
    }
    return positions;
}

} // namespace tambrix::ui
