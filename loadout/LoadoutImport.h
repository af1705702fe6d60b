#pragma once

#include "core/MapState.h"
#include "core/SettingsStore.h"
#include "loadout/LoadoutReader.h"
#include "loadout/LoadoutWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tambrix::loadout {

/// What an import could not apply, or applied otherwise than the file reads. In report order.
enum class FindingKind : std::uint8_t {
    NotInMap,      ///< a block whose name no spawn point of its kind carries, or one block too many
    NewInMap,      ///< spawn points whose name the file lacks; they keep their values
    RepeatedName,  ///< a name given by more than one block of a section
    UnknownEntity, ///< an entity not in the pick list, or "entities" without a value
    BadDelay,      ///< a delay that is not a whole number or lies outside the settings' range
    Ignored,       ///< a part of the file that reading passed over
};

/// One finding of an import. `Text` names the spawn point and says what happened; names are
/// bytes of the map's code page.
struct ImportFinding {
    FindingKind Kind = FindingKind::Ignored;
    std::int32_t Line = 0; ///< line of the loadout file; 0 for spawn points the file lacks
    std::string Text;

    bool operator==(const ImportFinding&) const = default;
};

struct ImportReport {
    std::int32_t SpawnPointsSet = 0; ///< spawn points that took a delay or a choice from the file
    std::vector<ImportFinding> Findings; ///< by kind in the order above, then by line
    /// What the import changed, one edit for each kind of which it changed a value (weapons
    /// first); empty when every spawn point already had the values the file gives it.
    std::vector<core::SpawnEdit> Changes;
};

/// Applies a read loadout to the open map. The n-th block of a name in a section goes to the
/// n-th spawn point of that name and kind in map order; spawn points beyond the blocks of their
/// name take its last block, and blocks beyond the spawn points are reported. A delay is taken
/// when it is a whole number ("5", "5.0", "5.00") between `minDelay` and `maxDelay` (in either
/// order); an entity is the pick-list entry equal to it byte for byte, else the first equal
/// without regard to ASCII letter case, and an empty value is choice 0. Whatever is not taken
/// leaves the spawn point's value as it was and is reported, as are the parts that reading
/// passed over. The values are set through MapState::Change. Looks names up by hash, so the work
/// grows with the size of file and map.
ImportReport ApplyLoadout(core::MapState& state, const LoadoutFile& file,
                          const core::PickLists& lists, std::int16_t minDelay,
                          std::int16_t maxDelay);

/// A finding as one line: "line N: " and its text, or the text alone without a line.
std::string FindingLine(const ImportFinding& finding);

/// The heading under which a window groups findings of a kind, ending in ":".
std::string FindingHeading(FindingKind kind);

/// The findings for a message: each group of a kind under its heading, the findings indented by
/// two spaces, at most `maxLines` lines in all (headings included). When findings are left out,
/// the last line says how many: "... and N more".
std::vector<std::string> GroupedFindingLines(const ImportReport& report, std::size_t maxLines);

/// The check of a map's own names: one line for each kind whose spawn points include some with an
/// empty uniquename, and one for each uniquename shared by several spawn points of one kind, in
/// map order. Such spawn points give loadout blocks the game cannot tell apart. Empty when all
/// is well.
std::vector<std::string> CheckSpawnNames(const core::MapState& state);

} // namespace tambrix::loadout
