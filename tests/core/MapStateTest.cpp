/*
 * Checks how a map state edits its weapon and item spawn tables, how it records an open map and
 * what a reset clears. A change takes positions and updates, writes the table of the given kind
 * and returns an edit with the positions that really changed and their values before and after.
 * That edit is enough to undo the change, which one test does by feeding it back in. The tests
 * begin with the same small state, built afresh each time, so none depends on another.
 */
#include "core/MapState.h"

#include "RowName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace tambrix::core {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

/// Three weapon spawn points and, beyond the count, an entry that is no spawn point; one item.
MapState ThreeWeapons() {
    MapState state;
    // Four slots with a count of three: position 3 lies inside the table but beyond the count, so
    // a change that checked only the table size would be caught.
    state.WeaponSpawns = {{5, 0, "a"}, {5, 1, "b"}, {7, 2, "c"}, {0, 0, ""}};
    state.WeaponSpawnCount = 3;
    state.ItemSpawns = {{9, 1, "i"}, {0, 0, ""}};
    state.ItemSpawnCount = 1;
    return state;
}

// Copies every slot, including those beyond the count, so that a stray write there shows up in a
// comparison. The third field of a slot is left out.
std::vector<SpawnValues> Values(const std::vector<SpawnSlot>& table) {
    std::vector<SpawnValues> values;
    for (const SpawnSlot& slot : table) {
        values.push_back({slot.Delay, slot.Choice});
    }
    return values;
}

// Stands for an update field without a value, which leaves the delay or choice of that spawn point
// as it is.
constexpr std::nullopt_t Keep = std::nullopt;

// One call and its outcome. The updates hold either a single entry for all positions or one entry
// per position. The last three lists run in parallel: entry i of before and after belongs to entry
// i of changed, which is ascending and free of duplicates.
struct ChangeRow {
    std::string name;
    std::vector<std::uint32_t> positions;
    std::vector<SpawnUpdate> updates;
    std::vector<SpawnValues> table; ///< the weapon table's values afterwards
    std::vector<std::uint32_t> changed;
    std::vector<SpawnValues> before;
    std::vector<SpawnValues> after;
};

class Change : public ::testing::TestWithParam<ChangeRow> {};

TEST_P(Change, SetsTheSpawnPointsAndGivesBackWhatChanged) {
    const ChangeRow& row = GetParam();
    MapState state = ThreeWeapons();
    const SpawnEdit edit = state.Change(WeaponKind, row.positions, row.updates);
    EXPECT_THAT(Values(state.WeaponSpawns), ElementsAreArray(row.table));
    EXPECT_EQ(edit.Kind, WeaponKind);
    EXPECT_THAT(edit.Positions, ElementsAreArray(row.changed));
    EXPECT_THAT(edit.Before, ElementsAreArray(row.before));
    EXPECT_THAT(edit.After, ElementsAreArray(row.after));
    // The other kind is never touched.
    EXPECT_THAT(Values(state.ItemSpawns), ElementsAre(SpawnValues{9, 1}, SpawnValues{0, 0}));
}

// For positions 1, 0, 1 with updates {40, Keep}, {Keep, 2}, {Keep, 3}, spawn point 1 goes from {5,
// 1} to {40, 1} and then {40, 3}, while 0 goes from {5, 0} to {5, 2}. Each is reported once, with
// the values from before its first update and after its last. Since only the net result counts, a
// delay set to 9 and then back to 5 reports nothing. Two updates for three positions fit neither
// form, so the whole call changes nothing.
INSTANTIATE_TEST_SUITE_P(
    MapState, Change,
    ::testing::Values(
        ChangeRow{"OneDelayForAllLeavesTheChoices",
                  {0, 1, 2},
                  {{30, Keep}},
                  {{30, 0}, {30, 1}, {30, 2}, {0, 0}},
                  {0, 1, 2},
                  {{5, 0}, {5, 1}, {7, 2}},
                  {{30, 0}, {30, 1}, {30, 2}}},
        ChangeRow{"SpawnPointsThatHaveTheValueAreNotChanged",
                  {0, 1, 2},
                  {{5, Keep}},
                  {{5, 0}, {5, 1}, {5, 2}, {0, 0}},
                  {2},
                  {{7, 2}},
                  {{5, 2}}},
        ChangeRow{"OneChoiceForAllLeavesTheDelays",
                  {0, 2},
                  {{Keep, 1}},
                  {{5, 1}, {5, 1}, {7, 1}, {0, 0}},
                  {0, 2},
                  {{5, 0}, {7, 2}},
                  {{5, 1}, {7, 1}}},
        ChangeRow{"ValuesForEachPosition",
                  {0, 2},
                  {{11, 2}, {Keep, 0}},
                  {{11, 2}, {5, 1}, {7, 0}, {0, 0}},
                  {0, 2},
                  {{5, 0}, {7, 2}},
                  {{11, 2}, {7, 0}}},
        ChangeRow{"PositionsOutOfOrderComeBackAscending",
                  {2, 0},
                  {{1, Keep}, {2, Keep}},
                  {{2, 0}, {5, 1}, {1, 2}, {0, 0}},
                  {0, 2},
                  {{5, 0}, {7, 2}},
                  {{2, 0}, {1, 2}}},
        ChangeRow{"ARepeatedPositionTakesItsUpdatesInOrder",
                  {1, 0, 1},
                  {{40, Keep}, {Keep, 2}, {Keep, 3}},
                  {{5, 2}, {40, 3}, {7, 2}, {0, 0}},
                  {0, 1},
                  {{5, 0}, {5, 1}},
                  {{5, 2}, {40, 3}}},
        ChangeRow{"APositionSetBackToItsValueIsNoChange",
                  {0, 0},
                  {{9, Keep}, {5, Keep}},
                  {{5, 0}, {5, 1}, {7, 2}, {0, 0}},
                  {},
                  {},
                  {}},
        ChangeRow{"PositionsBeyondTheCountArePassedOver",
                  {3, 4, 1000},
                  {{30, 1}},
                  {{5, 0}, {5, 1}, {7, 2}, {0, 0}},
                  {},
                  {},
                  {}},
        ChangeRow{"UpdatesNeitherOneNorOneAPositionChangeNothing",
                  {0, 1, 2},
                  {{30, Keep}, {31, Keep}},
                  {{5, 0}, {5, 1}, {7, 2}, {0, 0}},
                  {},
                  {},
                  {}},
        ChangeRow{"NoUpdateChangesNothing", {0}, {}, {{5, 0}, {5, 1}, {7, 2}, {0, 0}}, {}, {}, {}}),
    test::RowName());

