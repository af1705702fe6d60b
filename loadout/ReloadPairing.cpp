#include "loadout/ReloadPairing.h"

#include "core/Text.h"
#include "readers/Origins.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace tambrix::loadout {

namespace {

/// Farthest apart, on each axis, two places may be and still be the same.
constexpr double SamePlaceDistance = 0.5;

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

/// Whole-unit cells of the map, for finding what stands near a place without looking at every
/// spawn point.
struct Cell {
    double x;
    double y;
    double z;

    bool operator==(const Cell&) const = default;
};

struct CellHash {
    std::size_t operator()(const Cell& cell) const {
        const std::hash<double> hash;
        std::size_t seed = hash(cell.x);
        seed ^= hash(cell.y) + 0x9e3779b97f4a7c15u + (seed << 6) + (seed >> 2);
        seed ^= hash(cell.z) + 0x9e3779b97f4a7c15u + (seed << 6) + (seed >> 2);
        return seed;
    }
};

/// The spawn points of one side that stand at a place, within SamePlaceDistance on every axis.
class PlaceIndex {
public:
    void Add(const readers::Point3& place, std::uint32_t spawn) {
        m_cells[CellOf(place.X, place.Y, place.Z)].push_back({place, spawn});
    }

    /// Up to two of the spawn points at `place`: enough to tell one from several.
    std::vector<std::uint32_t> At(const readers::Point3& place) const {
        std::vector<std::uint32_t> found;
        for (const double x : CellsNear(place.X)) {
            for (const double y : CellsNear(place.Y)) {
                for (const double z : CellsNear(place.Z)) {
                    Look(Cell{x, y, z}, place, found);
                    if (found.size() > 1) {
                        return found;
                    }
                }
            }
        }
        return found;
    }

private:
    struct Entry {
        readers::Point3 place;
        std::uint32_t spawn;
    };

    /// The cells, along one axis, of everything within SamePlaceDistance of `v`: one or two.
    static std::vector<double> CellsNear(double v) {
        // + 0.0 makes -0 the same cell as 0.
        const double low = std::floor(v - SamePlaceDistance) + 0.0;
        const double high = std::floor(v + SamePlaceDistance) + 0.0;
        return low == high ? std::vector<double>{low} : std::vector<double>{low, high};
    }

    static Cell CellOf(double x, double y, double z) {
        // + 0.0 makes -0 the same cell as 0.
        return Cell{std::floor(x) + 0.0, std::floor(y) + 0.0, std::floor(z) + 0.0};
    }

    void Look(const Cell& cell, const readers::Point3& place,
              std::vector<std::uint32_t>& found) const {
        const auto entries = m_cells.find(cell);
        if (entries == m_cells.end()) {
            return;
        }
        for (const Entry& entry : entries->second) {
            if (std::abs(entry.place.X - place.X) <= SamePlaceDistance &&
                std::abs(entry.place.Y - place.Y) <= SamePlaceDistance &&
                std::abs(entry.place.Z - place.Z) <= SamePlaceDistance) {
                found.push_back(entry.spawn);
                if (found.size() > 1) {
                    return;
                }
            }
        }
    }

    std::unordered_map<Cell, std::vector<Entry>, CellHash> m_cells;
};

/// The places of the spawn points of a reading, read from its entity blocks the first time they
/// are asked for: most reloads pair every spawn point before they are needed.
class LazyPlaces {
public:
    explicit LazyPlaces(const core::MapState& state) : m_state(state) {}

    const std::vector<std::optional<readers::Point3>>& Of(core::SpawnKind kind) {
        if (!m_places) {
            m_places = readers::SpawnPositionsOf(m_state);
        }
        return kind == core::WeaponKind ? m_places->Weapons : m_places->Items;
    }

private:
    const core::MapState& m_state;
    std::optional<readers::SpawnPositions> m_places;
};

constexpr std::int32_t Unpaired = -1;

/// The partners of one kind found so far, each way.
struct Partners {
    std::vector<std::int32_t> newOf; ///< by spawn point before: its partner now, or Unpaired
    std::vector<std::int32_t> oldOf; ///< by spawn point now: its partner before, or Unpaired

