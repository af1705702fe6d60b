/*
 * Carries delays and choices over from one reading of a map to the next, matching spawn points by
 * name and by their turn within that name. PairReadings works out the pairing and the findings for
 * both kinds; ApplyPairing then writes the stored values into the later state, and PairedPositions
 * translates positions of the earlier reading into the later one. A pairing holds positions, so it
 * fits only the two readings it was made from.
 */
#include "loadout/ReloadPairing.h"

#include "core/Text.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace tambrix::loadout {

namespace {

const char* KindWord(core::SpawnKind kind) {
    return kind == core::WeaponKind ? "weapon" : "item";
}

/// "weapon spawn point "x" is", "3 weapon spawn points "x" are", "2 of 3 weapon spawn points
/// "x" are": `count` of the `of` spawn points of a name.
std::string SpawnPoints(std::size_t count, std::size_t of, core::SpawnKind kind,
                        const std::string& name) {
    const std::string what = std::string(KindWord(kind)) + " spawn point";
    // The wording leaves out "of" when all spawn points of the name are meant. The verb follows
    // `count` and the noun stays plural, as in "1 of 3 weapon spawn points "x" is".
    if (count == 1 && of == 1) {
        return what + " " + core::Quoted(name) + " is";
    }
    const std::string number =
        count == of ? std::to_string(count) : std::to_string(count) + " of " + std::to_string(of);
    return number + " " + what + "s " + core::Quoted(name) + (count == 1 ? " is" : " are");
}

KindPairing PairKind(const core::MapState& earlier, const core::MapState& later,
                     core::SpawnKind kind, ImportReport& report) {
    const std::vector<core::SpawnSlot>& before = earlier.Table(kind);
    const std::vector<core::SpawnSlot>& after = later.Table(kind);
    const std::size_t beforeCount = earlier.SpawnCount(kind);
    const std::size_t afterCount = later.SpawnCount(kind);

    // The spawn points of each name before, in map order, and how many of them the new reading
    // has paired so far.
    struct Name {
        std::vector<std::uint32_t> earlier;
        std::size_t later = 0;
    };
    // The keys are views of the names held in the two states, so no name is copied; the map must
    // not outlive either table.
    std::unordered_map<std::string_view, Name> names;
    names.reserve(beforeCount + afterCount);
    for (std::size_t i = 0; i < beforeCount; ++i) {
        names[before[i].UniqueName].earlier.push_back(static_cast<std::uint32_t>(i));
    }

    KindPairing pairing;
    pairing.NewOf.assign(beforeCount, -1);
    for (std::size_t j = 0; j < afterCount; ++j) {
        Name& name = names[after[j].UniqueName];
        // Takes the turn of this spawn point within its name, from 0. If "a" stood at 0 and 2
        // before and stands at 1, 3 and 4 now, then 1 pairs with 0 and 3 with 2, while 4 finds no
        // partner and `later` ends at 3.
        const std::size_t nth = name.later++;
        if (nth < name.earlier.size()) {
            const std::uint32_t partner = name.earlier[nth];
            pairing.Positions.push_back(static_cast<std::uint32_t>(j));
            pairing.Values.emplace_back(before[partner].Delay, before[partner].Choice);
            pairing.NewOf[partner] = static_cast<std::int32_t>(j);
        }
    }
    report.SpawnPointsSet += static_cast<std::int32_t>(pairing.Positions.size());

    // Each name once, where it first stands.
    for (std::size_t i = 0; i < beforeCount; ++i) {
        const std::string& text = before[i].UniqueName;
        const auto found = names.find(text);
        const Name& name = found->second;
        // Passes over repeats of a name and names whose earlier spawn points all found a partner.
        // This loop has to run before the next one, which sets `later` back to 0.
        if (name.earlier.front() != i || name.later >= name.earlier.size()) {
            continue;
        }
        report.Findings.push_back(
            {FindingKind::NotInMap, 0,
             SpawnPoints(name.earlier.size() - name.later, name.earlier.size(), kind, text) +
                 " no longer in the map"});
    }
    for (std::size_t j = 0; j < afterCount; ++j) {
        const std::string& text = after[j].UniqueName;
        Name& name = names.find(text)->second;
        // More now than before means the surplus is new: 3 now against 2 before is reported as "1
        // of 3".
        if (name.later <= name.earlier.size()) {
            continue;
        }
        report.Findings.push_back(
            {FindingKind::NewInMap, 0,
             SpawnPoints(name.later - name.earlier.size(), name.later, kind, text) +
                 " new since the last reading"});
        name.later = 0; // reported once, at its first spawn point
    }
    return pairing;
}

} // namespace

ReloadPairing PairReadings(const core::MapState& earlier, const core::MapState& later) {
    ReloadPairing pairing;
    pairing.Weapons = PairKind(earlier, later, core::WeaponKind, pairing.Report);
    pairing.Items = PairKind(earlier, later, core::ItemKind, pairing.Report);
    // The weapon findings were added before the item findings, each with both finding kinds.
    // Sorting by finding kind brings these together, and a stable sort keeps weapons ahead of
    // items and map order within them.
    std::stable_sort(
        pairing.Report.Findings.begin(), pairing.Report.Findings.end(),
        [](const ImportFinding& a, const ImportFinding& b) { return a.Kind < b.Kind; });
    return pairing;
}

void ApplyPairing(core::MapState& later, const ReloadPairing& pairing) {
    for (const core::SpawnKind kind : {core::WeaponKind, core::ItemKind}) {
        const KindPairing& paired = pairing.Of(kind);
        later.Change(kind, paired.Positions, paired.Values);
    }
}

std::vector<std::uint32_t> PairedPositions(const KindPairing& pairing,
                                           const std::vector<std::uint32_t>& earlierPositions) {
    std::vector<std::uint32_t> positions;
    positions.reserve(earlierPositions.size());
    for (const std::uint32_t position : earlierPositions) {
        // Positions beyond the earlier table are left out in the same way as those without a
        // partner.
        if (position < pairing.NewOf.size() && pairing.NewOf[position] >= 0) {
            positions.push_back(static_cast<std::uint32_t>(pairing.NewOf[position]));
        }
    }
    // Partners need not keep the earlier order: with NewOf {2, -1, 0}, the positions 0, 1, 2 give
    // 2 and 0, sorted to 0 and 2.
    std::sort(positions.begin(), positions.end());
    return positions;
}

std::string ReloadHeading(FindingKind kind) {
    switch (kind) {
    case FindingKind::NotInMap:
        return "No longer in the map:";
    case FindingKind::NewInMap:
        return "New since the last reading (least delay, no choice):";
    default:
        return FindingHeading(kind);
    }
}

} // namespace tambrix::loadout
