/*
 * Pins down how the text of an editor map becomes entity blocks and spawn tables. The SplitVmf
 * tests put text straight into the state: each occurrence of "entity" takes what lies between the
 * next two opening braces, whatever the nesting. The OpenVmf tests go through files and add names,
 * ids, failures and the refusal of oversized tables. A yield callback runs during the splitting
 * and may close or replace the map; the outer reading must then fail and leave the state as the
 * callback left it. Where nothing is found, the two blanks of the reset state remain.
 */
#include "readers/VmfReader.h"

#include "ReaderTestSupport.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <utility>

namespace tambrix::readers {
namespace {

using test::BlockTexts;
using test::Names;
using test::ResetState;
using test::TempDir;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

struct SplitCase {
    const char* name;
    std::string text;
    // Two empty strings stand for the blanks of the reset state, which stay when no block is
    // stored.
    std::vector<std::string> blocks; ///< expected EntityBlocks
    std::int32_t count;              ///< expected EntityBlockCount
    // Calls of the callback. An occurrence with no brace after it is still announced before it
    // ends the splitting, so this can be one more than `count`.
    std::size_t yields;
};

class SplitVmf : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitVmf, CutsTheTextBetweenTheTwoBracesAfterEachOccurrence) {
    core::MapState state = ResetState();
    state.MapText = GetParam().text;
    std::size_t yields = 0;
    SplitVmfEntities(state, [&yields](std::size_t, std::size_t) { ++yields; });
    EXPECT_THAT(BlockTexts(state), ElementsAreArray(GetParam().blocks));
    EXPECT_EQ(state.EntityBlockCount, GetParam().count);
    EXPECT_EQ(yields, GetParam().yields);
    // Blocks refer to stretches of MapText and are read back through the state, so the splitting
    // must leave the text as it was.
    EXPECT_EQ(state.MapText, GetParam().text);

    // Without a yield the occurrences before the same braces are counted, not found one by one.
    core::MapState batch = ResetState();
    batch.MapText = GetParam().text;
    SplitVmfEntities(batch);
    EXPECT_EQ(batch.EntityBlocks, state.EntityBlocks);
    EXPECT_EQ(batch.EntityBlockCount, state.EntityBlockCount);
}

const std::string OneEntity = "entity\n{\n\t\"id\" \"2\"\n\t\"classname\" \"light\"\n\teditor\n"
                              "\t{\n\t\t\"color\" \"0 0 0\"\n\t}\n}\n";

// In "ClassnameWithTheWordAddsBlock" the word inside "env_entity_maker" counts too. The next brace
// after it is the editor block's and the one after that belongs to the second entity, so its block
// is the text from "c" up to that entity's "{". That makes 3 blocks from 2 entities. In
// "NulBytesAreText" the length 12 is passed because a string built from the bare literal would end
// at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitVmf,
    ::testing::Values(
        SplitCase{"NoOccurrenceKeepsTheBlanks", "world\n{\n\tsolid\n\t{\n\t}\n}\n", {"", ""}, 0, 0},
        SplitCase{"CapitalsDoNotCount", "Entity { a { ENTITY { b {", {"", ""}, 0, 0},
        SplitCase{"EmptyText", "", {"", ""}, 0, 0},
        SplitCase{"OneEntityWithSubBlock",
                  OneEntity,
                  {"\n\t\"id\" \"2\"\n\t\"classname\" \"light\"\n\teditor\n\t"},
                  1,
                  1},
        SplitCase{"ClassnameWithTheWordAddsBlock",
                  "entity\n{\n\"classname\" \"env_entity_maker\"\neditor\n{\n\"c\" \"1\"\n}\n}\n"
                  "entity\n{\n\"classname\" \"light\"\n}\n",
                  {"\n\"classname\" \"env_entity_maker\"\neditor\n",
                   "\n\"c\" \"1\"\n}\n}\nentity\n", "\n\"classname\" \"light\"\n}\n"},
                  3,
                  3},
        SplitCase{
            "TwiceBeforeOneBraceGivesEqualBlocks", "entity entity { a { b", {" a ", " a "}, 2, 2},
        SplitCase{"RunsOfEqualBlocksOneAfterAnother",
                  "entityentity{a{entity" + std::string(40, ' ') + "entity entity{b{",
                  {"a", "a", "b", "b", "b"},
                  5,
                  5},
        SplitCase{"WordInsideLongerWord", "xentityx{in{", {"in"}, 1, 1},
        SplitCase{
            "BracesBeforeTheWordAreNotUsed", "{ head { entity { body { tail", {" body "}, 1, 1},
        SplitCase{"AdjacentBracesGiveEmptyBlock", "entity{{", {""}, 1, 1},
        SplitCase{"OneBraceLeftTakesTheRest",
                  "entity { a { b } entity { rest\n}\n",
                  {" a ", " rest\n}\n"},
                  2,
                  2},
        SplitCase{"NoBraceLeftEndsTheSplitting", "entity { a { b } entity } entity", {" a "}, 1, 2},
        SplitCase{"NoBraceAtAllStoresNothing", "entity without braces", {"", ""}, 0, 1},
        SplitCase{
            "BracesOnlyBeforeTheWordStoreNothing", "{ x { entity one entity two", {"", ""}, 0, 1},
        SplitCase{"NulBytesAreText",
                  std::string("entity\0{\0a\0{", 12),
                  {std::string("\0a\0", 3)},
                  1,
                  1}),
    test::RowName());

