#pragma once

#include "core/MapState.h"
#include "loadout/LoadoutImport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tambrix::loadout {

/// How the spawn points of one kind in a new reading of a map pair with those of the reading
/// before it: the n-th spawn point of a name takes the delay and choice of the n-th spawn point
/// of that name before, as Import Loadout pairs blocks with spawn points.
struct KindPairing {
    std::vector<std::uint32_t>
        Positions; ///< spawn points of the new reading with a partner, ascending
    std::vector<core::SpawnUpdate>
        Values;                      ///< the partner's delay and choice, for each of Positions
    std::vector<std::int32_t> NewOf; ///< for each spawn point before, its partner's position or -1
};

/// The pairing of two readings of a map, and what the user is told of it: the spawn points the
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

/// Pairs the spawn points of `later` with those of `earlier`, kind by kind and name by name.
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
