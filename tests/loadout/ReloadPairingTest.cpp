// A map read again after a compile: which spawn points of the new reading take the values of the
// reading before, which names are gone or new, and where the selection goes.

#include "loadout/ReloadPairing.h"

#include "../readers/ReaderTestSupport.h"
#include "RowName.h"
#include "WorkedExample.h"

#include "readers/BspReader.h"
#include "readers/VmfReader.h"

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

// Reads as many entries as the state's spawn count, not as many as the table holds. A reset leaves
// two blank entries in a table, so a kind without spawn points still has entries there, and
// reading by table size would return them instead of an empty list.
std::vector<Values> ValuesOf(const core::MapState& state, core::SpawnKind kind) {
    std::vector<Values> values;
    for (std::size_t i = 0; i < state.SpawnCount(kind); ++i) {
        values.emplace_back(state.Table(kind)[i].Delay, state.Table(kind)[i].Choice);
    }
    return values;
}

/// Weapon spawn points of a new reading: the least delay (1) and no choice.
std::vector<SpawnSlot> Fresh(const std::vector<std::string>& names) {
    std::vector<SpawnSlot> slots;
    for (const std::string& name : names) {
        // The three values are delay, choice and name. No earlier spawn point in the rows below
        // has delay 1 and choice 0, so a {1, 0} among the expected values marks a spawn point that
        // took nothing over.
        slots.push_back({1, 0, name});
    }
    return slots;
}

// The states of such a row are built from delay, choice and name alone, so these rows are about
// matching by name. Ids and places come into play with the maps that Read parses.
struct PairingRow {
    std::string name;
    std::vector<SpawnSlot> before;       ///< weapon spawn points as edited
    std::vector<std::string> after;      ///< names of the new reading, in map order
    std::vector<Values> values;          ///< of the new reading once paired
    // Zero-based positions in the weapon table of the earlier reading, while `carried` holds
    // positions in the later one. In MovedInTheMap "hall" goes from position 0 to 1, so {0}
    // becomes {1}.
    std::vector<std::uint32_t> selected; ///< selected before
    std::vector<std::uint32_t> carried;  ///< selected after
    std::vector<std::string> lines;      ///< the findings as a message groups them
};

class Pairing : public ::testing::TestWithParam<PairingRow> {};

TEST_P(Pairing, CarriesValuesAndSelectionByName) {
    const PairingRow& row = GetParam();
    // The item "crate" is the same in all rows: it must arrive with {7, 1} whatever happens to the
    // weapons, which shows that the item table is paired as well and is not disturbed by the
    // weapon rows.
    const core::MapState earlier = test::StateWith(row.before, {{7, 1, "crate"}});
    core::MapState later = test::StateWith(Fresh(row.after), {{1, 0, "crate"}});

    const ReloadPairing pairing = PairReadings(earlier, later);
    // Pairing works out who belongs to whom, and this step writes the values into the new reading.
    // Without it `later` would keep delay 1 and choice 0 throughout.
    ApplyPairing(later, pairing);

    EXPECT_THAT(ValuesOf(later, core::WeaponKind), ElementsAreArray(row.values));
    EXPECT_THAT(ValuesOf(later, core::ItemKind), ElementsAre(Values{7, 1}));
    // A selected position without a partner drops out instead of pointing at some other spawn
    // point. In FewerOfAName {1, 2} becomes {1}, because the third "x" has no counterpart, and in
    // AllOfANameGone nothing stays selected.
    EXPECT_THAT(PairedPositions(pairing.Weapons, row.selected), ElementsAreArray(row.carried));
    EXPECT_THAT(GroupedFindingLines(pairing.Report, 20, ReloadHeading),
                ElementsAreArray(row.lines));
}

// Equal names pair in map order, first with first. FewerOfAName has delays 3, 4, 6 before and two
// places after, so 3 and 4 are kept and the one with 6 is reported. The total in a finding belongs
// to the side with the surplus: "1 of 3" counts the earlier reading, "2 of 3" in MoreOfAName the
// later one. When a whole name is gone, as in AllOfANameGone, the line gives the count without a
// total.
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

