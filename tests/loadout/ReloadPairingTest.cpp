// A map read again after a compile: which spawn points of the new reading take the values of the
// reading before, which names are gone or new, and where the selection goes.

#include "loadout/ReloadPairing.h"

#include "RowName.h"
#include "WorkedExample.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace tambrix::loadout {
namespace {

using core::SpawnSlot;
using tambrix::test::RowName;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

/// Delay and choice of one spawn point.
using Values = std::pair<int, int>;

// Reads only the first SpawnCount(kind) entries, not the whole table, since a table can hold blank
// entries beyond its count: StateWith without items leaves the blanks of the reset in place.
std::vector<Values> ValuesOf(const core::MapState& state, core::SpawnKind kind) {
    std::vector<Values> values;
    for (std::size_t i = 0; i < state.SpawnCount(kind); ++i) {
        values.emplace_back(state.Table(kind)[i].Delay, state.Table(kind)[i].Choice);
    }
    return values;
}

/// Weapon spawn points of a new reading: the least delay (1) and no choice.
std::vector<SpawnSlot> Fresh(const std::vector<std::string>& names) {
    // The pair (1, 0) marks a spawn point that took nothing over, so a {1, 0} among the expected
    // values of a row means that no earlier value reached that position.
    std::vector<SpawnSlot> slots;
    for (const std::string& name : names) {
        slots.push_back({1, 0, name});
    }
    return slots;
}

// Positions in `selected` count through `before`, those in `carried` through `after`. In
// MovedInTheMap "hall" is selected at 0 and comes back as 1, because the new reading lists it
// second.
struct PairingRow {
    std::string name;
    std::vector<SpawnSlot> before;       ///< weapon spawn points as edited
    std::vector<std::string> after;      ///< names of the new reading, in map order
    std::vector<Values> values;          ///< of the new reading once paired
    std::vector<std::uint32_t> selected; ///< selected before
    std::vector<std::uint32_t> carried;  ///< selected after
    std::vector<std::string> lines;      ///< the findings as a message groups them
};

class Pairing : public ::testing::TestWithParam<PairingRow> {};

TEST_P(Pairing, CarriesValuesAndSelectionByName) {
    const PairingRow& row = GetParam();
    // The item "crate" stands in both readings of each row, so its values (7, 1) must come across
    // whatever happens to the weapons, and it must add no line to the findings.
    const core::MapState earlier = test::StateWith(row.before, {{7, 1, "crate"}});
    core::MapState later = test::StateWith(Fresh(row.after), {{1, 0, "crate"}});

    // The pairing is worked out while `later` still holds its fresh values; ApplyPairing then
    // writes the earlier delays and choices into it. The same pairing object afterwards answers
    // for the selection and the findings.
    const ReloadPairing pairing = PairReadings(earlier, later);
    ApplyPairing(later, pairing);

    EXPECT_THAT(ValuesOf(later, core::WeaponKind), ElementsAreArray(row.values));
    EXPECT_THAT(ValuesOf(later, core::ItemKind), ElementsAre(Values{7, 1}));
    // A selected position whose spawn point has no partner drops out: RenamedSpawnPoint selects 0
    // and 1, loses "yard" and keeps only 0.
    EXPECT_THAT(PairedPositions(pairing.Weapons, row.selected), ElementsAreArray(row.carried));
    EXPECT_THAT(GroupedFindingLines(pairing.Report, 20, ReloadHeading),
                ElementsAreArray(row.lines));
}

// Spawn points of one name pair by their order within that name. In FewerOfAName the delays 3 and
// 4 go to the two remaining "x"; the third, with delay 6, has no partner, so the selection {1, 2}
// shrinks to {1}. In MoreOfAName only the first "x" takes (3, 2) and the other two stay at (1, 0).
// The wording follows the counts: "1 of 3 ... is" when some remain, "2 ... are" without "of" when
// the whole name is gone.
INSTANTIATE_TEST_SUITE_P(
    ReloadPairing, Pairing,
    ::testing::Values(PairingRow{"SameSpawnPoints",
                                 {{5, 2, "hall"}, {9, 1, "yard"}},
                                 {"hall", "yard"},
                                 {{5, 2}, {9, 1}},
                                 {1},
                                 {1},
                                 {}},
                      PairingRow{"MovedInTheMap",
                                 {{5, 2, "hall"}, {9, 1, "yard"}},
                                 {"yard", "hall"},
                                 {{9, 1}, {5, 2}},
                                 {0},
                                 {1},
                                 {}},
                      PairingRow{"RenamedSpawnPoint",
                                 {{5, 2, "hall"}, {9, 1, "yard"}},
                                 {"hall", "court"},
                                 {{5, 2}, {1, 0}},
                                 {0, 1},
                                 {0},
                                 {"No longer in the map:",
                                  "  weapon spawn point \"yard\" is no longer in the map",
                                  "New since the last reading (least delay, no choice):",
                                  "  weapon spawn point \"court\" is new since the last reading"}},
                      PairingRow{"FewerOfAName",
                                 {{3, 0, "x"}, {4, 1, "x"}, {6, 2, "x"}},
                                 {"x", "x"},
                                 {{3, 0}, {4, 1}},
                                 {1, 2},
                                 {1},
                                 {"No longer in the map:",
                                  "  1 of 3 weapon spawn points \"x\" is no longer in the map"}},
                      PairingRow{
                          "MoreOfAName",
                          {{3, 2, "x"}},
                          {"x", "x", "x"},
                          {{3, 2}, {1, 0}, {1, 0}},
                          {0},
                          {0},
                          {"New since the last reading (least delay, no choice):",
                           "  2 of 3 weapon spawn points \"x\" are new since the last reading"}},
                      PairingRow{"AllOfANameGone",
                                 {{3, 2, "x"}, {5, 1, "x"}, {8, 2, "w"}},
                                 {"w"},
                                 {{8, 2}},
                                 {0, 1},
                                 {},
                                 {"No longer in the map:",
                                  "  2 weapon spawn points \"x\" are no longer in the map"}}),
    RowName());

TEST(ReloadPairing, KindsArePairedApart) {
    // The same name as weapon and as item: each takes the values of its own kind.
    const core::MapState earlier = test::StateWith({{5, 2, "a"}}, {{9, 1, "a"}});
    core::MapState later = test::StateWith({{1, 0, "a"}}, {{1, 0, "a"}});
    const ReloadPairing pairing = PairReadings(earlier, later);
    ApplyPairing(later, pairing);
    EXPECT_THAT(ValuesOf(later, core::WeaponKind), ElementsAre(Values{5, 2}));
    EXPECT_THAT(ValuesOf(later, core::ItemKind), ElementsAre(Values{9, 1}));
    // The count covers both kinds together: one weapon and one item spawn point took values.
    EXPECT_EQ(pairing.Report.SpawnPointsSet, 2);
    EXPECT_TRUE(pairing.Report.Findings.empty());
}

TEST(ReloadPairing, ManySpawnPointsOfOneNamePairInOrder) {
    constexpr int Spawns = 5000;
    std::vector<SpawnSlot> before;
    for (int i = 0; i < Spawns; ++i) {
        // Delays run from 1 to 60 and start again, so neighbours differ and a pairing that slips
        // by one position shows at once: position 0 would get 2 instead of 1.
        before.push_back({static_cast<std::int16_t>(i % 60 + 1), 0, "x"});
    }
    const core::MapState earlier = test::StateWith(before, {});
    core::MapState later = test::StateWith(std::vector<SpawnSlot>(Spawns - 1, {1, 0, "x"}), {});
    const ReloadPairing pairing = PairReadings(earlier, later);
    ApplyPairing(later, pairing);
    for (int i = 0; i < Spawns - 1; ++i) {
        // ASSERT stops at the first wrong position, which `i` names, instead of reporting
        // thousands of them.
        ASSERT_EQ(later.WeaponSpawns[static_cast<std::size_t>(i)].Delay, i % 60 + 1) << i;
    }
    // The size must be certain before Findings[0] is read. A single finding also shows that the
    // missing spawn point is reported by name and count, not pair by pair.
    ASSERT_EQ(pairing.Report.Findings.size(), 1u);
    EXPECT_EQ(pairing.Report.Findings[0].Text,
              "1 of 5000 weapon spawn points \"x\" is no longer in the map");
}

} // namespace
} // namespace tambrix::loadout
