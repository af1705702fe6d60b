#pragma once

#include "core/MapState.h"
#include "core/SettingsStore.h"
#include "ui/overview/MarkerColours.h"

#include <QRgb>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tambrix::ui {

/// One line of the legend of one kind: a pick-list entry in use, or the entries beyond the most
/// used ones together ("other").
struct LegendEntry {
    core::SpawnKind Kind = core::WeaponKind;
    /// The entry's text as the settings file holds it (bytes of its code page); "other" for the
    /// rest together.
    std::string Text;
    bool Other = false;
    std::int32_t Count = 0; ///< the spawn points of the kind that spawn it
    QRgb Colour = OtherEntryColour;
    /// The choices of the pick list it stands for, ascending: one entry's, or for "other" those of
    /// every other entry in use, also choices the pick list does not hold.
    std::vector<std::int16_t> Choices;

    bool operator==(const LegendEntry&) const = default;
};

/// The colours of the pick-list entries of both kinds of the open map, and the legend that tells
/// them. Of each kind the Colours most used entries (the earlier in the pick list first where
/// counts are equal) take a colour of EntryPalette each, given out in the order of the pick list,
/// so that an edit that leaves those entries the most used keeps every colour; every other entry,
/// and a choice beyond the pick list, is grey and counted as "other".
class EntryColours {
public:
    static constexpr std::size_t Colours = EntryPalette.size();

    /// No spawn point of either kind: an empty legend.
    EntryColours() = default;
    /// Counts the choices of the spawn points of both kinds of `state`, named by `lists`.
    EntryColours(const core::MapState& state, const core::PickLists& lists);

    /// The colour of the marker of a spawn point of `kind` with `choice`.
    QRgb ColourOf(core::SpawnKind kind, std::int16_t choice) const;
    /// The legend of `kind`: the entries in use, most used first (the earlier in the pick list
    /// first where counts are equal), then "other" when there is one.
    const std::vector<LegendEntry>& Entries(core::SpawnKind kind) const {
        return m_entries[static_cast<std::size_t>(kind)];
    }

private:
    std::array<std::vector<QRgb>, 2> m_colours; ///< by kind, then by choice from 0
    std::array<std::vector<LegendEntry>, 2> m_entries;
};

/// The table positions of the spawn points of `entry`'s kind in `state` whose choice is one of
/// `entry`'s, ascending.
std::vector<std::uint32_t> PositionsOf(const core::MapState& state, const LegendEntry& entry);

} // namespace tambrix::ui
