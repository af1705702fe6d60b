// Loadout files as users hand them in, read and applied to one small map: what each spawn point
// ends with and what the user is told, line by line; and the files that are refused.

#include "loadout/LoadoutImport.h"

#include "RowName.h"
#include "WorkedExample.h"

#include "loadout/LoadoutReader.h"
#include "loadout/LoadoutWriter.h"

#include <algorithm>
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

/// Delay and choice of one spawn point after the import.
using Values = std::pair<int, int>;

/// Weapons "spawn hall", "yard", "yard" (two spawn points share it) and the item "crate", every
/// one at delay 1 with the first entity after the pick list's "None". Delays run from 1 to 60.
core::MapState Map() {
    return test::StateWith({{1, 1, "spawn hall"}, {1, 1, "yard"}, {1, 1, "yard"}},
                           {{1, 1, "crate"}});
}

// The count comes separately from the table and bounds the loop, so only that many entries are
// compared. It must not be larger than the table, since the index is not checked.
std::vector<Values> ValuesOf(const std::vector<SpawnSlot>& table, std::int32_t count) {
    std::vector<Values> values;
    for (std::int32_t i = 0; i < count; ++i) {
        const SpawnSlot& slot = table[static_cast<std::size_t>(i)];
        values.emplace_back(slot.Delay, slot.Choice);
    }
    return values;
}

// One file and all that must follow from it. The weapon values go by position, so the two yards
// are told apart by order alone.
struct FileRow {
    std::string name;
    std::string text;
    std::vector<Values> weapons; ///< hall, yard, yard
    Values crate;
    int set;                           ///< spawn points that took a value
    std::vector<std::string> findings; ///< as the user reads them, in report order
};

// The values Map() starts with. A spawn point that ends with them may have taken nothing or have
// been given the same values again; the row's count of set spawn points tells the two apart.
const Values Untouched{1, 1};

/// The loadout the program writes for the map after a user set it: hall 7 weapon_beta, the
/// yards 8 nothing and 9 weapon_beta, the crate 5 nothing; as saved, with a final line break.
std::string SavedText() {
    // The numbers are places in the pick list: 0 is "None", written as an empty value, and 2 is
    // "weapon_beta". The two yards are written as two blocks of one name, which is why reading the
    // program's own file still gives a finding about a name given more than once.
    const core::MapState state =
        test::StateWith({{7, 2, "spawn hall"}, {8, 0, "yard"}, {9, 2, "yard"}}, {{5, 0, "crate"}});
    return BuildLoadoutText(state, test::ExamplePickLists()) + "\r\n";
}

/// A text whose lines are joined by the given line breaks in turn.
std::string Joined(const std::vector<std::string>& lines, const std::vector<std::string>& breaks) {
    // Line i takes break i modulo the number of breaks. With CRLF, LF and CR, the first line ends
    // in CRLF, the second in LF, the third in CR and the fourth in CRLF again. The list of breaks
    // must not be empty, or the modulo would divide by zero.
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i] + breaks[i % breaks.size()];
    }
    return text;
}

// The number of lines matters: "item_gamma" must stay the 26th, since the finding below names that
// line. Every kind of line break has to lead to the same number.
const std::vector<std::string> PlainLines = {"MapLoadouts",
                                             "{",
                                             "WeaponLoadouts",
                                             "{",
                                             "\"Normal\"",
                                             "{",
                                             "spawn hall",
                                             "{",
                                             "delay \"7\"",
                                             "entities",
                                             "{",
                                             "\"weapon_beta\"",
                                             "}",
                                             "}",
                                             "}",
                                             "}",
                                             "ItemLoadouts",
                                             "{",
                                             "\"Normal\"",
                                             "{",
                                             "crate",
                                             "{",
                                             "delay \"5\"",
                                             "entities",
                                             "{",
                                             "\"item_gamma\"",
                                             "}",
                                             "}",
                                             "}",
                                             "}",
                                             "}"};

// The pick list for items lacks "item_gamma", so the crate takes its delay of 5 but keeps its
// choice.
const std::string ItemGammaOnLine26 =
    "line 26: entity \"item_gamma\" of \"crate\" is not in the item pick list; its choice stays "
    "as it was";
// Two spawn points that share a name make one finding with a count, not two findings.
const std::string YardsAreNew = "2 weapon spawn points \"yard\" are new since this loadout: not "
                                "in the file, they keep their values";
const std::string CrateIsNew =
    "item spawn point \"crate\" is new since this loadout: not in the file, it keeps its values";
const std::string HallIsNew = "weapon spawn point \"spawn hall\" is new since this loadout: not "
                              "in the file, it keeps its values";

