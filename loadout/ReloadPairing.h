#pragma once

#include "core/MapState.h"
#include "loadout/LoadoutImport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tambrix::loadout {

/// How the spawn points of one kind in a new reading of a map pair with those of the reading
/// before it, each taking the delay and choice of its partner (see PairReadings).
struct KindPairing {
    std::vector<std::uint32_t>
        Positions; ///< spawn points of the new reading with a partner, ascending
    std::vector<core::SpawnUpdate>
        Values;                      ///< the partner's delay and choice, for each of Positions
    std::vector<std::int32_t> NewOf; ///< for each spawn point before, its partner's position or -1
};

/// The pairing of two readings of a map, and what the user is told of it: the spawn points found
/// again under a new name (FindingKind::Renamed, one each, in the new reading's order), those the
/// map no longer has (FindingKind::NotInMap) and those new since (FindingKind::NewInMap), each
/// name once per kind, in map order; SpawnPointsSet counts the spawn points that have a partner.
struct ReloadPairing {
    KindPairing Weapons;
    KindPairing Items;
    ImportReport Report;

    const KindPairing& Of(core::SpawnKind kind) const {
        return kind == core::WeaponKind ? Weapons : Items;
    }
};

/// Pairs the spawn points of `later` with those of `earlier`, kind by kind, in three passes, each
/// over the spawn points the passes before left without a partner on both sides:
///  1. by uniquename: the n-th spawn point of a name with the n-th of that name before, as Import
///     Loadout pairs blocks with spawn points;
///  2. by editor id (SpawnSlot::EditorId), where the id is held by one spawn point left on each
///     side: a spawn point renamed in the editor keeps its entity's id;
///  3. by place (the "origin" read from the entity blocks), where one spawn point left on each
///     side stands there, every coordinate within 0.5 units: a compiled map whose compiler wrote
///     no id still keeps its spawn points where they were.
/// Spawn points without a partner in `earlier` keep what the reading gave them (the least delay,
/// no choice). Changes neither state.
ReloadPairing PairReadings(const core::MapState& earlier, const core::MapState& later);

/// Gives the spawn points of `later` their partners' values, through MapState::Change.
void ApplyPairing(core::MapState& later, const ReloadPairing& pairing);

/// The partners of the spawn points at `earlierPositions`, ascending; those without one are
/// left out.
std::vector<std::uint32_t> PairedPositions(const KindPairing& pairing,
                                           const std::vector<std::uint32_t>& earlierPositions);

/// The headings of a reload's findings for GroupedFindingLines, ending in ":".
std::string ReloadHeading(FindingKind kind);

} // namespace tambrix::loadout