/// One spawner entity of a map: its name, its editor id and its place as the map writes them
/// (empty: the key is left out).
struct Entity {
    std::string name;
    // Text rather than a number, because it is pasted into the map as it stands. Two entities may
    // share an id, and some rows depend on that.
    std::string id;
    std::string origin;
    // Picks the item spawner class; left out of a row's braces, the entity is a weapon spawner.
    bool item = false;
};

/// The map text of `entities` as an editor or a compiler writes it, each with its solid or its
/// editor block where an editor map has them.
std::string MapText(const std::vector<Entity>& entities, core::MapKind kind) {
    const bool vmf = kind == core::MapKind::Editor;
    std::string text = vmf ? "world\n{\n\t\"id\" \"1\"\n\t\"classname\" \"worldspawn\"\n}\n"
                           : "{\n\"classname\" \"worldspawn\"\n}\n";
    for (const Entity& entity : entities) {
        // An empty value yields an empty string, so the whole line disappears and the reader meets
        // an entity without that key, not one with an empty value. The rows without ids rely on
        // this.
        const auto key = [&](const std::string& name, const std::string& value) {
            return value.empty() ? std::string()
                                 : (vmf ? "\t\"" : "\"") + name + "\" \"" + value + "\"\n";
        };
        text += vmf ? "entity\n{\n" : "{\n";
        // The same id goes under a different key in each format: "id" in an editor map, "hammerid"
        // in a compiled one.
        text += key(vmf ? "id" : "hammerid", entity.id);
        text += key("classname", entity.item ? "qm_itemspawner" : "qm_weaponspawner");
        text += key("uniquename", entity.name) + key("origin", entity.origin);
        // The solid puts a second "id" key inside the entity's block, one level deeper. It is the
        // entity's id with a 0 appended, so entity 11 holds solid 110 and the two can be told
        // apart.
        text += vmf ? "\tsolid\n\t{\n\t\t\"id\" \"" + entity.id + "0\"\n\t}\n}\n" : "}\n";
    }
    // The entity text of a compiled map ends with a zero byte. It is built with an explicit
    // length, since appending the literal "\0" would be taken as an empty C string and add
    // nothing.
    return vmf ? text : text + std::string(1, '\0');
}

// Writes the entities to a map file and opens it with the reader for that format, so that ids and
// places reach the state the way they do from a map, not by being set by hand.
core::MapState Read(const std::vector<Entity>& entities, core::MapKind kind) {
    readers::test::TempDir dir;
    core::MapState state = readers::test::ResetState();
    const core::Status read =
        kind == core::MapKind::Editor
            ? readers::OpenVmf(state, dir.Write("map.vmf", MapText(entities, kind)), 1, 1)
            : readers::OpenBsp(
                  state, dir.Write("map.bsp", readers::test::MakeBsp(MapText(entities, kind))), 1,
                  1);
    // A non-fatal check, because GoogleTest's ASSERT macros cannot be used in a function that
    // returns a value. After a failed read the state is still returned and the caller's
    // comparisons run on it.
    EXPECT_TRUE(read);
    return state;
}

struct RenameRow {
    std::string name;
    // The map format, not weapon or item. Both readings of a row use the same one.
    core::MapKind kind;
    std::vector<Entity> before; ///< the n-th weapon and item spawn point get delay 10 + n, choice 1
    std::vector<Entity> after;
    // In the order of `after`, not of `before`: in TwoSwappedByName "b" comes first and brings 11,
    // the delay it had in second position.
    std::vector<Values> weapons; ///< of the new reading once paired
    std::vector<Values> items;
    std::vector<std::string> lines; ///< the findings as a message groups them
};

class Renames : public ::testing::TestWithParam<RenameRow> {};