std::vector<FileRow> FileRows() {
    return {
        {"AsTheProgramSavesIt",
         SavedText(),
         {{7, 2}, {8, 0}, {9, 2}},
         {5, 0},
         4,
         {"line 24: weapon spawn point \"yard\" is given more than once (first on line 16); its "
          "blocks go to the spawn points of that name in map order"}},
        {"TabsLfBracesOnNameLinesNoFinalBreak",
         "MapLoadouts {\n"
         "\tWeaponLoadouts {\n"
         "\t\t\"Normal\" {\n"
         "\t\t\tspawn hall {\n"
         "\t\t\t\tdelay \"7\"\n"
         "\t\t\t\tentities { \"weapon_beta\" }\n"
         "\t\t\t}\n"
         "\t\t\tyard {\n"
         "\t\t\t\tdelay \"8.00\"\n"
         "\t\t\t\tentities {\n"
         "\n"
         "\t\t\t\t\t\"\"\n"
         "\t\t\t\t}\n"
         "\t\t\t}\n"
         "\t\t}\n"
         "\t}\n"
         "\tItemLoadouts {\n"
         "\t\t\"Normal\" {\n"
         "\t\t\tcrate { delay \"5\" entities { \"item_alpha\" } }\n"
         "\t\t}\n"
         "\t}\n"
         "}",
         {{7, 2}, {8, 0}, {8, 0}},
         {5, 1},
         4,
         {}},
        {"CrLineBreaks",
         Joined(PlainLines, {"\r"}),
         {{7, 2}, Untouched, Untouched},
         {5, 1},
         2,
         {YardsAreNew, ItemGammaOnLine26}},
        {"MixedLineBreaks",
         Joined(PlainLines, {"\r\n", "\n", "\r"}),
         {{7, 2}, Untouched, Untouched},
         {5, 1},
         2,
         {YardsAreNew, ItemGammaOnLine26}},
        {"CommentsAndNoIndentation",
         "// my loadout for the hall\n"
         "MapLoadouts\n"
         "{\n"
         "WeaponLoadouts // weapons\n"
         "{\n"
         "\"Normal\"\n"
         "{\n"
         "spawn hall // the big hall\n"
         "{\n"
         "delay \"7\" // seven seconds\n"
         "entities\n"
         "{\n"
         "\"weapon_beta\" // not \"weapon_alpha\"\n"
         "}\n"
         "}\n"
         "}\n"
         "}\n"
         "}\n",
         {{7, 2}, Untouched, Untouched},
         Untouched,
         1,
         {YardsAreNew, CrateIsNew}},
        {"UnquotedAnyLetterCaseEntitiesFirst",
         "MAPLOADOUTS\r\n"
         "{\r\n"
         "  weaponloadouts\r\n"
         "  {\r\n"
         "    normal\r\n"
         "    {\r\n"
         "      spawn hall\r\n"
         "      {\r\n"
         "        DELAY 7.0\r\n"
         "        Entities\r\n"
         "        {\r\n"
         "          weapon_beta\r\n"
         "        }\r\n"
         "      }\r\n"
         "      \"yard\"\r\n"
         "      {\r\n"
         "        \"Delay\" \"8\"\r\n"
         "        ENTITIES\r\n"
         "        {\r\n"
         "          \"WEAPON_ALPHA\"\r\n"
         "        }\r\n"
         "      }\r\n"
         "    }\r\n"
         "  }\r\n"
         "  ItemLoadouts { Normal { crate { entities { item_alpha } delay 5 } } }\r\n"
         "}\r\n",
         {{7, 2}, {8, 1}, {8, 1}},
         {5, 1},
         4,
         {}},
        {"ByteOrderMark",
         "\xEF\xBB\xBFMapLoadouts\r\n{\r\nItemLoadouts{Normal{crate{delay 5}}}}",
         {Untouched, Untouched, Untouched},
         {5, 1},
         1,
         {HallIsNew, YardsAreNew}},
        {"FindingsOfEveryKind",
         "MapLoadouts\n"                          // 1
         "{\n"                                    // 2
         "    WeaponLoadouts\n"                   // 3
         "    {\n"                                // 4
         "        \"Normal\"\n"                   // 5
         "        {\n"                            // 6
         "            spawn hall\n"               // 7
         "            {\n"                        // 8
         "                delay  \"5.5\"\n"       // 9
         "                entities\n"             // 10
         "                {\n"                    // 11
         "                    \"weapon_gamma\"\n" // 12
         "                }\n"                    // 13
         "            }\n"                        // 14
         "            cellar\n"                   // 15
         "            {\n"                        // 16
         "                delay  \"3.0\"\n"       // 17
         "            }\n"                        // 18
         "            yard\n"                     // 19
         "            {\n"                        // 20
         "                delay  \"99\"\n"        // 21
         "                entities\n"             // 22
         "                {\n"                    // 23
         "                }\n"                    // 24
         "                color \"red\"\n"        // 25
         "            }\n"                        // 26
         "        }\n"                            // 27
         "        \"Hard\"\n"                     // 28
         "        {\n"                            // 29
         "            yard { delay 4 }\n"         // 30
         "        }\n"                            // 31
         "    }\n"                                // 32
         "    Extras\n"                           // 33
         "    {\n"                                // 34
         "    }\n"                                // 35
         "}\n"                                    // 36
         "trailing\n",                            // 37
         {Untouched, Untouched, Untouched},
         Untouched,
         0,
         {"line 15: weapon spawn point \"cellar\" is not in the map", CrateIsNew,
          "line 12: entity \"weapon_gamma\" of \"spawn hall\" is not in the weapon pick list; its "
          "choice stays as it was",
          "line 22: the entities of \"yard\" hold no value; its choice stays as it was",
          "line 9: delay \"5.5\" of \"spawn hall\" is not a whole number; its delay stays as it "
          "was",
          "line 21: delay \"99\" of \"yard\" is outside the range 1 to 60 of the settings; its "
          "delay stays as it was",
          "line 25: ignored key \"color\" in \"yard\"",
          "line 28: ignored loadout \"Hard\"; only \"Normal\" is read",
          "line 33: ignored section \"Extras\"; only \"WeaponLoadouts\" and \"ItemLoadouts\" are "
          "read",
          "line 37: ignored text after the \"MapLoadouts\" block"}},
        {"MoreBlocksThanSpawnPoints",
         "MapLoadouts{WeaponLoadouts{Normal{\n"
         "yard{delay 2}\n"
         "yard{delay 3}\n"
         "yard{delay 4}\n"
         "}}}",
         {Untouched, {2, 1}, {3, 1}},
         Untouched,
         2,
         {"line 4: block 3 of weapon spawn point \"yard\" is not applied: the map has 2 of that "
          "name",
          HallIsNew, CrateIsNew,
          "line 3: weapon spawn point \"yard\" is given more than once (first on line 2); its "
          "blocks go to the spawn points of that name in map order"}},
        {"NamesMatchByteForByteAndKind",
         "MapLoadouts{\n"
         "WeaponLoadouts{Normal{\n"
         "Spawn Hall{delay 2}\n"
         "spawn  hall{delay 3}\n"
         "}}\n"
         "ItemLoadouts{Normal{\n"
         "yard{delay 4}\n"
         "crate{delay 6}\n"
         "}}}",
         {Untouched, Untouched, Untouched},
         {6, 1},
         1,
         {"line 3: weapon spawn point \"Spawn Hall\" is not in the map; did you mean \"spawn "
          "hall\"?",
          "line 4: weapon spawn point \"spawn  hall\" is not in the map",
          "line 7: item spawn point \"yard\" is not in the map", HallIsNew, YardsAreNew}},
        {"DelaysAndEntitiesByTheirRules",
         "MapLoadouts{WeaponLoadouts{Normal{\n"
         "spawn hall{delay \"-0\" entities{\"\"}}\n"
         "yard{delay \"60.000\" entities{\"weapon_alpha\" \"weapon_beta\"}}\n"
         "yard{delay \"5.\" entities{}}\n"
         "}}\n"
         "ItemLoadouts{Normal{crate{delay \" 2 \"}}}}",
         {{1, 0}, {60, 1}, Untouched},
         {2, 1},
         3,
         {"line 4: weapon spawn point \"yard\" is given more than once (first on line 3); its "
          "blocks go to the spawn points of that name in map order",
          "line 4: the entities of \"yard\" hold no value; its choice stays as it was",
          "line 2: delay \"-0\" of \"spawn hall\" is outside the range 1 to 60 of the settings; "
          "its delay stays as it was",
          "line 4: delay \"5.\" of \"yard\" is not a whole number; its delay stays as it was",
          "line 3: ignored value \"weapon_beta\" in the entities of \"yard\""}},
    };
}