TEST(SplitVmf, YieldsOncePerOccurrenceBeforeItsBlock) {
    core::MapState state = ResetState();
    for (int i = 0; i < 1000; ++i) {
        state.MapText += "entity\n{\n\"id\" \"" + std::to_string(i) + "\"\neditor\n{\n}\n}\n";
    }
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    std::vector<std::int32_t> storedBefore;
    SplitVmfEntities(state, [&](std::size_t position, std::size_t total) {
        calls.emplace_back(position, total);
        // Taken inside the callback, this shows that the count is kept up to date during the
        // splitting: at call i exactly i blocks are stored, and the block being announced is not
        // among them.
        storedBefore.push_back(state.EntityBlockCount);
    });
    ASSERT_EQ(state.EntityBlockCount, 1000);
    ASSERT_EQ(state.EntityBlocks.size(), 1000u);
    ASSERT_EQ(calls.size(), 1000u);
    const std::vector<std::string> blocks = BlockTexts(state);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(state.MapText.compare(calls[i].first, 6, "entity"), 0) << i;
        // The second argument is the size of the whole text, so position against total gives the
        // progress.
        EXPECT_EQ(calls[i].second, state.MapText.size());
        EXPECT_EQ(storedBefore[i], static_cast<std::int32_t>(i));
        EXPECT_EQ(blocks[i], "\n\"id\" \"" + std::to_string(i) + "\"\neditor\n");
    }
}

TEST(SplitVmf, SplitsWithoutAYield) {
    core::MapState state = ResetState();
    state.MapText = OneEntity;
    SplitVmfEntities(state);
    EXPECT_EQ(state.EntityBlockCount, 1);
}

TEST(SplitVmf, CountsAndCutsMoreThan32767Blocks) {
    core::MapState state = ResetState();
    // 40,000 is past the largest signed 16-bit value, here for the length of one block and below
    // for the number of blocks.
    const std::string longValue(40000, 'v');
    state.MapText = "entity\n{\n\"note\" \"" + longValue + "\"\neditor\n{\n}\n}\n";
    for (int i = 0; i < 40000; ++i) {
        // Each repeat uses up its own two braces and gives one block "x", so the total is 1 +
        // 40,000.
        state.MapText += "entity{x{";
    }
    SplitVmfEntities(state);
    ASSERT_EQ(state.EntityBlockCount, 40001);
    EXPECT_EQ(BlockTexts(state).front(), "\n\"note\" \"" + longValue + "\"\neditor\n");
    EXPECT_EQ(BlockTexts(state).back(), "x");
}