TEST_P(Renames, AreFollowedByEditorIdThenByPlace) {
    const RenameRow& row = GetParam();
    core::MapState earlier = Read(row.before, row.kind);
    for (const core::SpawnKind kind : {core::WeaponKind, core::ItemKind}) {
        for (std::uint32_t i = 0; i < earlier.SpawnCount(kind); ++i) {
            // Delays differ within a kind, so an expected value tells which earlier spawn point it
            // came from: 10 is the first, 11 the second. Counting restarts for items, so the first
            // item has 10 too.
            const core::SpawnUpdate update(static_cast<std::int16_t>(10 + i), std::int16_t{1});
            earlier.Change(kind, std::vector<std::uint32_t>{i}, std::vector{update});
        }
    }
    // Read after the edits and left unedited, so its spawn points start with delay 1 and choice 0.
    // A spawn point that finds no partner is expected to keep exactly that.
    core::MapState later = Read(row.after, row.kind);

    const ReloadPairing pairing = PairReadings(earlier, later);
    ApplyPairing(later, pairing);

    EXPECT_THAT(ValuesOf(later, core::WeaponKind), ElementsAreArray(row.weapons));
    EXPECT_THAT(ValuesOf(later, core::ItemKind), ElementsAreArray(row.items));
    EXPECT_THAT(GroupedFindingLines(pairing.Report, 20, ReloadHeading),
                ElementsAreArray(row.lines));
    // The selection goes where the values went.
    for (const core::SpawnKind kind : {core::WeaponKind, core::ItemKind}) {
        const KindPairing& paired = pairing.Of(kind);
        for (std::uint32_t i = 0; i < earlier.SpawnCount(kind); ++i) {
            // Asks for one position at a time, so that the answer can be traced to a single
            // earlier spawn point.
            const std::vector<std::uint32_t> carried = PairedPositions(paired, {i});
            for (const std::uint32_t now : carried) {
                // With distinct delays inside a kind, an equal delay means that the selection
                // landed on the very spawn point that took the values.
                EXPECT_EQ(later.Table(kind)[now].Delay, earlier.Table(kind)[i].Delay);
            }
            // A negative entry in `NewOf` means no partner. Checking the size matters because the
            // loop above passes without comparing anything when the list is empty.
            EXPECT_EQ(carried.size(), paired.NewOf[i] >= 0 ? 1u : 0u);
        }
    }
}

constexpr core::MapKind Vmf = core::MapKind::Editor;
constexpr core::MapKind Bsp = core::MapKind::Compiled;
const std::string RenamedHeading = "Renamed since the last reading:";
const std::string GoneHeading = "No longer in the map:";
const std::string NewHeading = "New since the last reading (least delay, no choice):";

// Spells the finding out in full, with the two spaces that indent it below its heading. The kind
// defaults to weapon, and ItemsToo passes "item".
std::string Renamed(const std::string& from, const std::string& to, const char* kind = "weapon") {
    return "  " + std::string(kind) + " spawn point \"" + from + "\" is now \"" + to +
           "\" (kept its values)";
}
// Covers weapons alone, so KindsApart writes its item lines out by hand.
std::string Gone(const std::string& name) {
    return "  weapon spawn point \"" + name + "\" is no longer in the map";
}
std::string New(const std::string& name) {
    return "  weapon spawn point \"" + name + "\" is new since the last reading";
}