// The rows also fix how a delay is read. "8.00", "60.000" and " 2 " count as whole numbers, while
// "5.5" and "5." do not. "-0" is read as a whole number but lies below the range, so it gets the
// other message. An entity given as "" means "None", while empty braces hold no value and leave
// the choice alone.
class LoadoutFiles : public ::testing::TestWithParam<FileRow> {};

// Reads the whole file first and then applies it, the first of the two ways to import. The
// findings are compared as finished lines, so order, line numbers and wording all count.
TEST_P(LoadoutFiles, ApplyAsTheUserMeansThem) {
    const FileRow& row = GetParam();
    const auto read = ReadLoadoutText(row.text);
    // There is no value to apply when reading fails, so the test has to stop here.
    ASSERT_TRUE(read) << read.error().message;
    core::MapState map = Map();
    // 1 and 60 are the lowest and highest delay allowed, the range that the findings quote.
    const ImportReport report = ApplyLoadout(map, read.value(), test::ExamplePickLists(), 1, 60);
    std::vector<std::string> lines;
    for (const ImportFinding& finding : report.Findings) {
        lines.push_back(FindingLine(finding));
    }
    EXPECT_THAT(lines, ElementsAreArray(row.findings));
    EXPECT_THAT(ValuesOf(map.WeaponSpawns, map.WeaponSpawnCount), ElementsAreArray(row.weapons));
    // ElementsAre with a single value also requires that the map still has exactly one item.
    EXPECT_THAT(ValuesOf(map.ItemSpawns, map.ItemSpawnCount), ElementsAre(row.crate));
    EXPECT_EQ(report.SpawnPointsSet, row.set);
}