TEST(SplitVmf, ManyOccurrencesBeforeOneBraceKeepTheirStretchOnce) {
    // Every occurrence shares the same braces and the long stretch between them: the blocks are
    // one run over that stretch, never a copy of it per occurrence.
    core::MapState state = ResetState();
    std::string words;
    for (int i = 0; i < 200000; ++i) {
        words += "entity ";
    }
    // A copy for each occurrence would need 200,000 times 2,000,000 bytes, about 400 GB.
    const std::string stretch(2000000, '.');
    state.MapText = words + "{" + stretch + "{a";
    SplitVmfEntities(state);
    ASSERT_EQ(state.EntityBlockCount, 200000);
    ASSERT_EQ(state.EntityBlocks.size(), 200000u);
    ASSERT_EQ(state.EntityBlocks.Runs().size(), 1u);
    EXPECT_EQ(core::BlockText(state, state.EntityBlocks[199999]), stretch);
}

std::string Entity(const std::string& classname, const std::string& name) {
    // The id is 7 for every entity, which is what the expected slots carry. The CRLF line ends
    // must not find their way into the names.
    return "entity\r\n{\r\n\t\"id\" \"7\"\r\n\t\"classname\" \"" + classname +
           "\"\r\n\t\"uniquename\" \"" + name +
           "\"\r\n\teditor\r\n\t{\r\n\t\t\"color\" \"220 30 220\"\r\n\t}\r\n}\r\n";
}

TEST(OpenVmf, FillsTheTablesFromTheFile) {
    TempDir dir;
    const std::string path = dir.Write(
        "arena.vmf", "world\r\n{\r\n\t\"classname\" \"worldspawn\"\r\n}\r\n" +
                         Entity("qm_itemspawner", "crate") + Entity("qm_weaponspawner", "rack") +
                         Entity("light", "lamp") + Entity("qm_weaponspawner", "rail"));
    core::MapState state = ResetState();
    std::size_t yields = 0;
    // The two numbers differ so that a mix-up between weapon and item slots would show. The light
    // is announced and counted as a block but enters neither table.
    ASSERT_TRUE(OpenVmf(state, path, 4, 9, [&yields](std::size_t, std::size_t) { ++yields; }));
    EXPECT_EQ(yields, 4u);
    EXPECT_EQ(state.EntityBlockCount, 4);
    EXPECT_THAT(state.WeaponSpawns,
                ElementsAre(core::SpawnSlot{4, 0, "rack", 7}, core::SpawnSlot{4, 0, "rail", 7}));
    EXPECT_THAT(state.ItemSpawns, ElementsAre(core::SpawnSlot{9, 0, "crate", 7}));
}