TEST(MapState, TheValuesBeforeTakeAChangeBackExactly) {
    MapState state = ThreeWeapons();
    const std::vector<SpawnValues> original = Values(state.WeaponSpawns);
    const std::vector<std::uint32_t> all{0, 1, 2};
    const SpawnUpdate update(12, 2);
    const SpawnEdit edit = state.Change(WeaponKind, all, std::span(&update, 1));
    // Turns each old pair into an update with both fields set. There is one per changed position,
    // in the same order as the edit's positions, which is the pairing the second call relies on.
    const std::vector<SpawnUpdate> back(edit.Before.begin(), edit.Before.end());
    const SpawnEdit undone = state.Change(WeaponKind, edit.Positions, back);
    EXPECT_THAT(Values(state.WeaponSpawns), ElementsAreArray(original));
    EXPECT_EQ(undone.Positions, edit.Positions);
    EXPECT_EQ(undone.Before, edit.After);
    EXPECT_EQ(undone.After, edit.Before);
}

TEST(MapState, ChangesTheItemTableForItems) {
    MapState state = ThreeWeapons();
    // Position 1 exists in the item table but lies beyond its count of one, so only position 0 is
    // changed.
    const std::vector<std::uint32_t> first{0, 1};
    const SpawnUpdate update(3, 0);
    const SpawnEdit edit = state.Change(ItemKind, first, std::span(&update, 1));
    EXPECT_EQ(edit.Kind, ItemKind);
    EXPECT_THAT(edit.Positions, ElementsAre(0u));
    EXPECT_THAT(Values(state.ItemSpawns), ElementsAre(SpawnValues{3, 0}, SpawnValues{0, 0}));
    EXPECT_EQ(Values(state.WeaponSpawns), Values(ThreeWeapons().WeaponSpawns));
}

TEST(MapState, IsOpenFromSetOpenMapUntilTheNextReset) {
    MapState state = ThreeWeapons();
    EXPECT_FALSE(state.IsMapOpen());
    state.SetOpenMap("maps/arena.vmf", MapKind::Editor);
    EXPECT_TRUE(state.IsMapOpen());
    EXPECT_EQ(state.MapPath, std::filesystem::path("maps/arena.vmf"));
    EXPECT_EQ(state.MapReader, MapKind::Editor);
    // Set before the reset to show that this flag survives it, while the path, the reader and the
    // spawn tables do not.
    state.ColorizeFlag = 1;
    ResetMapState(state);
    EXPECT_FALSE(state.IsMapOpen());
    EXPECT_TRUE(state.MapPath.empty());
    EXPECT_FALSE(state.MapReader.has_value());
    EXPECT_EQ(state.ColorizeFlag, 1);
    // After a reset the table still has two default slots although the count is zero, so the table
    // size doesn't tell how many spawn points there are.
    EXPECT_EQ(state.WeaponSpawns, std::vector<SpawnSlot>(2));
    EXPECT_EQ(state.WeaponSpawnCount, 0);
}

// The stored count is a plain number that can disagree with the table. The result is held between
// zero and the table size: 5 with two slots gives 2, and -1 gives 0.
TEST(MapState, SpawnCountNeverPassesTheTable) {
    MapState state = ThreeWeapons();
    EXPECT_EQ(state.SpawnCount(WeaponKind), 3u);
    EXPECT_EQ(state.SpawnCount(ItemKind), 1u);
    state.ItemSpawnCount = 5; // more than the table holds
    EXPECT_EQ(state.SpawnCount(ItemKind), 2u);
    state.ItemSpawnCount = -1;
    EXPECT_EQ(state.SpawnCount(ItemKind), 0u);
}

} // namespace
} // namespace tambrix::core
