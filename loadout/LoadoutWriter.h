#pragma once

#include "core/MapState.h"
#include "core/Result.h"
#include "core/SettingsStore.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tambrix::loadout {

/// Selects the pick list in ChoiceText.
using core::ItemKind;
using core::SpawnKind;
using core::WeaponKind;

/// The entity name written for `choice`: empty for 0 (and for a position outside the list),
/// otherwise the entry at that position of the weapon or item pick list.
std::string ChoiceText(std::int16_t choice, SpawnKind kind, const core::PickLists& lists);

/// Longest loadout text: positions in it are 32-bit signed, and the output window holds no more.
inline constexpr std::uint64_t MaxLoadoutLength = 0x7FFFFFFF;

/// The length of BuildLoadoutText's text, worked out without writing it; an error, saying that
/// the map's entity text or the pick lists are damaged, when it would pass `limit`. Callers ask
/// this before they build the text.
core::Result<std::size_t> LoadoutTextLength(const core::MapState& state,
                                            const core::PickLists& lists,
                                            std::uint64_t limit = MaxLoadoutLength);

/// The whole "MapLoadouts" text of the spawn tables: CR LF line breaks, indentation in units of
/// four spaces, no line break after the final "}". Bytes in the maps' code page. Changes nothing.
/// Empty when the text would pass MaxLoadoutLength (see LoadoutTextLength).
std::string BuildLoadoutText(const core::MapState& state, const core::PickLists& lists);

} // namespace tambrix::loadout
