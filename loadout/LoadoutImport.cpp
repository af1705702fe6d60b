#include "loadout/LoadoutImport.h"

#include "core/Text.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tambrix::loadout {

namespace {

using core::Quoted;

const char* KindWord(SpawnKind kind) {
    return kind == WeaponKind ? "weapon" : "item";
}

/// The spawn points of a table: the entries below its count.
std::size_t SpawnCount(const std::vector<core::SpawnSlot>& spawns, std::int32_t count) {
    return std::min(static_cast<std::size_t>(std::max(count, 0)), spawns.size());
}

/// A delay as the file gives it: an optional sign, decimal digits, optionally a point and zeros,
/// with blanks around. Nothing when it is not a whole number; a number too large for any delay
/// is held as +-1,000,000.
std::optional<std::int32_t> WholeDelay(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    std::string_view digits = text.substr(0, point);
    if (point != std::string_view::npos) {
        const std::string_view zeros = text.substr(point + 1);
        if (zeros.empty() || zeros.find_first_not_of('0') != std::string_view::npos) {
            return std::nullopt;
        }
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    std::int32_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = std::min(value * 10 + (c - '0'), 1'000'000);
    }
    return negative ? -value : value;
}

/// The pick list of one kind, looked up by exact entry and by entry in lower case; each gives
/// the first position that has it.
class PickIndex {
public:
    explicit PickIndex(const std::vector<std::string>& choices) {
        const std::size_t usable = std::min<std::size_t>(choices.size(), INT16_MAX + 1);
        m_exact.reserve(usable);
        m_lowered.reserve(usable);
        for (std::size_t i = 0; i < usable; ++i) {
            const auto position = static_cast<std::int16_t>(i);
            m_exact.emplace(choices[i], position);
            m_lowered.emplace(core::Lowered(choices[i]), position);
        }
    }

    std::optional<std::int16_t> Find(std::string_view entity) const {
        if (const auto found = m_exact.find(entity); found != m_exact.end()) {
            return found->second;
        }
        if (const auto found = m_lowered.find(core::Lowered(entity)); found != m_lowered.end()) {
            return found->second;
        }
        return std::nullopt;
    }

private:
    /// Looks texts up without copying them.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>()(text);
        }
    };
    std::unordered_map<std::string, std::int16_t, TextHash, std::equal_to<>> m_exact;
    std::unordered_map<std::string, std::int16_t, TextHash, std::equal_to<>> m_lowered;
};

/// What one block gives, worked out once for all the spawn points it goes to.
struct BlockValues {
    std::optional<std::int16_t> delay;
    std::optional<std::int16_t> choice;
};

/// The spawn points and blocks of one name: first and last of each chain, and how many.
struct NameEntry {
    std::size_t firstSpawn = SIZE_MAX;
    std::size_t lastSpawn = SIZE_MAX;
    std::size_t spawns = 0;
    std::size_t firstBlock = SIZE_MAX;
    std::size_t lastBlock = SIZE_MAX;
    std::size_t blocks = 0;
};

constexpr std::size_t None = SIZE_MAX;

/// Appends `index` to the chain that runs from `first` to `last` through `next`.
void Link(std::size_t& first, std::size_t& last, std::vector<std::size_t>& next,
          std::size_t index) {
    if (first == None) {
        first = index;
    } else {
        next[last] = index;
    }
    last = index;
}

class KindImport {
public:
    KindImport(SpawnKind kind, const std::vector<core::SpawnSlot>& spawns, std::int32_t count,
               const std::vector<LoadoutBlock>& blocks, const std::vector<std::string>& choices,
               std::int16_t minDelay, std::int16_t maxDelay, ImportReport& report)
        : m_kind(kind), m_spawns(spawns), m_count(SpawnCount(spawns, count)), m_blocks(blocks),
          m_picks(choices), m_lowest(std::min(minDelay, maxDelay)),
          m_highest(std::max(minDelay, maxDelay)), m_report(report) {}

