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

/// A value of the file without the blanks a user may have typed around it inside its quotes.
std::string_view WithoutBlanksAround(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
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

constexpr std::size_t None = SIZE_MAX;

/// The spawn points of one name, chained in map order, and the blocks of that name seen so far.
struct NameEntry {
    std::size_t firstSpawn = None;
    std::size_t lastSpawn = None;
    std::size_t spawns = 0;
    std::size_t nextSpawn = None; ///< the spawn point the next block goes to
    std::size_t blocks = 0;
    std::int32_t firstBlockLine = 0;
    BlockValues last; ///< of the last block applied; taken by spawn points beyond the blocks
};

/// The names of the spawn points of one kind, each once with its entry, found by open addressing
/// in one flat array: a lookup touches a slot and an entry, never a chain of nodes.
class NameTable {
public:
    explicit NameTable(std::size_t names) {
        std::size_t slots = 16;
        while (slots < 2 * names) {
            slots *= 2;
        }
        m_slots.assign(slots, Empty);
        m_mask = slots - 1;
        m_entries.reserve(names); // never grown beyond: entries keep their places
    }

    /// The entry of `name`, made when the table has none; at most `names` distinct names.
    NameEntry& Insert(std::string_view name) {
        std::size_t slot = Hash(name) & m_mask;
        for (; m_slots[slot] != Empty; slot = (slot + 1) & m_mask) {
            auto& [known, entry] = m_entries[m_slots[slot]];
            if (known == name) {
                return entry;
            }
        }
        m_slots[slot] = static_cast<std::uint32_t>(m_entries.size());
        return m_entries.emplace_back(name, NameEntry{}).second;
    }

    /// The entry of `name`, or nothing when no spawn point carries it.
    NameEntry* Find(std::string_view name) {
        for (std::size_t slot = Hash(name) & m_mask; m_slots[slot] != Empty;
             slot = (slot + 1) & m_mask) {
            auto& [known, entry] = m_entries[m_slots[slot]];
            if (known == name) {
                return &entry;
            }
        }
        return nullptr;
    }

private:
    static constexpr std::uint32_t Empty = UINT32_MAX;
    static std::size_t Hash(std::string_view name) { return std::hash<std::string_view>()(name); }

    std::vector<std::uint32_t> m_slots; ///< positions in m_entries, or Empty
    std::size_t m_mask = 0;
    std::vector<std::pair<std::string_view, NameEntry>> m_entries;
};

/// The findings of a report, each kind kept to its first MaxFindingsKept by line and counted
/// beyond. Memory stays bounded however many findings come, in whatever order of lines.
class FindingStore {
public:
    /// `missing`: for a block whose name the map lacks, that name, so that Suggest can add a
    /// name the user may have meant once every block is read.
    void Add(FindingKind kind, std::int32_t line, std::string text,
             std::optional<std::pair<SpawnKind, std::string>> missing = std::nullopt) {
        auto& kept = m_kept[static_cast<std::size_t>(kind)];
        kept.push_back({{kind, line, std::move(text)}, m_order++, std::move(missing)});
        if (kept.size() >= 2 * MaxFindingsKept) {
            Trim(kept);
        }
    }

    /// Adds "; did you mean "NAME"?" to each kept finding of a missing name for which `suggest`
    /// gives one.
    template <class Suggest> void SuggestNames(Suggest suggest) {
        for (Kept& finding : m_kept[static_cast<std::size_t>(FindingKind::NotInMap)]) {
            if (!finding.missing) {
                continue;
            }
            if (const std::optional<std::string> name =
                    suggest(finding.missing->first, finding.missing->second)) {
                finding.finding.Text += "; did you mean " + Quoted(*name) + "?";
            }
        }
    }

    std::uint64_t Count(FindingKind kind) const {
        const auto index = static_cast<std::size_t>(kind);
        return m_dropped[index] + m_kept[index].size();
    }

    /// Moves the findings into `report`: by kind, then by line, then in the order they came.
    void Finish(ImportReport& report) {
        for (std::size_t kind = 0; kind < FindingKindCount; ++kind) {
            auto& kept = m_kept[kind];
            Trim(kept);
            std::sort(kept.begin(), kept.end(), Earlier);
            for (Kept& finding : kept) {
                report.Findings.push_back(std::move(finding.finding));
            }
            report.Unlisted[kind] = m_dropped[kind];
        }
    }

private:
    struct Kept {
        ImportFinding finding;
        std::uint64_t order;
        std::optional<std::pair<SpawnKind, std::string>> missing;
    };
    static bool Earlier(const Kept& a, const Kept& b) {
        return a.finding.Line != b.finding.Line ? a.finding.Line < b.finding.Line
                                                : a.order < b.order;
    }
    void Trim(std::vector<Kept>& kept) {
        if (kept.size() <= MaxFindingsKept) {
            return;
        }
        const auto cut = kept.begin() + static_cast<std::ptrdiff_t>(MaxFindingsKept);
        std::nth_element(kept.begin(), cut, kept.end(), Earlier);
        m_dropped[static_cast<std::size_t>(kept.front().finding.Kind)] +=
            static_cast<std::uint64_t>(kept.end() - cut);
        kept.erase(cut, kept.end());
    }

    std::array<std::vector<Kept>, FindingKindCount> m_kept;
    std::array<std::uint64_t, FindingKindCount> m_dropped{};
    std::uint64_t m_order = 0;
};

/// The import of one kind: the map's spawn points of that kind by name, the values that blocks
/// give them as the blocks come, and, once the file is read, the values applied. Holds what the
/// map holds, never the file's blocks.
class KindImport {
public:
    KindImport(SpawnKind kind, const core::MapState& state, const std::vector<std::string>& choices,
               std::int16_t minDelay, std::int16_t maxDelay, ImportWording wording,
               FindingStore& findings)
        : m_kind(kind), m_spawns(state.Table(kind)), m_count(state.SpawnCount(kind)),
          m_picks(choices), m_lowest(std::min(minDelay, maxDelay)),
          m_highest(std::max(minDelay, maxDelay)), m_wording(wording), m_findings(findings),
          m_names(m_count), m_nextSpawn(m_count, None), m_entryOfSpawn(m_count), m_given(m_count) {
        for (std::size_t i = 0; i < m_count; ++i) {
            NameEntry& entry = m_names.Insert(m_spawns[i].UniqueName);
            if (entry.firstSpawn == None) {
                entry.firstSpawn = i;
                entry.nextSpawn = i;
            } else {
                m_nextSpawn[entry.lastSpawn] = i;
            }
            entry.lastSpawn = i;
            ++entry.spawns;
            m_entryOfSpawn[i] = &entry;
        }
    }

    /// One block of this kind's section, in file order.
    void Block(const LoadoutBlock& block) {
        NameEntry* const found = FindName(block.Name);
        if (found == nullptr) {
            m_findings.Add(FindingKind::NotInMap, block.Line,
                           std::string(KindWord(m_kind)) + " spawn point " + Quoted(block.Name) +
                               " is not in the map",
                           std::pair(m_kind, block.Name));
            return;
        }
        NameEntry& entry = *found;
        const std::size_t nth = entry.blocks++;
        if (nth == 0) {
            entry.firstBlockLine = block.Line;
        } else if (nth == 1) {
            Report(FindingKind::RepeatedName, block.Line,
                   std::string(KindWord(m_kind)) + " spawn point " + Quoted(block.Name) +
                       " is given more than once (first on line " +
                       std::to_string(entry.firstBlockLine) +
                       "); its blocks go to the spawn points of that name in map order");
        }
        if (nth >= entry.spawns) {
            Report(FindingKind::NotInMap, block.Line,
                   "block " + std::to_string(nth + 1) + " of " + std::string(KindWord(m_kind)) +
                       " spawn point " + Quoted(block.Name) + " is not applied: the map has " +
                       std::to_string(entry.spawns) + " of that name");
            return;
        }
        entry.last = Evaluate(block);
        m_given[entry.nextSpawn] = entry.last;
        entry.nextSpawn = m_nextSpawn[entry.nextSpawn];
    }

    /// The entry of `name`, or nothing when no spawn point carries it. A saved loadout lists the
    /// spawn points in map order, so the spawn point after the one last found is tried first: a
    /// large map is then walked in order instead of looked up at random places in its table.
    NameEntry* FindName(std::string_view name) {
        if (m_expected < m_count && m_spawns[m_expected].UniqueName == name) {
            return m_entryOfSpawn[m_expected++];
        }
        NameEntry* const found = m_names.Find(name);
        if (found != nullptr && found->nextSpawn != None) {
            m_expected = found->nextSpawn + 1;
        }
        return found;
    }

    /// The name of a spawn point new since the loadout that the user may have meant by
    /// `missing`, a name of the file the map lacks: the same in other letter case, or the one
    /// name the other followed by "_" and more. Nothing unless exactly one such name fits.
    std::optional<std::string> Suggestion(std::string_view missing) {
        if (!m_newNames) {
            m_newNames.emplace();
            for (std::size_t i = 0; i < m_count; ++i) {
                const NameEntry& entry = *m_entryOfSpawn[i];
                if (entry.firstSpawn == i && entry.blocks == 0) {
                    m_newNames->sorted.push_back(m_spawns[i].UniqueName);
                    m_newNames->lowered.emplace(core::Lowered(m_spawns[i].UniqueName),
                                                m_spawns[i].UniqueName);
                }
            }
            std::sort(m_newNames->sorted.begin(), m_newNames->sorted.end());
        }
        const NewNames& names = *m_newNames;
        std::optional<std::string_view> found;
        bool several = false;
        const auto consider = [&](std::string_view name) {
            if (found && *found != name) {
                several = true;
            }
            found = name;
        };
        const auto [lowFirst, lowLast] = names.lowered.equal_range(core::Lowered(missing));
        for (auto it = lowFirst; it != lowLast; ++it) {
            if (it->second != missing) {
                consider(it->second);
            }
        }
        // Names that are the missing one followed by "_" and more.
        const std::string stem = std::string(missing) + "_";
        for (auto it = std::upper_bound(names.sorted.begin(), names.sorted.end(), stem);
             it != names.sorted.end() && it->compare(0, stem.size(), stem) == 0; ++it) {
            consider(*it);
        }
        // Names of which the missing one is the name followed by "_" and more.
        for (std::size_t at = missing.find('_');
             at != std::string_view::npos && at + 1 < missing.size();
             at = missing.find('_', at + 1)) {
            const std::string_view head = missing.substr(0, at);
            if (std::binary_search(names.sorted.begin(), names.sorted.end(), head)) {
                consider(head);
            }
        }
        if (!found || several) {
            return std::nullopt;
        }
        return std::string(*found);
    }

    /// Reports the spawn points the file lacks, in map order.
    void ReportNew() {
        for (std::size_t i = 0; i < m_count; ++i) {
            const NameEntry& entry = *m_entryOfSpawn[i];
            if (entry.firstSpawn == i && entry.blocks == 0) {
                ReportNew(m_spawns[i].UniqueName, entry.spawns);
            }
        }
    }

    /// Gives the spawn points their values through the state's change function: each the block
    /// that went to it, or the last block of its name once they ran out.
    template <class Target> void Apply(Target& state, ImportReport& report) const {
        std::vector<std::uint32_t> positions;
        std::vector<core::SpawnUpdate> updates;
        positions.reserve(m_count);
        updates.reserve(m_count);
        for (std::size_t i = 0; i < m_count; ++i) {
            const NameEntry& entry = *m_entryOfSpawn[i];
            if (entry.blocks == 0) {
                continue;
            }
            const BlockValues& values = m_given[i] ? *m_given[i] : entry.last;
            if (values.delay || values.choice) {
                positions.push_back(static_cast<std::uint32_t>(i));
                updates.emplace_back(values.delay, values.choice);
                ++report.SpawnPointsSet;
            }
        }
        core::SpawnEdit edit = state.Change(m_kind, positions, updates);
        if (!edit.empty()) {
            report.Changes.push_back(std::move(edit));
        }
    }

private:
    /// What a refused value leaves behind, where something is written.
    std::string Keeps(const char* what) const {
        return m_wording == ImportWording::Applied
                   ? std::string("; its ") + what + " stays as it was"
                   : std::string();
    }

    BlockValues Evaluate(const LoadoutBlock& block) {
        BlockValues result;
        if (block.Delay) {
            const auto delay = core::ParseWholeDelay(WithoutBlanksAround(*block.Delay));
            if (!delay) {
                Report(FindingKind::BadDelay, block.DelayLine,
                       "delay " + Quoted(*block.Delay) + " of " + Quoted(block.Name) +
                           " is not a whole number" + Keeps("delay"));
            } else if (*delay < m_lowest || *delay > m_highest) {
                Report(FindingKind::BadDelay, block.DelayLine,
                       "delay " + Quoted(*block.Delay) + " of " + Quoted(block.Name) +
                           " is outside the range " + std::to_string(m_lowest) + " to " +
                           std::to_string(m_highest) + " of the settings" + Keeps("delay"));
            } else {
                result.delay = static_cast<std::int16_t>(*delay);
            }
        }
        if (block.HasEntities && !block.Entity) {
            Report(FindingKind::UnknownEntity, block.EntityLine,
                   "the entities of " + Quoted(block.Name) + " hold no value" + Keeps("choice"));
        } else if (block.Entity) {
            if (block.Entity->empty()) {
                result.choice = std::int16_t{0};
            } else if (const auto choice = m_picks.Find(*block.Entity)) {
                result.choice = *choice;
            } else {
                Report(FindingKind::UnknownEntity, block.EntityLine,
                       "entity " + Quoted(*block.Entity) + " of " + Quoted(block.Name) +
                           " is not in the " + KindWord(m_kind) + " pick list" + Keeps("choice"));
            }
        }
        return result;
    }

    void ReportNew(const std::string& name, std::size_t count) {
        const bool kept = m_wording == ImportWording::Applied;
        Report(FindingKind::NewInMap, 0,
               count == 1 ? std::string(KindWord(m_kind)) + " spawn point " + Quoted(name) +
                                " is new since this loadout: not in the file" +
                                (kept ? ", it keeps its values" : "")
                          : std::to_string(count) + " " + KindWord(m_kind) + " spawn points " +
                                Quoted(name) + " are new since this loadout: not in the file" +
                                (kept ? ", they keep their values" : ""));
    }

    void Report(FindingKind kind, std::int32_t line, std::string text) {
        m_findings.Add(kind, line, std::move(text));
    }

    SpawnKind m_kind;
    const std::vector<core::SpawnSlot>& m_spawns;
    std::size_t m_count;
    PickIndex m_picks;
    std::int16_t m_lowest;
    std::int16_t m_highest;
    ImportWording m_wording;
    FindingStore& m_findings;
    NameTable m_names;
    std::vector<std::size_t> m_nextSpawn;
    std::vector<NameEntry*> m_entryOfSpawn;
    std::vector<std::optional<BlockValues>> m_given; ///< by spawn point: the block that went to it
    std::size_t m_expected = 0; ///< the spawn point whose name the next block likely has
    /// The names of the spawn points the file lacks, made once the file is read, when asked for.
    struct NewNames {
        std::vector<std::string> sorted;
        std::unordered_multimap<std::string, std::string> lowered;
    };
    std::optional<NewNames> m_newNames;
};

/// The import of both kinds, taking blocks as a reading hands them over.
class Import final : public LoadoutSink {
public:
    Import(const core::MapState& state, const core::PickLists& lists, std::int16_t minDelay,
           std::int16_t maxDelay, ImportWording wording)
        : m_weapons(WeaponKind, state, lists.WeaponChoices, minDelay, maxDelay, wording,
                    m_findings),
          m_items(ItemKind, state, lists.ItemChoices, minDelay, maxDelay, wording, m_findings) {}

    void Block(LoadoutSection section, const LoadoutBlock& block) override {
        (section == LoadoutSection::Weapons ? m_weapons : m_items).Block(block);
    }
    void Ignored(std::int32_t line, std::string what) override {
        m_findings.Add(FindingKind::Ignored, line, "ignored " + what);
    }

    /// Applies what the file gave to `state` (the state the import was made for) and gives the
    /// report.
    template <class Target> ImportReport Finish(Target& state) {
        m_weapons.ReportNew();
        m_items.ReportNew();
        m_findings.SuggestNames([this](SpawnKind kind, std::string_view missing) {
            return (kind == WeaponKind ? m_weapons : m_items).Suggestion(missing);
        });
        ImportReport report;
        report.ValuesRefused = static_cast<std::int32_t>(
            m_findings.Count(FindingKind::BadDelay) + m_findings.Count(FindingKind::UnknownEntity));
        // Every value is worked out before the first is set, so that both kinds are judged on the
        // map as it was.
        m_weapons.Apply(state, report);
        m_items.Apply(state, report);
        m_findings.Finish(report);
        return report;
    }

private:
    FindingStore m_findings; // first: both kinds report into it
    KindImport m_weapons;
    KindImport m_items;
};

} // namespace