TEST(OpenVmf, TakesTheEntitysOwnIdNotThoseOfItsSolidsSidesOrEditorBlock) {
    // A brush spawner: its solid, the solid's sides and its editor block all carry ids of their
    // own, and so do the world and its solids before it.
    const std::string brush = "entity\n{\n\t\"id\" \"30\"\n\t\"classname\" \"qm_weaponspawner\"\n"
                              "\t\"uniquename\" \"brush\"\n\tsolid\n\t{\n\t\t\"id\" \"31\"\n"
                              "\t\tside\n\t\t{\n\t\t\t\"id\" \"32\"\n\t\t}\n\t}\n"
                              "\teditor\n\t{\n\t\t\"id\" \"33\"\n\t}\n}\n";
    // Its own id after its other keys, and a connection that names an "id".
    const std::string point = "entity\n{\n\t\"classname\" \"qm_itemspawner\"\n\t\"uniquename\" "
                              "\"point\"\n\t\"id\" \"40\"\n\tconnections\n\t{\n\t\t\"id\" "
                              "\"41\"\n\t}\n}\n";
    // No id of its own, but ids inside.
    const std::string bare = "entity\n{\n\t\"classname\" \"qm_weaponspawner\"\n\t\"uniquename\" "
                             "\"bare\"\n\tsolid\n\t{\n\t\t\"id\" \"51\"\n\t}\n}\n";
    // No sub-block at all: the block runs on past its closing brace to the next entity's.
    const std::string last = "entity\n{\n\t\"classname\" \"qm_itemspawner\"\n\t\"uniquename\" "
                             "\"last\"\n}\n\"id\" \"60\"\ncameras\n{\n}\n";
    const std::string world = "world\n{\n\t\"id\" \"1\"\n\tsolid\n\t{\n\t\t\"id\" \"2\"\n\t}\n}\n";
    TempDir dir;
    core::MapState state = ResetState();
    // A block stops at the first sub-block's brace, so 31, 32, 33, 41 and 51 lie outside the
    // blocks of their spawners. The world holds no "entity" and gives no block, which keeps ids 1
    // and 2 out.
    ASSERT_TRUE(OpenVmf(state, dir.Write("ids.vmf", world + brush + point + bare + last), 1, 1));
    ASSERT_EQ(state.WeaponSpawnCount, 2);
    ASSERT_EQ(state.ItemSpawnCount, 2);
    EXPECT_EQ(state.WeaponSpawns[0], (core::SpawnSlot{1, 0, "brush", 30}));
    EXPECT_EQ(state.WeaponSpawns[1], (core::SpawnSlot{1, 0, "bare", std::nullopt}));
    EXPECT_EQ(state.ItemSpawns[0], (core::SpawnSlot{1, 0, "point", 40}));
    // Here the block itself contains "id" "60", since it runs on to the brace of the cameras. The
    // entity's closing brace comes before it, so the id must not be taken.
    EXPECT_EQ(state.ItemSpawns[1], (core::SpawnSlot{1, 0, "last", std::nullopt}));
}

TEST(OpenVmf, EmptyFileFindsNothing) {
    TempDir dir;
    core::MapState state = ResetState();
    ASSERT_TRUE(OpenVmf(state, dir.Write("empty.vmf", ""), 1, 1));
    EXPECT_EQ(state.WeaponSpawnCount, 0);
    EXPECT_EQ(state.ItemSpawnCount, 0);
    EXPECT_THAT(BlockTexts(state), ElementsAre("", ""));
}

TEST(OpenVmf, FailureNamesTheFileAndLeavesTheResetState) {
    TempDir dir;
    const std::string path = (dir.path() / "gone.vmf").string();
    core::MapState state = ResetState();
    // These values differ from a reset state, so the checks below can tell what a failed opening
    // clears and what it keeps.
    state.ColorizeFlag = 1;
    state.WeaponSpawnCount = 3;
    state.MapText = "stale";
    const core::Status status = OpenVmf(state, path, 1, 1);
    ASSERT_FALSE(status);
    EXPECT_THAT(status.error().message, HasSubstr(path));
    core::MapState expected = ResetState();
    EXPECT_EQ(state.MapText, expected.MapText);
    EXPECT_EQ(state.EntityBlocks, expected.EntityBlocks);
    EXPECT_EQ(state.WeaponSpawns, expected.WeaponSpawns);
    EXPECT_EQ(state.WeaponSpawnCount, 0);
    // The flag is not part of the map and survives the failure.
    EXPECT_EQ(state.ColorizeFlag, 1);
}