    void Run() {
        // Every name once, with the spawn points and the blocks that carry it chained in order.
        std::unordered_map<std::string_view, NameEntry> names;
        names.reserve(m_count + m_blocks.size());
        std::vector<std::size_t> nextSpawn(m_count, None);
        std::vector<NameEntry*> entryOfSpawn(m_count);
        for (std::size_t i = 0; i < m_count; ++i) {
            NameEntry& entry = names[m_spawns[i].UniqueName];
            Link(entry.firstSpawn, entry.lastSpawn, nextSpawn, i);
            ++entry.spawns;
            entryOfSpawn[i] = &entry;
        }
        std::vector<std::size_t> nextBlock(m_blocks.size(), None);
        std::vector<std::optional<BlockValues>> values(m_blocks.size());
        for (std::size_t b = 0; b < m_blocks.size(); ++b) {
            const LoadoutBlock& block = m_blocks[b];
            NameEntry& entry = names[block.Name];
            Link(entry.firstBlock, entry.lastBlock, nextBlock, b);
            const std::size_t nth = entry.blocks++;
            if (nth == 1) {
                Report(FindingKind::RepeatedName, block.Line,
                       std::string(KindWord(m_kind)) + " spawn point " + Quoted(block.Name) +
                           " is given more than once (first on line " +
                           std::to_string(m_blocks[entry.firstBlock].Line) +
                           "); its blocks go to the spawn points of that name in map order");
            }
            if (entry.spawns == 0) {
                Report(FindingKind::NotInMap, block.Line,
                       std::string(KindWord(m_kind)) + " spawn point " + Quoted(block.Name) +
                           " is not in the map");
            } else if (nth >= entry.spawns) {
                Report(FindingKind::NotInMap, block.Line,
                       "block " + std::to_string(nth + 1) + " of " + std::string(KindWord(m_kind)) +
                           " spawn point " + Quoted(block.Name) + " is not applied: the map has " +
                           std::to_string(entry.spawns) + " of that name");
            } else {
                values[b] = Evaluate(block);
            }
        }
        // Each name at its first spawn point, in map order: its spawn points take its blocks in
        // turn, and the last block once they run out.
        for (std::size_t i = 0; i < m_count; ++i) {
            const NameEntry& entry = *entryOfSpawn[i];
            if (entry.firstSpawn != i) {
                continue;
            }
            if (entry.blocks == 0) {
                ReportNew(m_spawns[i].UniqueName, entry.spawns);
                continue;
            }
            std::size_t b = entry.firstBlock;
            for (std::size_t spawn = i; spawn != None; spawn = nextSpawn[spawn]) {
                Apply(spawn, *values[b]);
                if (nextBlock[b] != None) {
                    b = nextBlock[b];
                }
            }
        }
    }

private:
    BlockValues Evaluate(const LoadoutBlock& block) {
        BlockValues result;
        if (block.Delay) {
            const auto delay = WholeDelay(*block.Delay);
            if (!delay) {
                Report(FindingKind::BadDelay, block.DelayLine,
                       "delay " + Quoted(*block.Delay) + " of " + Quoted(block.Name) +
                           " is not a whole number; its delay stays as it was");
            } else if (*delay < m_lowest || *delay > m_highest) {
                Report(FindingKind::BadDelay, block.DelayLine,
                       "delay " + Quoted(*block.Delay) + " of " + Quoted(block.Name) +
                           " is outside the range " + std::to_string(m_lowest) + " to " +
                           std::to_string(m_highest) +
                           " of the settings; its delay stays as it was");
            } else {
                result.delay = static_cast<std::int16_t>(*delay);
            }
        }
        if (block.HasEntities && !block.Entity) {
            Report(FindingKind::UnknownEntity, block.EntityLine,
                   "the entities of " + Quoted(block.Name) +
                       " hold no value; its choice stays as it was");
        } else if (block.Entity) {
            if (block.Entity->empty()) {
                result.choice = std::int16_t{0};
            } else if (const auto choice = m_picks.Find(*block.Entity)) {
                result.choice = *choice;
            } else {
                Report(FindingKind::UnknownEntity, block.EntityLine,
                       "entity " + Quoted(*block.Entity) + " of " + Quoted(block.Name) +
                           " is not in the " + KindWord(m_kind) +
                           " pick list; its choice stays as it was");
            }
        }
        return result;
    }

    void ReportNew(const std::string& name, std::size_t count) {
        Report(FindingKind::NewInMap, 0,
               count == 1 ? std::string(KindWord(m_kind)) + " spawn point " + Quoted(name) +
                                " is new since this loadout: not in the file, it keeps its values"
                          : std::to_string(count) + " " + KindWord(m_kind) + " spawn points " +
                                Quoted(name) +
                                " are new since this loadout: not in the file, they keep their "
                                "values");
    }

public:
    /// The spawn points that take values from the file, and what each takes.
    std::vector<std::uint32_t> Positions;
    std::vector<core::SpawnUpdate> Updates;

private:
    void Apply(std::size_t spawn, const BlockValues& values) {
        if (values.delay || values.choice) {
            Positions.push_back(static_cast<std::uint32_t>(spawn));
            Updates.emplace_back(values.delay, values.choice);
            ++m_report.SpawnPointsSet;
        }
    }

    void Report(FindingKind kind, std::int32_t line, std::string text) {
        m_report.Findings.push_back({kind, line, std::move(text)});
    }

    SpawnKind m_kind;
    const std::vector<core::SpawnSlot>& m_spawns;
    std::size_t m_count;
    const std::vector<LoadoutBlock>& m_blocks;
    PickIndex m_picks;
    std::int16_t m_lowest;
    std::int16_t m_highest;
    ImportReport& m_report;
};

} // namespace