std::uint64_t ImportReport::FindingTotal() const {
    std::uint64_t total = Findings.size();
    for (const std::uint64_t unlisted : Unlisted) {
        total += unlisted;
    }
    return total;
}

ImportReport ApplyLoadout(core::MapState& state, const LoadoutFile& file,
                          const core::PickLists& lists, std::int16_t minDelay,
                          std::int16_t maxDelay, ImportWording wording) {
    Import import(state, lists, minDelay, maxDelay, wording);
    for (const LoadoutBlock& block : file.WeaponBlocks) {
        import.Block(LoadoutSection::Weapons, block);
    }
    for (const LoadoutBlock& block : file.ItemBlocks) {
        import.Block(LoadoutSection::Items, block);
    }
    for (const LoadoutIgnored& ignored : file.Ignored) {
        import.Ignored(ignored.Line, ignored.What);
    }
    return import.Finish(state);
}

namespace {

/// ImportLoadoutText for a target that reads as `state` and changes values as `target` does.
template <class Target>
core::Result<ImportReport> ImportInto(const core::MapState& state, Target& target,
                                      std::string_view bytes, const core::PickLists& lists,
                                      std::int16_t minDelay, std::int16_t maxDelay,
                                      ImportWording wording) {
    Import import(state, lists, minDelay, maxDelay, wording);
    if (auto read = ReadLoadoutText(bytes, import); !read) {
        return read.error();
    }
    return import.Finish(target);
}

} // namespace