TEST(OpenVmf, WeaponsOnlyLeavesItemTableBlank) {
    TempDir dir;
    core::MapState state = ResetState();
    ASSERT_TRUE(OpenVmf(state, dir.Write("w.vmf", Entity("qm_weaponspawner", "solo")), 2, 2));
    EXPECT_THAT(Names(state.WeaponSpawns, state.WeaponSpawnCount), ElementsAre("solo"));
    // A table with entries has exactly as many as were found, while the one without keeps its two
    // blank slots.
    EXPECT_EQ(state.WeaponSpawns.size(), 1u);
    EXPECT_EQ(state.ItemSpawnCount, 0);
    EXPECT_THAT(state.ItemSpawns, ElementsAre(core::SpawnSlot{}, core::SpawnSlot{}));
}

TEST(OpenVmf, StopsWhenTheYieldClosesTheMap) {
    TempDir dir;
    const std::string path =
        dir.Write("a.vmf", Entity("qm_weaponspawner", "a") + Entity("qm_weaponspawner", "b") +
                               Entity("qm_weaponspawner", "c"));
    core::MapState state = ResetState();
    int calls = 0;
    const core::Status status = OpenVmf(state, path, 1, 1, [&](std::size_t, std::size_t) {
        // The map is closed at the second of three occurrences. The reader has to notice this as
        // soon as the callback returns: a third call would mean that it went on with text that is
        // gone.
        if (++calls == 2) {
            core::ResetMapState(state);
        }
    });
    ASSERT_FALSE(status);
    EXPECT_THAT(status.error().message, HasSubstr("interrupted"));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(state.WeaponSpawnCount, 0);
    EXPECT_THAT(BlockTexts(state), ElementsAre("", ""));
}

/// Opens `first`; at its first yield a handler closes it and opens `second` with `delay`, as
/// the window would if it let the user open a map in the middle of a reading.
core::Status OpenWithAnotherOpenedAtFirstYield(core::MapState& state, const std::string& first,
                                               const std::string& second, std::int16_t delay) {
    bool nested = false;
    return OpenVmf(state, first, 1, 1, [&](std::size_t, std::size_t) {
        // The outer reading might call again, and the second map must be opened only once.
        if (nested) {
            return;
        }
        nested = true;
        core::ResetMapState(state);
        // The inner reading gets no callback, so it runs to its end before the outer one resumes.
        // A failed ASSERT_TRUE returns from this lambda only, not from the test.
        ASSERT_TRUE(OpenVmf(state, second, delay, delay));
    });
}

TEST(OpenVmf, LeavesTheMapThatTheYieldOpenedAlone) {
    TempDir dir;
    const std::string first = dir.Write("first.vmf", Entity("qm_weaponspawner", "old") +
                                                         Entity("qm_itemspawner", "old_item"));
    const std::string second = dir.Write("second.vmf", Entity("qm_weaponspawner", "new"));
    core::MapState state = ResetState();
    // The first map is opened with 1 and the second with 2, so the slot expected below can only
    // come from the second.
    const core::Status status = OpenWithAnotherOpenedAtFirstYield(state, first, second, 2);
    EXPECT_FALSE(status);
    EXPECT_THAT(state.WeaponSpawns, ElementsAre(core::SpawnSlot{2, 0, "new", 7}));
    EXPECT_EQ(state.ItemSpawnCount, 0);
    EXPECT_EQ(state.EntityBlockCount, 1);
}

// Found by fuzzing: the other map has the same length and, once read, the same counts, and its text
// may land in the very memory the first one was freed from.
TEST(OpenVmf, NoticesAMapOfTheSameSizeOpenedByTheYield) {
    TempDir dir;
    // The second text is the first with its leading 'e' moved to the end. Both are 12 bytes long,
    // and the second no longer contains "entity", so its count is 0, just as the first map's is at
    // its first yield. Neither size nor count can tell them apart.
    const std::string first = dir.Write("first.vmf", "entityyy)yt{");
    const std::string second = dir.Write("second.vmf", "ntityyy)yt{e");
    core::MapState state = ResetState();
    const core::Status status = OpenWithAnotherOpenedAtFirstYield(state, first, second, 1);
    EXPECT_FALSE(status);
    EXPECT_EQ(state.MapText, "ntityyy)yt{e");
    EXPECT_EQ(state.EntityBlockCount, 0);
    EXPECT_THAT(BlockTexts(state), ElementsAre("", ""));
}