// Takes the same rows the other way, where the text goes straight into the map. One "yard" block
// serves two spawn points and a second block changes that, so the blocks cannot be treated one by
// one without regard to those that follow. Findings, counts and tables must match the two-step way
// exactly.
TEST_P(LoadoutFiles, ApplyTheSameWhenAppliedAsTheyAreRead) {
    const FileRow& row = GetParam();
    const auto read = ReadLoadoutText(row.text);
    ASSERT_TRUE(read) << read.error().message;
    core::MapState whole = Map();
    const ImportReport first = ApplyLoadout(whole, read.value(), test::ExamplePickLists(), 1, 60);
    core::MapState streamed = Map();
    const auto second = ImportLoadoutText(streamed, row.text, test::ExamplePickLists(), 1, 60);
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_EQ(second.value().Findings, first.Findings);
    EXPECT_EQ(second.value().SpawnPointsSet, first.SpawnPointsSet);
    EXPECT_EQ(second.value().ValuesRefused, first.ValuesRefused);
    EXPECT_EQ(streamed.WeaponSpawns, whole.WeaponSpawns);
    EXPECT_EQ(streamed.ItemSpawns, whole.ItemSpawns);
}

// Both tests above run for each row, so a new row is checked in both ways at once.
INSTANTIATE_TEST_SUITE_P(HandEdited, LoadoutFiles, ::testing::ValuesIn(FileRows()), RowName());

TEST(LoadoutImport, RefusedFileAppliesNothing) {
    core::MapState map = Map();
    const auto imported = ImportLoadoutText(
        map, "MapLoadouts{WeaponLoadouts{Normal{\nyard{delay 9}\nhall{delay 8}\n}}",
        test::ExamplePickLists(), 1, 60);
    ASSERT_FALSE(imported);
    EXPECT_EQ(imported.error().message, "line 1: this \"{\" has no \"}\"");
    // Compared with a freshly made map, so every weapon must still have its starting values.
    EXPECT_EQ(map.WeaponSpawns, Map().WeaponSpawns);
}

TEST(LoadoutImport, KeepsTheFirstThousandFindingsOfAKindByLineAndCountsTheRest) {
    // 1,500 item blocks the map lacks, then 1,500 weapon blocks it lacks: the weapons are applied
    // first, their findings come first, yet the first thousand by line are the items'.
    std::string text = "MapLoadouts{\nItemLoadouts{Normal{\n";
    for (int i = 0; i < 1500; ++i) {
        text += "i" + std::to_string(i) + "{}\n"; // lines 3 to 1502
    }
    text += "}}\nWeaponLoadouts{Normal{\n";
    for (int i = 0; i < 1500; ++i) {
        text += "w" + std::to_string(i) + "{}\n";
    }
    text += "}}}";
    const auto read = ReadLoadoutText(text);
    ASSERT_TRUE(read) << read.error().message;
    core::MapState map = Map();
    const ImportReport report = ApplyLoadout(map, read.value(), test::ExamplePickLists(), 1, 60);
    std::vector<std::string> notInMap;
    for (const ImportFinding& finding : report.Findings) {
        // The list also holds the findings about new spawn points, which have a limit of their own
        // and would upset the count.
        if (finding.Kind == FindingKind::NotInMap) {
            notInMap.push_back(FindingLine(finding));
        }
    }
    ASSERT_EQ(notInMap.size(), MaxFindingsKept);
    EXPECT_EQ(notInMap.front(), "line 3: item spawn point \"i0\" is not in the map");
    EXPECT_EQ(notInMap.back(), "line 1002: item spawn point \"i999\" is not in the map");
    // Unlisted has one counter for each kind, indexed by the kind's value. Of 3000 blocks without
    // a spawn point 1000 are listed, which leaves 2000.
    EXPECT_EQ(report.Unlisted[static_cast<std::size_t>(FindingKind::NotInMap)], 2000u);
    // The three spawn points new since the loadout, each kept.
    EXPECT_EQ(report.FindingTotal(), 3003u);
    // Four lines: a heading, two findings, and the count of all the others.
    EXPECT_EQ(GroupedFindingLines(report, 4).back(), "... and 3001 more");
}