core::Result<ImportReport> ImportLoadoutText(core::MapState& state, std::string_view bytes,
                                             const core::PickLists& lists, std::int16_t minDelay,
                                             std::int16_t maxDelay, ImportWording wording) {
    return ImportInto(state, state, bytes, lists, minDelay, maxDelay, wording);
}

core::Result<ImportReport> ImportLoadoutText(core::MapDocument& document, std::string_view bytes,
                                             const core::PickLists& lists, std::int16_t minDelay,
                                             std::int16_t maxDelay, ImportWording wording) {
    return ImportInto(document.State(), document, bytes, lists, minDelay, maxDelay, wording);
}

std::optional<std::int16_t> FindPickListEntry(const std::vector<std::string>& choices,
                                              std::string_view entity) {
    const std::size_t usable = std::min<std::size_t>(choices.size(), INT16_MAX + 1);
    for (std::size_t i = 0; i < usable; ++i) {
        if (choices[i] == entity) {
            return static_cast<std::int16_t>(i);
        }
    }
    const std::string lowered = core::Lowered(entity);
    for (std::size_t i = 0; i < usable; ++i) {
        if (choices[i].size() == lowered.size() && core::Lowered(choices[i]) == lowered) {
            return static_cast<std::int16_t>(i);
        }
    }
    return std::nullopt;
}