// The half unit is inclusive: 64 to 64.5 still pairs, while 64 to 64.6 in MovedAndRenamed does
// not. In IdsBeforePlaces "p2" stands where "p" stood but has the id of "q", so it takes 11 from
// "q", and "q2" takes 10 from "p". "r" keeps 12 by name, although its id changed and it now shares
// a place with "p2". In KindsApart id and place both match, but across weapon and item, so nothing
// is carried. Renames are listed in the order of the new reading, lost names in that of the
// earlier one.
INSTANTIATE_TEST_SUITE_P(
    ReloadPairing, Renames,
    ::testing::Values(
        // Renamed and moved in the editor: its entity's id is all that stayed.
        RenameRow{"RenameKeepingTheId",
                  Vmf,
                  {{"w_01", "10", "0 0 0"}, {"w_02", "11", "64 0 0"}},
                  {{"w_01", "10", "0 0 0"}, {"w_02_renamed", "11", "128 0 0"}},
                  {{10, 1}, {11, 1}},
                  {},
                  {RenamedHeading, Renamed("w_02", "w_02_renamed")}},
        // Copied and pasted under a new name, the original deleted: a new id, the same place
        // (within half a unit on every axis).
        RenameRow{"RenameWithTheIdLostButThePlaceKept",
                  Vmf,
                  {{"w_01", "10", "0 0 0"}, {"w_02", "11", "64 32 -16"}},
                  {{"w_01", "10", "0 0 0"}, {"w_02_renamed", "95", "64.5 31.5 -16.25"}},
                  {{10, 1}, {11, 1}},
                  {},
                  {RenamedHeading, Renamed("w_02", "w_02_renamed")}},
        // Names first: two spawn points that swapped names swap values, whatever their ids
        // and places say.
        RenameRow{"TwoSwappedByName",
                  Vmf,
                  {{"a", "10", "0 0 0"}, {"b", "11", "64 0 0"}},
                  {{"b", "10", "0 0 0"}, {"a", "11", "64 0 0"}},
                  {{11, 1}, {10, 1}},
                  {},
                  {}},
        RenameRow{"MovedAndRenamed",
                  Vmf,
                  {{"w_01", "10", "0 0 0"}, {"w_02", "11", "64 0 0"}},
                  {{"w_01", "10", "0 0 0"}, {"w_03", "12", "64.6 0 0"}},
                  {{10, 1}, {1, 0}},
                  {},
                  {GoneHeading, Gone("w_02"), NewHeading, New("w_03")}},
        RenameRow{"CompiledMapWithHammerid",
                  Bsp,
                  {{"w_01", "10", "0 0 0"}, {"w_02", "11", "64 0 0"}},
                  {{"w_01", "10", "0 0 0"}, {"w_02_renamed", "11", "300 0 0"}},
                  {{10, 1}, {11, 1}},
                  {},
                  {RenamedHeading, Renamed("w_02", "w_02_renamed")}},
        RenameRow{"CompiledMapWithoutHammerid",
                  Bsp,
                  {{"w_01", "", "0 0 0"}, {"w_02", "", "64 0 0"}, {"w_03", "", "128 0 0"}},
                  {{"w_01", "", "0 0 0"}, {"w_02_renamed", "", "64 0 0"}, {"w_04", "", "512 0 0"}},
                  {{10, 1}, {11, 1}, {1, 0}},
                  {},
                  {RenamedHeading, Renamed("w_02", "w_02_renamed"), GoneHeading, Gone("w_03"),
                   NewHeading, New("w_04")}},
        // An id two spawn points share tells neither apart, on either side.
        RenameRow{"IdsSharedOnBothSides",
                  Vmf,
                  {{"x", "7", "0 0 0"}, {"y", "7", "64 0 0"}},
                  {{"x2", "7", "500 0 0"}, {"y2", "7", "600 0 0"}},
                  {{1, 0}, {1, 0}},
                  {},
                  {GoneHeading, Gone("x"), Gone("y"), NewHeading, New("x2"), New("y2")}},
        RenameRow{"IdSharedBefore",
                  Vmf,
                  {{"x", "7", "0 0 0"}, {"y", "7", "64 0 0"}},
                  {{"z", "7", "500 0 0"}},
                  {{1, 0}},
                  {},
                  {GoneHeading, Gone("x"), Gone("y"), NewHeading, New("z")}},
        // A place where two spawn points stand on the other side tells neither apart.
        RenameRow{"PlaceMatchingTwoBefore",
                  Vmf,
                  {{"a", "", "0 0 0"}, {"b", "", "0.4 0 0"}},
                  {{"c", "", "0.2 0 0"}},
                  {{1, 0}},
                  {},
                  {GoneHeading, Gone("a"), Gone("b"), NewHeading, New("c")}},
        RenameRow{"PlaceMatchingTwoAfter",
                  Vmf,
                  {{"a", "", "0 0 0"}},
                  {{"c", "", "0 0 0.5"}, {"d", "", "0 0 -0.5"}},
                  {{1, 0}, {1, 0}},
                  {},
                  {GoneHeading, Gone("a"), NewHeading, New("c"), New("d")}},
        // Ids come before places; the spawn points paired by name are out of both passes.
        RenameRow{"IdsBeforePlaces",
                  Vmf,
                  {{"p", "1", "0 0 0"}, {"q", "2", "64 0 0"}, {"r", "3", "128 0 0"}},
                  {{"p2", "2", "0 0 0"}, {"q2", "1", "64 0 0"}, {"r", "9", "0 0 0"}},
                  {{11, 1}, {10, 1}, {12, 1}},
                  {},
                  {RenamedHeading, Renamed("q", "p2"), Renamed("p", "q2")}},
        RenameRow{"KindsApart",
                  Vmf,
                  {{"w", "5", "0 0 0"}, {"i", "6", "64 0 0", true}},
                  {{"w2", "6", "64 0 0"}, {"i2", "5", "0 0 0", true}},
                  {{1, 0}},
                  {{1, 0}},
                  {GoneHeading, Gone("w"), "  item spawn point \"i\" is no longer in the map",
                   NewHeading, New("w2"),
                   "  item spawn point \"i2\" is new since the last reading"}},
        RenameRow{"ItemsToo",
                  Bsp,
                  {{"w", "5", "0 0 0"}, {"i", "6", "64 0 0", true}},
                  {{"w", "5", "0 0 0"}, {"i2", "6", "64 0 0", true}},
                  {{10, 1}},
                  {{10, 1}},
                  {RenamedHeading, Renamed("i", "i2", "item")}}),
    RowName());