TEST(LoadoutImport, SaysHowManyValuesItRefusedAndWhatStaysOnlyWhereSomethingIsWritten) {
    const std::string text = "MapLoadouts{WeaponLoadouts{Normal{\n"
                             "spawn hall{delay 99 entities{weapon_beta}}\n"
                             "yard{delay 4 entities{weapon_gamma}}\n"
                             "}}}";
    // Each wording gets a fresh map, so the second pass does not start from values the first one
    // set. The counts must be the same both times; only the texts differ.
    for (const ImportWording wording : {ImportWording::Applied, ImportWording::NothingWritten}) {
        core::MapState map = Map();
        const auto report = ImportLoadoutText(map, text, test::ExamplePickLists(), 1, 60, wording);
        ASSERT_TRUE(report) << report.error().message;
        EXPECT_EQ(report.value().SpawnPointsSet, 3); // the hall's entity, the yards' delays
        // The delay 99 and the entity "weapon_gamma". The block for the yards serves two spawn
        // points, but its refused entity counts once, unlike the spawn points set, which count one
        // by one.
        EXPECT_EQ(report.value().ValuesRefused, 2);
        std::vector<std::string> lines;
        for (const ImportFinding& finding : report.value().Findings) {
            lines.push_back(FindingLine(finding));
        }
        // Where values were applied, each line ends with what stays as it was. Where nothing is
        // written, that part would mislead and is left out.
        if (wording == ImportWording::Applied) {
            EXPECT_THAT(lines, ElementsAre(CrateIsNew,
                                           "line 3: entity \"weapon_gamma\" of \"yard\" is not in "
                                           "the weapon pick list; its choice stays as it was",
                                           "line 2: delay \"99\" of \"spawn hall\" is outside the "
                                           "range 1 to 60 of the settings; its delay stays as it "
                                           "was"));
        } else {
            EXPECT_THAT(lines, ElementsAre("item spawn point \"crate\" is new since this loadout: "
                                           "not in the file",
                                           "line 3: entity \"weapon_gamma\" of \"yard\" is not in "
                                           "the weapon pick list",
                                           "line 2: delay \"99\" of \"spawn hall\" is outside the "
                                           "range 1 to 60 of the settings"));
        }
    }
}

TEST(LoadoutImport, FindsPickListEntriesByteForByteBeforeAnyLetterCase) {
    // "Rifle" must find entry 2 although "rifle" comes earlier, because an exact match anywhere in
    // the list wins over a match in other letters. "RIFLE" matches neither exactly and takes the
    // first that fits, entry 1. Spaces are not trimmed.
    const std::vector<std::string> choices = {"None", "rifle", "Rifle", "SHOTGUN"};
    EXPECT_EQ(FindPickListEntry(choices, "Rifle"), 2);
    EXPECT_EQ(FindPickListEntry(choices, "RIFLE"), 1);
    EXPECT_EQ(FindPickListEntry(choices, "shotgun"), 3);
    EXPECT_EQ(FindPickListEntry(choices, "none"), 0);
    EXPECT_EQ(FindPickListEntry(choices, "rifle "), std::nullopt);
    // An empty name finds nothing here, not entry 0. That an empty entity in a file means "None"
    // is therefore settled apart from this search.
    EXPECT_EQ(FindPickListEntry(choices, ""), std::nullopt);
}

TEST(LoadoutImport, PairsThousandsOfBlocksOfOneNameInOrder) {
    constexpr int Spawns = 5000;
    std::vector<SpawnSlot> weapons(Spawns, SpawnSlot{1, 0, "x"});
    core::MapState map = test::StateWith(std::move(weapons), {});
    LoadoutFile file;
    // Blocks 1 to 5000 pair with the spawn points and block 5001 has none left.
    for (int i = 0; i <= Spawns; ++i) { // one block more than the map has spawn points
        LoadoutBlock block;
        block.Name = "x";
        block.Line = i + 1;
        // The delays run from 1 to 60 and start again, so each is in range and neighbours always
        // differ. A pairing that slips by one place shows at once: spawn point 59 must get 60 and
        // spawn point 60 must get 1.
        block.Delay = std::to_string(i % 60 + 1);
        file.WeaponBlocks.push_back(block);
    }
    const ImportReport report = ApplyLoadout(map, file, test::ExamplePickLists(), 1, 60);
    for (int i = 0; i < Spawns; ++i) {
        // ASSERT stops at the first wrong pair, which keeps one slip from printing thousands of
        // failures.
        ASSERT_EQ(map.WeaponSpawns[static_cast<std::size_t>(i)].Delay, i % 60 + 1) << i;
    }
    EXPECT_EQ(report.SpawnPointsSet, Spawns);
    ASSERT_EQ(report.Findings.size(), 2u); // the block too many, the name given more than once
    EXPECT_EQ(FindingLine(report.Findings[0]),
              "line 5001: block 5001 of weapon spawn point \"x\" is not applied: the map has "
              "5000 of that name");
    // A name given 5001 times makes one finding, not one for each extra block.
    EXPECT_EQ(report.Findings[1].Kind, FindingKind::RepeatedName);
}

