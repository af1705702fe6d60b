#pragma once

#include "core/MapState.h"
#include "core/SettingsStore.h"

#include <cstdint>
#include <string>

namespace tambrix::loadout {

/// Selects the pick list in ChoiceText.
enum SpawnKind : std::int32_t { ItemKind = 0, WeaponKind = 1 };

/// The entity name written for `choice`: empty for 0 (and for a position outside the list),
/// otherwise the entry at that position of the weapon or item pick list.
std::string ChoiceText(std::int16_t choice, SpawnKind kind, const core::PickLists& lists);

/// The whole "MapLoadouts" text of the spawn tables: CR LF line breaks, indentation in units of
/// four spaces, no line break after the final "}". Bytes in the maps' code page. Changes nothing.
std::string BuildLoadoutText(const core::MapState& state, const core::PickLists& lists);

} // namespace tambrix::loadout