std::string FindingLine(const ImportFinding& finding) {
    if (finding.Line <= 0) {
        return finding.Text;
    }
    return "line " + std::to_string(finding.Line) + ": " + finding.Text;
}

std::string FindingHeading(FindingKind kind) {
    switch (kind) {
    case FindingKind::Renamed:
        return "Renamed:";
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

std::vector<std::string> GroupedFindingLines(const ImportReport& report, std::size_t maxLines,
                                             std::string (*headingOf)(FindingKind)) {
    const auto& findings = report.Findings;
    const auto startsGroup = [&findings](std::size_t i) {
        return i == 0 || findings[i].Kind != findings[i - 1].Kind;
    };
    std::size_t all = 0; // lines of the whole list, headings included
    for (std::size_t i = 0; i < findings.size(); ++i) {
        all += startsGroup(i) ? 2u : 1u;
    }
    // Everything when it fits, otherwise as much as leaves one line for the count.
    const bool complete = all <= maxLines && report.FindingTotal() == findings.size();
    const std::size_t room = complete ? all : (maxLines > 0 ? maxLines - 1 : 0);
    std::vector<std::string> lines;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const bool heading = startsGroup(i);
        if (lines.size() + (heading ? 2u : 1u) > room) {
            break;
        }
        if (heading) {
            lines.push_back(headingOf(findings[i].Kind));
        }
        lines.push_back("  " + FindingLine(findings[i]));
        ++shown;
    }
    if (shown < report.FindingTotal()) {
        lines.push_back("... and " + std::to_string(report.FindingTotal() - shown) + " more");
    }
    return lines;
}

std::vector<std::string> CheckSpawnNames(const core::MapState& state) {
    std::vector<std::string> lines;
    const auto check = [&lines, &state](SpawnKind kind) {
        const std::vector<core::SpawnSlot>& table = state.Table(kind);
        const std::size_t spawns = state.SpawnCount(kind);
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
    check(WeaponKind);
    check(ItemKind);
    return lines;
}

} // namespace tambrix::loadout