/// Blocks of the weapons "a", "b", "b" (two spawn points share it) and "c", in the order a file
/// gives them, and the delays the four spawn points end with.
struct OrderRow {
    std::string name;
    std::vector<std::pair<std::string, int>> blocks; ///< name and delay, in file order
    std::vector<int> delays;                         ///< of a, the first b, the second b, c
};

class BlockOrders : public ::testing::TestWithParam<OrderRow> {};

// The text is put together from the row and imported in one go, so the blocks arrive in the order
// under test. The map's order never changes: a, b, b, c.
TEST_P(BlockOrders, GiveEachSpawnPointTheBlockOfItsName) {
    const OrderRow& row = GetParam();
    core::MapState map = test::StateWith({{1, 0, "a"}, {1, 0, "b"}, {1, 0, "b"}, {1, 0, "c"}}, {});
    std::string text = "MapLoadouts{WeaponLoadouts{Normal{\n";
    for (const auto& [name, delay] : row.blocks) {
        text += name + "{delay " + std::to_string(delay) + "}\n";
    }
    text += "}}}\n";
    const auto report = ImportLoadoutText(map, text, test::ExamplePickLists(), 1, 60);
    ASSERT_TRUE(report) << report.error().message;
    std::vector<int> delays;
    for (std::int32_t i = 0; i < map.WeaponSpawnCount; ++i) {
        delays.push_back(map.WeaponSpawns[static_cast<std::size_t>(i)].Delay);
    }
    EXPECT_THAT(delays, ElementsAreArray(row.delays));
}

// In "Reversed" the file gives b 7 before b 6, so the first b of the map gets 7: names are matched
// freely, but blocks of one name keep file order. "UnknownNameBetween" shows that a name the map
// lacks does not shift the blocks behind it. In "OneBlockTooMany" the second block for a is
// dropped, and the only block for b goes to both, which gives 5, 6, 6, 8.
INSTANTIATE_TEST_SUITE_P(
    LoadoutImport, BlockOrders,
    ::testing::Values(
        OrderRow{"InMapOrder", {{"a", 5}, {"b", 6}, {"b", 7}, {"c", 8}}, {5, 6, 7, 8}},
        OrderRow{"Reversed", {{"c", 8}, {"b", 7}, {"b", 6}, {"a", 5}}, {5, 7, 6, 8}},
        OrderRow{"ALaterNameFirst", {{"a", 5}, {"c", 8}, {"b", 6}, {"b", 7}}, {5, 6, 7, 8}},
        OrderRow{"SharedNameApart", {{"b", 6}, {"a", 5}, {"c", 8}, {"b", 7}}, {5, 6, 7, 8}},
        OrderRow{"UnknownNameBetween",
                 {{"a", 5}, {"zz", 9}, {"b", 6}, {"b", 7}, {"c", 8}},
                 {5, 6, 7, 8}},
        OrderRow{"OneBlockTooMany", {{"a", 5}, {"a", 9}, {"b", 6}, {"c", 8}}, {5, 6, 6, 8}}),
    RowName());

TEST(LoadoutImport, GivesBackWhatItChangedAndNothingElse) {
    core::MapState map = Map();
    // Position 1 starts with the values the file will give it, so it counts as set but must be
    // missing from the changes.
    map.WeaponSpawns[1] = {8, 0, "yard"}; // already as the file has it
    const auto read = ReadLoadoutText(SavedText());
    ASSERT_TRUE(read) << read.error().message;

    const ImportReport first = ApplyLoadout(map, read.value(), test::ExamplePickLists(), 1, 60);
    // All four spawn points took a value, also the one whose value was the same already.
    EXPECT_EQ(first.SpawnPointsSet, 4);
    // One entry for each kind that changed, weapons before items.
    ASSERT_EQ(first.Changes.size(), 2u);
    EXPECT_EQ(first.Changes[0].Kind, core::WeaponKind);
    // Positions count within the table of one kind. Before and After run alongside: entry 1 of
    // each belongs to position 2, which went from 1, 1 to 9, 2.
    EXPECT_THAT(first.Changes[0].Positions, ElementsAre(0u, 2u));
    EXPECT_THAT(first.Changes[0].Before,
                ElementsAre(core::SpawnValues{1, 1}, core::SpawnValues{1, 1}));
    EXPECT_THAT(first.Changes[0].After,
                ElementsAre(core::SpawnValues{7, 2}, core::SpawnValues{9, 2}));
    EXPECT_EQ(first.Changes[1].Kind, core::ItemKind);
    EXPECT_THAT(first.Changes[1].Positions, ElementsAre(0u));
    EXPECT_THAT(first.Changes[1].After, ElementsAre(core::SpawnValues{5, 0}));

    // The same file again sets the same spawn points and changes none of them.
    const ImportReport again = ApplyLoadout(map, read.value(), test::ExamplePickLists(), 1, 60);
    EXPECT_EQ(again.SpawnPointsSet, 4);
    // A kind without changes leaves no entry behind, not an entry with empty lists.
    EXPECT_TRUE(again.Changes.empty());
}