TEST(ReloadPairing, KindsArePairedApart) {
    // The same name as weapon and as item: each takes the values of its own kind.
    const core::MapState earlier = test::StateWith({{5, 2, "a"}}, {{9, 1, "a"}});
    core::MapState later = test::StateWith({{1, 0, "a"}}, {{1, 0, "a"}});
    const ReloadPairing pairing = PairReadings(earlier, later);
    ApplyPairing(later, pairing);
    EXPECT_THAT(ValuesOf(later, core::WeaponKind), ElementsAre(Values{5, 2}));
    EXPECT_THAT(ValuesOf(later, core::ItemKind), ElementsAre(Values{9, 1}));
    // The count spans both kinds: one weapon and one item make 2.
    EXPECT_EQ(pairing.Report.SpawnPointsSet, 2);
    // A match by name is the ordinary case and leaves no finding.
    EXPECT_TRUE(pairing.Report.Findings.empty());
}

TEST(ReloadPairing, ManySpawnPointsOfOneNamePairInOrder) {
    constexpr int Spawns = 5000;
    std::vector<SpawnSlot> before;
    for (int i = 0; i < Spawns; ++i) {
        // Delays run from 1 to 60 and start over, so neighbours differ and a pairing shifted by
        // one position would show at once. Position 59 gets 60, position 60 gets 1 again.
        before.push_back({static_cast<std::int16_t>(i % 60 + 1), 0, "x"});
    }
    const core::MapState earlier = test::StateWith(before, {});
    // One spawn point fewer than before, all with delay 1. Pairing in order leaves the last
    // earlier one, position 4999 with delay 20, without a partner.
    core::MapState later = test::StateWith(std::vector<SpawnSlot>(Spawns - 1, {1, 0, "x"}), {});
    const ReloadPairing pairing = PairReadings(earlier, later);
    ApplyPairing(later, pairing);
    for (int i = 0; i < Spawns - 1; ++i) {
        // Stops at the first mismatch and prints its position, where a non-fatal check could
        // report thousands of lines for a single shift.
        ASSERT_EQ(later.WeaponSpawns[static_cast<std::size_t>(i)].Delay, i % 60 + 1) << i;
    }
    // Has to be fatal, since the next check reads the first finding and would index an empty list
    // if there were none. The size of 1 also shows that equal names are summed up in one finding.
    ASSERT_EQ(pairing.Report.Findings.size(), 1u);
    EXPECT_EQ(pairing.Report.Findings[0].Text,
              "1 of 5000 weapon spawn points \"x\" is no longer in the map");
}

} // namespace
} // namespace tambrix::loadout
