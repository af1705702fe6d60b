#pragma once

#include "core/MapDocument.h"
#include "core/MapState.h"
#include "core/SettingsStore.h"
#include "loadout/LoadoutReader.h"
#include "loadout/LoadoutWriter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix::loadout {

/// What an import could not apply, or applied otherwise than the file reads. In report order.
enum class FindingKind : std::uint8_t {
    Renamed,       ///< a reload's spawn point found again under a new name by its id or its place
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

/// Findings of one kind kept with their lines; beyond these a report only counts them, so that
/// a loadout of millions of blocks that do not fit takes no more memory than one that fits.
inline constexpr std::size_t MaxFindingsKept = 1000;

/// Number of kinds of finding.
inline constexpr std::size_t FindingKindCount = 7;

struct ImportReport {
    std::int32_t SpawnPointsSet = 0; ///< spawn points that took a delay or a choice from the file
    std::int32_t ValuesRefused = 0;  ///< delays and entities of applied blocks that were not taken
    /// The first MaxFindingsKept findings of each kind by line: by kind in the order above, then
    /// by line.
    std::vector<ImportFinding> Findings;
    /// Findings of each kind (by its number) counted but not kept.
    std::array<std::uint64_t, FindingKindCount> Unlisted{};
    /// What the import changed, one edit for each kind of which it changed a value (weapons
    /// first); empty when every spawn point already had the values the file gives it.
    std::vector<core::SpawnEdit> Changes;

    /// All findings, kept and counted.
    std::uint64_t FindingTotal() const;
};

/// How findings speak of what becomes of the values: applied, or refused whole (nothing is
/// written, so nothing "keeps its values").
enum class ImportWording : std::uint8_t { Applied, NothingWritten };

/// Applies a read loadout to the open map. The n-th block of a name in a section goes to the
/// n-th spawn point of that name and kind in map order; spawn points beyond the blocks of their
/// name take its last block, and blocks beyond the spawn points are reported. A delay is taken
/// when it is a whole number ("5", "5.0", "5.00") between `minDelay` and `maxDelay` (in either
/// order); an entity is the pick-list entry equal to it byte for byte, else the first equal
/// without regard to ASCII letter case, and an empty value is choice 0. Whatever is not taken
/// leaves the spawn point's value as it was and is reported, as are the parts that reading
/// passed over. A name given by several blocks is reported when the map has it. A block whose
/// name the map lacks says "did you mean" with the name of a spawn point the file does not give,
/// when exactly one such name differs from it only in ASCII letter case, or is it followed by "_"
/// and one or more characters, or it is that name so followed; nothing is applied to that spawn
/// point for it. The values are
/// set through MapState::Change. Looks names up by hash, so the work grows with the size of file
/// and map.
ImportReport ApplyLoadout(core::MapState& state, const LoadoutFile& file,
                          const core::PickLists& lists, std::int16_t minDelay,
                          std::int16_t maxDelay, ImportWording wording = ImportWording::Applied);

/// Reads the loadout text `bytes` and applies it as ApplyLoadout, block by block as it reads:
/// memory grows with the map, not with the file. Fails, applying nothing, as ReadLoadoutText.
core::Result<ImportReport> ImportLoadoutText(core::MapState& state, std::string_view bytes,
                                             const core::PickLists& lists, std::int16_t minDelay,
                                             std::int16_t maxDelay,
                                             ImportWording wording = ImportWording::Applied);
/// The same for the open map of `document`, its values set through MapDocument::Change.
core::Result<ImportReport> ImportLoadoutText(core::MapDocument& document, std::string_view bytes,
                                             const core::PickLists& lists, std::int16_t minDelay,
                                             std::int16_t maxDelay,
                                             ImportWording wording = ImportWording::Applied);

/// Finds an entity in a pick list as an import does: the first entry equal to it byte for byte,
/// else the first equal without regard to ASCII letter case. Positions beyond 32,767 are never
/// found. Nothing when no entry fits.
std::optional<std::int16_t> FindPickListEntry(const std::vector<std::string>& choices,
                                              std::string_view entity);

/// A finding as one line: "line N: " and its text, or the text alone without a line.
std::string FindingLine(const ImportFinding& finding);

/// The heading under which a window groups findings of a kind, ending in ":".
std::string FindingHeading(FindingKind kind);

/// The findings for a message: each group of a kind under its heading, the findings indented by
/// two spaces, at most `maxLines` lines in all (headings included). When findings are left out
/// (here, or as only counted in the report), the last line says how many: "... and N more".
/// `heading` names the groups (FindingHeading unless a report of its own words them).
std::vector<std::string> GroupedFindingLines(const ImportReport& report, std::size_t maxLines,
                                             std::string (*heading)(FindingKind) = FindingHeading);

/// The check of a map's own names: one line for each kind whose spawn points include some with an
/// empty uniquename, and one for each uniquename shared by several spawn points of one kind, in
/// map order. Such spawn points give loadout blocks the game cannot tell apart. Empty when all
/// is well.
std::vector<std::string> CheckSpawnNames(const core::MapState& state);

} // namespace tambrix::loadout