struct HugeCase {
    const char* name;
    // Each word gives a block and a weapon slot of its own, though all of them share the one
    // spawner.
    std::size_t words;      ///< "entity" before the spawner's braces
    std::size_t nameLength; ///< of the spawner's uniquename
    bool refused;
};

class OpenVmfWithManyWordsBeforeOneSpawner : public ::testing::TestWithParam<HugeCase> {};

TEST_P(OpenVmfWithManyWordsBeforeOneSpawner, RefusesOnlyTablesFarLargerThanTheMap) {
    std::string text;
    for (std::size_t i = 0; i < GetParam().words; ++i) {
        text += "entity\n";
    }
    const std::string name(GetParam().nameLength, 'n');
    // The inner "{" ends the shared block after the name; the words are 7 bytes each, so they add
    // little to the map's size.
    text += "{\n\"classname\" \"qm_weaponspawner\"\n\"uniquename\" \"" + name + "\"\n{\n}\n";
    TempDir dir;
    const std::string path = dir.Write("hostile.vmf", text);
    core::MapState state = ResetState();
    state.ColorizeFlag = 1;
    const core::Status status = OpenVmf(state, path, 3, 3);
    if (GetParam().refused) {
        ASSERT_FALSE(status);
        EXPECT_THAT(status.error().message, HasSubstr("\"" + path + "\""));
        EXPECT_THAT(status.error().message, HasSubstr("damaged"));
        EXPECT_THAT(status.error().message,
                    HasSubstr(std::to_string(GetParam().words) + " weapon"));
        // A refusal leaves blank tables and no text, the same as any other failed opening, and
        // again keeps the flag.
        EXPECT_EQ(state.WeaponSpawnCount, 0);
        EXPECT_THAT(state.WeaponSpawns, ElementsAre(core::SpawnSlot{}, core::SpawnSlot{}));
        EXPECT_TRUE(state.MapText.empty());
        EXPECT_EQ(state.ColorizeFlag, 1);
    } else {
        ASSERT_TRUE(status) << status.error().message;
        ASSERT_EQ(state.WeaponSpawnCount, static_cast<std::int32_t>(GetParam().words));
        // The spawner has no "id" key, so the slot's last field stays at its default.
        EXPECT_EQ(state.WeaponSpawns.front(), (core::SpawnSlot{3, 0, name}));
        EXPECT_EQ(state.WeaponSpawns.back(), (core::SpawnSlot{3, 0, name}));
    }
}

// By the bound given in the rows, four times the map plus 64 MiB, a map of 104,953 bytes allows
// 419,812 + 67,108,864 = 67,528,676 bytes. 700 names of 100,000 bytes make 70,000,000 and are
// refused; 650 make 65,000,000 and pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenVmfWithManyWordsBeforeOneSpawner,
    ::testing::Values(
        // 3,000 names of 100 KB from a map of 100 KB: 300 MB of names.
        HugeCase{"LongNameForThousandsOfWords", 3000, 100000, true},
        // Just past four times the map and 64 MiB: 700 names of 100 KB from a map of 105 KB.
        HugeCase{"LongNameJustPastTheBound", 700, 100000, true},
        HugeCase{"LongNameJustWithinTheBound", 650, 100000, false},
        // A spawn point for every seven bytes of the map: a few times the map, read in full.
        HugeCase{"WordsFillingTheMap", 150000, 4, false},
        HugeCase{"NineThousandWordsBeforeOneSpawner", 9000, 4, false},
        // A few dozen copies of a modest name stay well within what the map may give.
        HugeCase{"FewWordsBeforeALongName", 40, 2000, false},
        HugeCase{"ThousandsOfWordsBeforeAShortName", 3000, 8, false}),
    test::RowName());

} // namespace
} // namespace tambrix::readers