// The saved names go through the program's own writer, so a row tells of a loadout saved from one
// map and brought to another where names have changed.
struct SuggestionRow {
    std::string name;
    std::vector<std::string> savedWeapons; ///< the names of a saved loadout
    std::vector<std::string> savedItems;
    std::vector<std::string> mapWeapons; ///< the names of the map it is imported onto
    std::vector<std::string> mapItems;
    std::vector<std::string> findings; ///< texts, in report order
};

class Suggestions : public ::testing::TestWithParam<SuggestionRow> {};

// Every slot gets choice 1, so saved and present values differ in the delay alone.
std::vector<SpawnSlot> Named(const std::vector<std::string>& names, std::int16_t delay) {
    std::vector<SpawnSlot> slots;
    for (const std::string& name : names) {
        slots.push_back({delay, 1, name});
    }
    return slots;
}

TEST_P(Suggestions, NameASpawnPointNewSinceThatTheUserMayHaveMeantAndApplyNothingToIt) {
    const SuggestionRow& row = GetParam();
    // Saved with delay 9, while the map below has delay 1. A 9 in the map afterwards can only have
    // come from the loadout.
    const std::string saved =
        BuildLoadoutText(test::StateWith(Named(row.savedWeapons, 9), Named(row.savedItems, 9)),
                         test::ExamplePickLists());
    core::MapState state = test::StateWith(Named(row.mapWeapons, 1), Named(row.mapItems, 1));
    const core::MapState before = state;
    const auto report = ImportLoadoutText(state, saved, test::ExamplePickLists(), 1, 60);
    ASSERT_TRUE(report);
    std::vector<std::string> texts;
    for (const ImportFinding& finding : report.value().Findings) {
        // The bare text without its "line N:" part, so rows need not know where the writer puts
        // each name.
        texts.push_back(finding.Text);
    }
    EXPECT_THAT(texts, ElementsAreArray(row.findings));
    // Only the spawn points the loadout names exactly take its values.
    for (const core::SpawnKind kind : {core::WeaponKind, core::ItemKind}) {
        // Names are looked up within their own kind. A weapon "Crate" in the loadout must leave an
        // item "crate" alone.
        const std::vector<std::string>& names =
            kind == core::WeaponKind ? row.savedWeapons : row.savedItems;
        for (std::size_t i = 0; i < state.SpawnCount(kind); ++i) {
            const SpawnSlot& slot = state.Table(kind)[i];
            const bool named =
                std::find(names.begin(), names.end(), slot.UniqueName) != names.end();
            // A suggestion is only words. A spawn point that was suggested but not named exactly
            // must still have its delay of 1.
            EXPECT_EQ(slot.Delay, named ? 9 : before.Table(kind)[i].Delay) << slot.UniqueName;
        }
    }
}

// An empty `meant` leaves the question out, which is what a row expects when no name fits or more
// than one does.
std::string Missing(const std::string& name, const std::string& meant = "",
                    const std::string& kind = "weapon") {
    return kind + " spawn point \"" + name + "\" is not in the map" +
           (meant.empty() ? "" : "; did you mean \"" + meant + "\"?");
}

// The wording for a single spawn point. Where several share the name the text is in the plural, so
// that row writes it out itself.
std::string NewSince(const std::string& name, const std::string& kind = "weapon") {
    return kind + " spawn point \"" + name +
           "\" is new since this loadout: not in the file, it keeps its values";
}