ImportReport ApplyLoadout(core::MapState& state, const LoadoutFile& file,
                          const core::PickLists& lists, std::int16_t minDelay,
                          std::int16_t maxDelay) {
    ImportReport report;
    KindImport weapons(WeaponKind, state.WeaponSpawns, state.WeaponSpawnCount, file.WeaponBlocks,
                       lists.WeaponChoices, minDelay, maxDelay, report);
    weapons.Run();
    KindImport items(ItemKind, state.ItemSpawns, state.ItemSpawnCount, file.ItemBlocks,
                     lists.ItemChoices, minDelay, maxDelay, report);
    items.Run();
    // Every value is worked out before the first is set, so that both kinds are judged on the map
    // as it was.
    for (auto [kind, import] : {std::pair{WeaponKind, &weapons}, std::pair{ItemKind, &items}}) {
        core::SpawnEdit edit = state.Change(kind, import->Positions, import->Updates);
        if (!edit.empty()) {
            report.Changes.push_back(std::move(edit));
        }
    }
    for (const LoadoutIgnored& ignored : file.Ignored) {
        report.Findings.push_back({FindingKind::Ignored, ignored.Line, "ignored " + ignored.What});
    }
    std::stable_sort(report.Findings.begin(), report.Findings.end(),
                     [](const ImportFinding& a, const ImportFinding& b) {
                         return a.Kind != b.Kind ? a.Kind < b.Kind : a.Line < b.Line;
                     });
    return report;
}

std::string FindingLine(const ImportFinding& finding) {
    if (finding.Line <= 0) {
        return finding.Text;
    }
    return "line " + std::to_string(finding.Line) + ": " + finding.Text;
}

std::string FindingHeading(FindingKind kind) {
    switch (kind) {
    case FindingKind::NotInMap:
        return "Not in the map:";
    case FindingKind::NewInMap:
        return "New since this loadout (kept as they were):";
    case FindingKind::RepeatedName:
        return "Names given more than once:";
    case FindingKind::UnknownEntity:
        return "Entities not applied:";
    case FindingKind::BadDelay:
        return "Delays not applied:";
    case FindingKind::Ignored:
        return "Ignored:";
    }
    return "Other:";
}

std::vector<std::string> GroupedFindingLines(const ImportReport& report, std::size_t maxLines) {
    const auto& findings = report.Findings;
    const auto startsGroup = [&findings](std::size_t i) {
        return i == 0 || findings[i].Kind != findings[i - 1].Kind;
    };
    std::size_t all = 0; // lines of the whole list, headings included
    for (std::size_t i = 0; i < findings.size(); ++i) {
        all += startsGroup(i) ? 2u : 1u;
    }
    // Everything when it fits, otherwise as much as leaves one line for the count.
    const std::size_t room = all <= maxLines ? all : (maxLines > 0 ? maxLines - 1 : 0);
    std::vector<std::string> lines;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const bool heading = startsGroup(i);
        if (lines.size() + (heading ? 2u : 1u) > room) {
            break;
        }
        if (heading) {
            lines.push_back(FindingHeading(findings[i].Kind));
        }
        lines.push_back("  " + FindingLine(findings[i]));
        ++shown;
    }
    if (shown < findings.size()) {
        lines.push_back("... and " + std::to_string(findings.size() - shown) + " more");
    }
    return lines;
}

std::vector<std::string> CheckSpawnNames(const core::MapState& state) {
    std::vector<std::string> lines;
    const auto check = [&lines](const std::vector<core::SpawnSlot>& table, std::int32_t count,
                                SpawnKind kind) {
        const std::size_t spawns = SpawnCount(table, count);
        std::unordered_map<std::string_view, std::size_t> counts;
        counts.reserve(spawns);
        std::size_t empty = 0;
        for (std::size_t i = 0; i < spawns; ++i) {
            ++counts[table[i].UniqueName];
            empty += table[i].UniqueName.empty() ? 1u : 0u;
        }
        if (empty > 0) {
            lines.push_back(std::to_string(empty) + " " + KindWord(kind) +
                            (empty == 1 ? " spawn point has" : " spawn points have") +
                            " an empty uniquename");
        }
        for (std::size_t i = 0; i < spawns; ++i) {
            const std::string& name = table[i].UniqueName;
            auto found = counts.find(name);
            if (name.empty() || found->second < 2) {
                continue;
            }
            lines.push_back(std::to_string(found->second) + " " + KindWord(kind) +
                            " spawn points share the uniquename " + Quoted(name));
            found->second = 0; // reported once, at its first spawn point
        }
    };
    check(state.WeaponSpawns, state.WeaponSpawnCount, WeaponKind);
    check(state.ItemSpawns, state.ItemSpawnCount, ItemKind);
    return lines;
}

} // namespace tambrix::loadout
