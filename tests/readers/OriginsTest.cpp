/*
 * Checks that positions are read from map text and stay in step with the spawn tables. OriginOf
 * turns one block's origin into a point, or nothing when it is not three finite numbers.
 * SpawnPositionsOf does so for a state that OpenVmf, OpenBsp or CollectSpawners has filled, and
 * gives one optional position for each table entry. A missing or bad origin keeps its place as an
 * empty value, so position i belongs to entry i of its table.
 */
#include "readers/Origins.h"

#include "ReaderTestSupport.h"

#include "readers/BspReader.h"
#include "readers/MapGeometry.h"
#include "readers/MapLoader.h"
#include "readers/VmfReader.h"

#include <clocale>
#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>

namespace tambrix::readers {
namespace {

using ::testing::ElementsAre;
using ::testing::Optional;

struct OriginCase {
    const char* name;
    std::string block;
    std::optional<Point3> expected;
};

class Origin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(Origin, IsThreeFiniteNumbersOfTheFirstKey) {
    EXPECT_EQ(OriginOf(GetParam().block), GetParam().expected);
}

// The first "origin" key decides: when its value is "x", a good second one is not tried. Blanks
// and tabs may stand between key and value and between numbers, but a line break may not. So in
// "targetname" "origin" followed by a new line, the word is passed over as a value, and the real
// key below gives 4 5 6. One plus sign is allowed, "+-1" and a lone "+" are not. 1e999 is beyond
// the range of a double and is refused, not turned into infinity.
INSTANTIATE_TEST_SUITE_P(
    Cases, Origin,
    ::testing::Values(
        OriginCase{"Integers", "\"classname\" \"light\"\n\t\"origin\" \"-128 64 0\"\n",
                   Point3{-128, 64, 0}},
        OriginCase{"Fractions", "\"origin\" \"1.5 -0.25 .5\"", Point3{1.5, -0.25, 0.5}},
        OriginCase{"Exponents", "\"origin\" \"1e3 2E-1 -3e+2\"", Point3{1000, 0.2, -300}},
        OriginCase{"PlusSign", "\"origin\" \"+1 +2.5 3\"", Point3{1, 2.5, 3}},
        OriginCase{"TabsAndOuterBlanks", "\"origin\" \"  1\t2 \t 3  \"", Point3{1, 2, 3}},
        OriginCase{"FirstKeyCounts", "\"origin\" \"1 2 3\" \"origin\" \"4 5 6\"", Point3{1, 2, 3}},
        OriginCase{"FirstKeyCountsEvenWhenBad", "\"origin\" \"x\" \"origin\" \"4 5 6\"",
                   std::nullopt},
        OriginCase{"KeyIsCaseSensitive", "\"Origin\" \"1 2 3\"", std::nullopt},
        OriginCase{"KeyAndValueTwoSpacesApart", "\"origin\"  \"1 2 3\"", Point3{1, 2, 3}},
        OriginCase{"KeyAndValueATabApart", "\"classname\"\t\"light\"\n\"origin\"\t\"300 300 300\"",
                   Point3{300, 300, 300}},
        OriginCase{"KeyAndValueBlanksApart", "\"origin\" \t \t\"1 2 3\"", Point3{1, 2, 3}},
        OriginCase{"KeyAndValueTouching", "\"origin\"\"1 2 3\"", Point3{1, 2, 3}},
        OriginCase{"LineBreakBetweenKeyAndValue", "\"origin\"\n\"1 2 3\"", std::nullopt},
        OriginCase{"KeyNameAsAValueIsPassedOver",
                   "\"targetname\" \"origin\"\n\t\"origin\"\t\"4 5 6\"", Point3{4, 5, 6}},
        OriginCase{"OtherKeyEndingInOrigin", "\"lightorigin\" \"1 2 3\"", std::nullopt},
        OriginCase{"TwoNumbers", "\"origin\" \"1 2\"", std::nullopt},
        OriginCase{"FourNumbers", "\"origin\" \"1 2 3 4\"", std::nullopt},
        OriginCase{"Empty", "\"origin\" \"\"", std::nullopt},
        OriginCase{"CommaIsNoSeparator", "\"origin\" \"1,2,3\"", std::nullopt},
        OriginCase{"DecimalCommaIsNoNumber", "\"origin\" \"1,5 2 3\"", std::nullopt},
        OriginCase{"TrailingLetters", "\"origin\" \"1 2 3z\"", std::nullopt},
        OriginCase{"Infinity", "\"origin\" \"inf 2 3\"", std::nullopt},
        OriginCase{"NotANumber", "\"origin\" \"1 nan 3\"", std::nullopt},
        OriginCase{"Overflow", "\"origin\" \"1 2 1e999\"", std::nullopt},
        OriginCase{"Hexadecimal", "\"origin\" \"0x10 2 3\"", std::nullopt},
        OriginCase{"DoubleSign", "\"origin\" \"+-1 2 3\"", std::nullopt},
        OriginCase{"LoneSign", "\"origin\" \"+ 2 3\"", std::nullopt},
        OriginCase{"LineBreakIsNoBlank", "\"origin\" \"1\n2 3\"", std::nullopt},
        OriginCase{"NoClosingQuote", "\"origin\" \"1 2 3", std::nullopt},
        OriginCase{"NoKey", "\"classname\" \"qm_weaponspawner\"", std::nullopt}),
    test::RowName());

TEST(Origin, ReadsTheSameInAnyLocale) {
    // A decimal comma locale must not change what the map's numbers mean.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the next setlocale call may overwrite the string that the pointer leads to.
    const std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "no German locale on this system";
    }
    // Under a decimal comma, a parser that follows the locale, such as strtod, would stop at the
    // point and read 1 instead of 1.5.
    const auto origin = OriginOf("\"origin\" \"1.5 2 3\"");
    // The locale belongs to the whole process, so it is put back before the result is checked and
    // cannot reach later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_THAT(origin, Optional(Point3{1.5, 2, 3}));
}

// A whole entity of an editor map, ending in an "editor" sub-block. An empty `origin` leaves the
// key out altogether, which differs from a key with an empty value.
std::string Spawner(const std::string& classname, const std::string& name,
                    const std::string& origin) {
    return "entity\n{\n\t\"classname\" \"" + classname + "\"\n\t\"uniquename\" \"" + name + "\"\n" +
           (origin.empty() ? "" : "\t\"origin\" \"" + origin + "\"\n") + "\teditor\n\t{\n\t}\n}\n";
}

TEST(SpawnPositions, FollowTheSpawnTablesOfAnEditorMap) {
    test::TempDir dir;
    // The light must not take up a place, or w1 would get its 9 9 9. Item i0 has no origin and i1
    // only two numbers; both must still appear, as empty positions.
    const std::string map = Spawner("qm_weaponspawner", "w0", "1 2 3") +
                            Spawner("light", "l", "9 9 9") + Spawner("qm_itemspawner", "i0", "") +
                            Spawner("qm_weaponspawner", "w1", "-4.5 0 16") +
                            Spawner("qm_itemspawner", "i1", "7 8");
    core::MapState state = test::ResetState();
    ASSERT_TRUE(OpenVmf(state, dir.Write("map.vmf", map), 1, 1));
    const SpawnPositions positions = SpawnPositionsOf(state);
    EXPECT_THAT(positions.Weapons,
                ElementsAre(Optional(Point3{1, 2, 3}), Optional(Point3{-4.5, 0, 16})));
    EXPECT_THAT(positions.Items, ElementsAre(std::nullopt, std::nullopt));
}

TEST(SpawnPositions, KeysAndValuesTabsApartAsTheEditorMapAllows) {
    test::TempDir dir;
    const std::string map = "entity\n{\n\t\"classname\"\t\"qm_weaponspawner\"\n\t\"uniquename\"\t"
                            "\"w0\"\n\t\"origin\"\t\"300 300 300\"\n}\n";
    core::MapState state = test::ResetState();
    ASSERT_TRUE(OpenVmf(state, dir.Write("map.vmf", map), 1, 1));
    EXPECT_THAT(SpawnPositionsOf(state).Weapons, ElementsAre(Optional(Point3{300, 300, 300})));

    // The other entities of the overview, in an editor map and in a compiled one.
    const std::string light = "{\n\"classname\"\t\"light\"\n\"origin\"\t\"5 6 7\"\n}\n";
    // The overview is flat: the third number, 7, is dropped.
    EXPECT_THAT(EditorMapGeometry("entity\n" + light).Entities, ElementsAre(Point2{5, 6}));
    // CompiledMapGeometry must give the same for bare entity text as for a whole file whose header
    // leads to that text.
    EXPECT_THAT(CompiledMapGeometry(light).Entities, ElementsAre(Point2{5, 6}));
    EXPECT_THAT(CompiledMapGeometry(test::MakeBsp(light)).Entities, ElementsAre(Point2{5, 6}));
}

TEST(SpawnPositions, FollowTheSpawnTablesOfACompiledMap) {
    test::TempDir dir;
    // Here the keys stand in varying order, with "classname" last, so a position must be found on
    // either side of the name. The item comes before the weapon in the file, yet each goes to its
    // own list.
    const std::string lump = "{\n\"classname\" \"worldspawn\"\n}\n"
                             "{\n\"origin\" \"10 20 30\"\n\"uniquename\" \"i0\"\n"
                             "\"classname\" \"qm_itemspawner\"\n}\n"
                             "{\n\"origin\" \"1 1 1\"\n\"classname\" \"light\"\n}\n"
                             "{\n\"uniquename\" \"w0\"\n\"origin\" \"-8 0.5 2\"\n"
                             "\"classname\" \"qm_weaponspawner\"\n}\n";
    core::MapState state = test::ResetState();
    ASSERT_TRUE(OpenBsp(state, dir.Write("map.bsp", test::MakeBsp(lump)), 1, 1));
    const SpawnPositions positions = SpawnPositionsOf(state);
    EXPECT_THAT(positions.Weapons, ElementsAre(Optional(Point3{-8, 0.5, 2})));
    EXPECT_THAT(positions.Items, ElementsAre(Optional(Point3{10, 20, 30})));
}

TEST(SpawnPositions, RepeatedBlocksGiveOnePositionEach) {
    // Every "entity" before the same two braces is a spawn point of its own in the tables.
    core::MapState state = test::StateWithBlocks({});
    state.MapText = "\"classname\" \"qm_itemspawner\" \"origin\" \"5 6 7\"";
    // The text exists once, and the same stretch, offset 0 and its full length, is entered three
    // times. Positions must be counted per entry, not per distinct stretch of text.
    state.EntityBlocks.Append({0, static_cast<std::uint32_t>(state.MapText.size())}, 3);
    ASSERT_TRUE(CollectSpawners(state, MapKind::Editor, 1, 1));
    ASSERT_EQ(state.ItemSpawnCount, 3);
    EXPECT_THAT(SpawnPositionsOf(state).Items,
                ElementsAre(Optional(Point3{5, 6, 7}), Optional(Point3{5, 6, 7}),
                            Optional(Point3{5, 6, 7})));
}

// A table can hold blank slots while its count is 0, so the positions have to follow the counts;
// going by table size would give empty positions for spawners that do not exist.
TEST(SpawnPositions, NoneForAResetState) {
    const SpawnPositions positions = SpawnPositionsOf(test::ResetState());
    EXPECT_TRUE(positions.Weapons.empty());
    EXPECT_TRUE(positions.Items.empty());
}

} // namespace
} // namespace tambrix::readers