// A name is suggested when it differs only in letter case, or when one of the two is the other
// followed by "_" and more text. So "w_02" leads to "w_02_renamed" and back, but not to "w_020",
// nor to "w_02_", where nothing follows the underscore. If two names fit, as "w_02_a" and "W_02"
// do, none is suggested. The name must also be of the same kind and absent from the loadout.
INSTANTIATE_TEST_SUITE_P(
    LoadoutImport, Suggestions,
    ::testing::Values(
        SuggestionRow{"OtherLetterCase",
                      {"W_02", "hall"},
                      {},
                      {"hall", "w_02"},
                      {},
                      {Missing("W_02", "w_02"), NewSince("w_02")}},
        SuggestionRow{"LongerInTheMap",
                      {"w_02"},
                      {},
                      {"w_02_renamed"},
                      {},
                      {Missing("w_02", "w_02_renamed"), NewSince("w_02_renamed")}},
        SuggestionRow{"ShorterInTheMap",
                      {"w_02_old"},
                      {},
                      {"w_02"},
                      {},
                      {Missing("w_02_old", "w_02"), NewSince("w_02")}},
        SuggestionRow{"ItemsToo",
                      {},
                      {"Crate"},
                      {},
                      {"crate"},
                      {Missing("Crate", "crate", "item"), NewSince("crate", "item")}},
        SuggestionRow{"SeveralSpawnPointsOfTheName",
                      {"Yard"},
                      {},
                      {"yard", "yard"},
                      {},
                      {Missing("Yard", "yard"),
                       "2 weapon spawn points \"yard\" are new since this loadout: not in the "
                       "file, they keep their values"}},
        SuggestionRow{"NoUnderscoreBetween",
                      {"w_02"},
                      {},
                      {"w_020"},
                      {},
                      {Missing("w_02"), NewSince("w_020")}},
        SuggestionRow{"NothingAfterTheUnderscore",
                      {"w_02"},
                      {},
                      {"w_02_"},
                      {},
                      {Missing("w_02"), NewSince("w_02_")}},
        SuggestionRow{"TwoNamesFit",
                      {"w_02"},
                      {},
                      {"w_02_a", "W_02"},
                      {},
                      {Missing("w_02"), NewSince("w_02_a"), NewSince("W_02")}},
        // A spawn point the loadout gives values to is not new since.
        SuggestionRow{
            "TheNameMeantIsInTheFile", {"W_02", "w_02"}, {}, {"w_02"}, {}, {Missing("W_02")}},
        SuggestionRow{"OtherKind",
                      {"Crate"},
                      {},
                      {},
                      {"crate"},
                      {Missing("Crate"), NewSince("crate", "item")}}),
    RowName());

TEST(ImportReport, GroupsFindingsUnderHeadingsWithinTheLinesGiven) {
    ImportReport report;
    for (std::int32_t line = 1; line <= 3; ++line) {
        report.Findings.push_back({FindingKind::NotInMap, line, "n" + std::to_string(line)});
    }
    report.Findings.push_back({FindingKind::NewInMap, 0, "new"});
    report.Findings.push_back({FindingKind::Ignored, 9, "i"});
    // Eight lines in all: everything fits in eight.
    EXPECT_THAT(GroupedFindingLines(report, 8),
                ElementsAre("Not in the map:", "  line 1: n1", "  line 2: n2", "  line 3: n3",
                            "New since this loadout (kept as they were):", "  new",
                            "Ignored:", "  line 9: i"));
    // Fewer: as much as fits before the count of the rest, a heading never alone.
    EXPECT_THAT(GroupedFindingLines(report, 7),
                ElementsAre("Not in the map:", "  line 1: n1", "  line 2: n2", "  line 3: n3",
                            "New since this loadout (kept as they were):", "  new",
                            "... and 1 more"));
    EXPECT_THAT(GroupedFindingLines(report, 6),
                ElementsAre("Not in the map:", "  line 1: n1", "  line 2: n2", "  line 3: n3",
                            "... and 2 more"));
    // The count is of findings and not of lines: five in all, one shown, four more.
    EXPECT_THAT(GroupedFindingLines(report, 3),
                ElementsAre("Not in the map:", "  line 1: n1", "... and 4 more"));
    // A report without findings gives no lines at all, neither a heading nor a count.
    EXPECT_THAT(GroupedFindingLines(ImportReport{}, 20), ElementsAre());
}

TEST(MapCheck, ReportsEmptyAndSharedNamesOncePerKind) {
    // "yard" also names an item here, yet it counts as two weapons and not as three, because names
    // are shared only within a kind. Empty names are reported apart and not as a name that two
    // spawn points share.
    const core::MapState map =
        test::StateWith({{1, 0, "yard"}, {1, 0, ""}, {1, 0, "hall"}, {1, 0, "yard"}, {1, 0, ""}},
                        {{1, 0, "yard"}, {1, 0, "crate"}, {1, 0, "crate"}, {1, 0, "crate"}});
    EXPECT_THAT(CheckSpawnNames(map),
                ElementsAre("2 weapon spawn points have an empty uniquename",
                            "2 weapon spawn points share the uniquename \"yard\"",
                            "3 item spawn points share the uniquename \"crate\""));
    // One empty name is enough for a report, in the singular. "a" stands once in each kind, so it
    // is not shared.
    EXPECT_THAT(CheckSpawnNames(test::StateWith({{1, 0, ""}, {1, 0, "a"}}, {{1, 0, "a"}})),
                ElementsAre("1 weapon spawn point has an empty uniquename"));
    EXPECT_THAT(CheckSpawnNames(test::ExampleState()), ElementsAre());
}

} // namespace
} // namespace tambrix::loadout