    void Pair(std::size_t before, std::size_t now) {
        newOf[before] = static_cast<std::int32_t>(now);
        oldOf[now] = static_cast<std::int32_t>(before);
    }
    static std::vector<std::uint32_t> Left(const std::vector<std::int32_t>& partners) {
        std::vector<std::uint32_t> left;
        for (std::size_t i = 0; i < partners.size(); ++i) {
            if (partners[i] == Unpaired) {
                left.push_back(static_cast<std::uint32_t>(i));
            }
        }
        return left;
    }
};

/// The n-th spawn point of a name now with the n-th of that name before.
void PairByName(const std::vector<core::SpawnSlot>& before,
                const std::vector<core::SpawnSlot>& after, Partners& partners) {
    struct Name {
        std::vector<std::uint32_t> earlier;
        std::size_t later = 0;
    };
    std::unordered_map<std::string_view, Name> names;
    names.reserve(partners.newOf.size() + partners.oldOf.size());
    for (std::size_t i = 0; i < partners.newOf.size(); ++i) {
        names[before[i].UniqueName].earlier.push_back(static_cast<std::uint32_t>(i));
    }
    for (std::size_t j = 0; j < partners.oldOf.size(); ++j) {
        const auto found = names.find(after[j].UniqueName);
        if (found == names.end()) {
            continue;
        }
        Name& name = found->second;
        const std::size_t nth = name.later++;
        if (nth < name.earlier.size()) {
            partners.Pair(name.earlier[nth], j);
        }
    }
}

/// Among the spawn points left on both sides, those whose editor id is each side's only one.
void PairById(const std::vector<core::SpawnSlot>& before, const std::vector<core::SpawnSlot>& after,
              Partners& partners) {
    const std::vector<std::uint32_t> leftBefore = Partners::Left(partners.newOf);
    const std::vector<std::uint32_t> leftAfter = Partners::Left(partners.oldOf);
    if (leftBefore.empty() || leftAfter.empty()) {
        return;
    }
    struct Holders {
        std::size_t count = 0;
        std::uint32_t spawn = 0;
    };
    const auto index = [](const std::vector<core::SpawnSlot>& table,
                          const std::vector<std::uint32_t>& left) {
        std::unordered_map<std::int32_t, Holders> ids;
        for (const std::uint32_t spawn : left) {
            if (const core::EditorId id = table[spawn].EditorId) {
                Holders& holders = ids[*id];
                ++holders.count;
                holders.spawn = spawn;
            }
        }
        return ids;
    };
    const auto idsBefore = index(before, leftBefore);
    const auto idsAfter = index(after, leftAfter);
    for (const auto& [id, now] : idsAfter) {
        const auto then = idsBefore.find(id);
        if (now.count == 1 && then != idsBefore.end() && then->second.count == 1) {
            partners.Pair(then->second.spawn, now.spawn);
        }
    }
}

/// Among the spawn points still left on both sides, those that stand at a place where each side
/// has only them.
void PairByPlace(const std::vector<std::optional<readers::Point3>>& placesBefore,
                 const std::vector<std::optional<readers::Point3>>& placesAfter,
                 Partners& partners) {
    const auto index = [](const std::vector<std::optional<readers::Point3>>& places,
                          const std::vector<std::uint32_t>& left) {
        PlaceIndex placed;
        for (const std::uint32_t spawn : left) {
            if (spawn < places.size() && places[spawn]) {
                placed.Add(*places[spawn], spawn);
            }
        }
        return placed;
    };
    const std::vector<std::uint32_t> leftAfter = Partners::Left(partners.oldOf);
    const PlaceIndex before = index(placesBefore, Partners::Left(partners.newOf));
    const PlaceIndex after = index(placesAfter, leftAfter);
    for (const std::uint32_t now : leftAfter) {
        if (now >= placesAfter.size() || !placesAfter[now]) {
            continue;
        }
        const std::vector<std::uint32_t> then = before.At(*placesAfter[now]);
        if (then.size() != 1 || !placesBefore[then.front()]) {
            continue;
        }
        const std::vector<std::uint32_t> back = after.At(*placesBefore[then.front()]);
        if (back.size() == 1 && back.front() == now) {
            partners.Pair(then.front(), now);
        }
    }
}

KindPairing PairKind(const core::MapState& earlier, const core::MapState& later,
                     core::SpawnKind kind, LazyPlaces& earlierPlaces, LazyPlaces& laterPlaces,
                     ImportReport& report) {
    const std::vector<core::SpawnSlot>& before = earlier.Table(kind);
    const std::vector<core::SpawnSlot>& after = later.Table(kind);
    Partners partners;
    partners.newOf.assign(earlier.SpawnCount(kind), Unpaired);
    partners.oldOf.assign(later.SpawnCount(kind), Unpaired);

    // By name first: the name is what the user and the loadout go by. Then, for spawn points
    // renamed in the editor, by the editor's id of the entity, and last by where they stand.
    PairByName(before, after, partners);
    std::vector<bool> byName(partners.oldOf.size());
    for (std::size_t j = 0; j < partners.oldOf.size(); ++j) {
        byName[j] = partners.oldOf[j] != Unpaired;
    }
    PairById(before, after, partners);
    if (std::find(partners.newOf.begin(), partners.newOf.end(), Unpaired) != partners.newOf.end() &&
        std::find(partners.oldOf.begin(), partners.oldOf.end(), Unpaired) != partners.oldOf.end()) {
        PairByPlace(earlierPlaces.Of(kind), laterPlaces.Of(kind), partners);
    }

    KindPairing pairing;
    pairing.NewOf = partners.newOf;
    for (std::size_t j = 0; j < partners.oldOf.size(); ++j) {
        const std::int32_t partner = partners.oldOf[j];
        if (partner == Unpaired) {
            continue;
        }
        const core::SpawnSlot& then = before[static_cast<std::size_t>(partner)];
        pairing.Positions.push_back(static_cast<std::uint32_t>(j));
        pairing.Values.emplace_back(then.Delay, then.Choice);
        if (!byName[j]) {
            report.Findings.push_back(
                {FindingKind::Renamed, 0,
                 std::string(KindWord(kind)) + " spawn point " + core::Quoted(then.UniqueName) +
                     " is now " + core::Quoted(after[j].UniqueName) + " (kept its values)"});
        }
    }
    report.SpawnPointsSet += static_cast<std::int32_t>(pairing.Positions.size());

    // What is left of each name, said once where the name first stands.
    const auto reportLeft = [&](const std::vector<core::SpawnSlot>& table,
                                const std::vector<std::int32_t>& partnerOf, FindingKind finding,
                                const char* what) {
        if (std::find(partnerOf.begin(), partnerOf.end(), Unpaired) == partnerOf.end()) {
            return; // every spawn point has its partner: the usual reload after a compile
        }
        struct Count {
            std::size_t all = 0;
            std::size_t left = 0;
        };
        std::unordered_map<std::string_view, Count> counts;
        counts.reserve(partnerOf.size());
        for (std::size_t i = 0; i < partnerOf.size(); ++i) {
            Count& count = counts[table[i].UniqueName];
            ++count.all;
            count.left += partnerOf[i] == Unpaired ? 1u : 0u;
        }
        for (std::size_t i = 0; i < partnerOf.size(); ++i) {
            const std::string& name = table[i].UniqueName;
            Count& count = counts.find(name)->second;
            if (count.left == 0) {
                continue;
            }
            report.Findings.push_back(
                {finding, 0, SpawnPoints(count.left, count.all, kind, name) + what});
            count.left = 0; // said once, at its first spawn point
        }
    };
    reportLeft(before, partners.newOf, FindingKind::NotInMap, " no longer in the map");
    reportLeft(after, partners.oldOf, FindingKind::NewInMap, " new since the last reading");
    return pairing;
}

} // namespace

ReloadPairing PairReadings(const core::MapState& earlier, const core::MapState& later) {
    ReloadPairing pairing;
    LazyPlaces earlierPlaces(earlier);
    LazyPlaces laterPlaces(later);
    pairing.Weapons =
        PairKind(earlier, later, core::WeaponKind, earlierPlaces, laterPlaces, pairing.Report);
    pairing.Items =
        PairKind(earlier, later, core::ItemKind, earlierPlaces, laterPlaces, pairing.Report);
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
    case FindingKind::Renamed:
        return "Renamed since the last reading:";
    default:
        return FindingHeading(kind);
    }
}

} // namespace tambrix::loadout
