/*
 * Checks how a map file becomes spawn tables. LoadMapText brings a file's bytes into
 * MapState::MapText, or fails with a message and leaves that text empty. UniqueNameOf and
 * EditorIdOf then take one value out of an entity block's text, and CollectSpawners sorts a
 * state's blocks into the weapon and item tables, whose entries carry such a name and id. Tests of
 * the loader write real files into a TempDir, while tests of the later steps get their blocks from
 * StateWithBlocks and need no file.
 */
#include "readers/MapLoader.h"

#include "ReaderTestSupport.h"
#include "System.h"

#include "core/Paths.h"
#include "readers/Cancellation.h"

#include <cstdint>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <stop_token>

namespace tambrix::readers {
namespace {

using test::Names;
using test::ResetState;
using test::TempDir;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

TEST(LoadMapText, KeepsEveryByteIncludingNul) {
    TempDir dir;
    // The length is passed because a string made from a bare literal would end at the NUL behind
    // "entity"; 16 bytes reach up to the closing brace.
    std::string bytes("entity\0{\"a\"\r\n\xff\x80}\0", 16);
    // Each byte value once more, so a reader that opened the file in text mode would show: on
    // Windows that turns \r\n into \n and stops at byte 26.
    for (int i = 0; i < 256; ++i) {
        bytes.push_back(static_cast<char>(i));
    }
    core::MapState state = ResetState();
    ASSERT_TRUE(LoadMapText(state, dir.Write("map.vmf", bytes)));
    EXPECT_EQ(state.MapText, bytes);
}

TEST(LoadMapText, ReadsInPiecesWithProgressToTheSameText) {
    TempDir dir;
    // Two whole pieces and five bytes, so the last read comes up short and must still be kept.
    std::string bytes(2 * ReadPieceSize + 5, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // 251 is prime and does not divide 7919, so the pattern repeats only after 251 bytes. A
        // piece lost, doubled or put in the wrong place therefore changes the text, unless the
        // piece size is a multiple of 251.
        bytes[i] = static_cast<char>((i * 7919) % 251);
    }
    const std::string path = dir.Write("large.vmf", bytes);
    core::MapState state = ResetState();
    std::vector<std::size_t> reports;
    ASSERT_TRUE(LoadMapText(state, path, [&](std::size_t done, std::size_t total) {
        EXPECT_EQ(total, bytes.size());
        reports.push_back(done);
    }));
    EXPECT_EQ(state.MapText, bytes);
    // Reports are running totals, not piece sizes: one after each piece, none for 0 at the start,
    // and the last equal to the file's size even though that piece has only five bytes.
    EXPECT_THAT(reports, ElementsAre(ReadPieceSize, 2 * ReadPieceSize, bytes.size()));
}

TEST(LoadMapText, StoppableReadGivesTheSameTextOrTheCancelledError) {
    TempDir dir;
    std::string bytes(StoppablePieceSize * 3 + 5, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7 % 251);
    }
    const std::string path = dir.Write("map.bsp", bytes);
    std::stop_source source;
    core::MapState state;
    // The empty progress function must be accepted, and a token whose source has not been stopped
    // must not change the result.
    ASSERT_TRUE(LoadMapText(state, path, {}, source.get_token()));
    // Compared inside EXPECT_TRUE, so a mismatch does not print both large texts.
    EXPECT_TRUE(state.MapText == bytes);

    // A stop request cannot be taken back, so the token is already stopped when the second read
    // begins.
    source.request_stop();
    // The state still holds the whole text of the first read, which makes the check for an empty
    // text below prove that a cancelled read clears it.
    const core::Status stopped = LoadMapText(state, path, {}, source.get_token());
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(IsCancelled(stopped.error())) << stopped.error().message;
    EXPECT_TRUE(state.MapText.empty());
}

TEST(LoadMapText, ReadsEmptyFileAsEmptyText) {
    TempDir dir;
    core::MapState state = ResetState();
    // An empty file counts as a successful read; callers cannot take an empty MapText alone as a
    // sign of failure.
    ASSERT_TRUE(LoadMapText(state, dir.Write("empty.vmf", "")));
    EXPECT_TRUE(state.MapText.empty());
}

// One path that LoadMapText must refuse. `file` is relative to the TempDir of the case.
struct LoadFailure {
    const char* name;
    const char* file;
    const char* reason; ///< part of the message that says what is wrong
};

class LoadMapTextFails : public ::testing::TestWithParam<LoadFailure> {};

TEST_P(LoadMapTextFails, NamesFileAndReasonAndLeavesTextEmpty) {
    TempDir dir;
    // A folder with a map's extension is all the directory holds: one case opens it as if it were
    // a file, the two others name paths that do not exist.
    std::filesystem::create_directories(dir.path() / "a folder.vmf");
    // Named in the message with the system's separators ("\\" on Windows), as TempDir gives it.
    const std::string path = dir.Path(GetParam().file);
    core::MapState state = ResetState();
    // Without old text in the state, the last check would pass even if a failed load left MapText
    // untouched.
    state.MapText = "left over from before";
    const core::Status status = LoadMapText(state, core::PathFromUtf8(path));
    ASSERT_FALSE(status);
    EXPECT_THAT(status.error().message, HasSubstr("\"" + path + "\""));
    EXPECT_THAT(status.error().message, HasSubstr(GetParam().reason));
    EXPECT_TRUE(state.MapText.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadMapTextFails,
                         ::testing::Values(LoadFailure{"Missing", "missing.vmf", "does not exist"},
                                           LoadFailure{"Folder", "a folder.vmf", "folder"},
                                           LoadFailure{"UnderMissingFolder",
                                                       "no such folder/map.bsp", "does not exist"}),
                         test::RowName());

TEST(LoadMapText, ReportsUnreadableFile) {
    // Where taking away the read permission has no effect, the load would succeed and the test
    // would fail for a reason that is not the reader's, so it is skipped with the explanation.
    if (const auto why = tambrix::test::WhyFilesStayReadable()) {
        GTEST_SKIP() << *why;
    }
    TempDir dir;
    const std::string path = dir.Write("locked.vmf", "entity { {");
    tambrix::test::MakeUnreadable(path);
    core::MapState state = ResetState();
    const core::Status status = LoadMapText(state, path);
    ASSERT_FALSE(status);
    EXPECT_THAT(status.error().message, HasSubstr("permission denied"));
    EXPECT_THAT(status.error().message, HasSubstr(path));
}

TEST(LoadMapText, RefusesFilesOf2GiBBeforeReadingThem) {
    TempDir dir;
    const std::string path = dir.Write("huge.bsp", "");
    // A sparse file: no disk space is used, and the reader must not allocate for it.
    std::filesystem::resize_file(path, MaxMapFileSize + 1);
    core::MapState state = ResetState();
    const core::Status status = LoadMapText(state, path);
    ASSERT_FALSE(status);
    EXPECT_THAT(status.error().message, HasSubstr("2 GiB"));
    EXPECT_THAT(status.error().message, HasSubstr(path));
    EXPECT_TRUE(state.MapText.empty());
}

struct NameCase {
    const char* name;
    std::string block;
    std::string expected;
};

class UniqueName : public ::testing::TestWithParam<NameCase> {};

TEST_P(UniqueName, IsTheTextBetweenTheQuotesBehindTheKey) {
    EXPECT_EQ(UniqueNameOf(GetParam().block), GetParam().expected);
}

// The key with its quotes is 12 characters long, and the name lies between the next two quotes
// behind it. Without the key the search starts at position 12, counted from one, which is index
// 11. In 0123456789"a" "classname" index 11 is the letter a, so the next quotes are at 12 and 14
// and the name is the single blank between them. In 01234567890"name" the opening quote itself is
// at index 11, which gives "name". Fewer than two quotes left give an empty name.
INSTANTIATE_TEST_SUITE_P(
    Cases, UniqueName,
    ::testing::Values(
        NameCase{"Plain", "\n\t\"classname\" \"qm_itemspawner\"\n\t\"uniquename\" \"armoury_1\"\n",
                 "armoury_1"},
        NameCase{"AdjacentQuotesGiveEmpty", "\"uniquename\" \"\"\n\"origin\" \"1 2 3\"", ""},
        NameCase{"FirstKeyCounts", "\"uniquename\" \"first\" \"uniquename\" \"second\"", "first"},
        NameCase{"KeyIsCaseSensitive", "\"UniqueName\" \"upper\"\n\"uniquename\" \"lower\"",
                 "lower"},
        NameCase{"WithoutKeyFirstPairFromPosition12",
                 "0123456789\"a\" \"classname\" \"qm_weaponspawner\"", " "},
        NameCase{"WithoutKeyQuoteAtPosition12", "01234567890\"name\"", "name"},
        NameCase{"OneQuoteLeftGivesEmpty", "\"uniquename\" \"unterminated", ""},
        NameCase{"NoQuoteLeftGivesEmpty", "\"uniquename\"", ""}, NameCase{"EmptyBlock", "", ""},
        NameCase{"NamesWithBytesAbove127", "\"uniquename\" \"\xd1\xee\xe7\"", "\xd1\xee\xe7"}),
    test::RowName());

// Both the key's position and the name's length lie above 32767, so neither may be held in a
// signed 16-bit number.
TEST(UniqueName, FindsANameOf40000CharactersPast33000Blanks) {
    const std::string name(40000, 'n');
    const std::string block = std::string(33000, ' ') + "\"uniquename\" \"" + name + "\"";
    EXPECT_EQ(UniqueNameOf(block), name);
}

// An expected value of core::EditorId() means that the block has no usable id.
struct IdCase {
    const char* name;
    MapKind kind;
    std::string block;
    core::EditorId expected;
};

class EditorIdOfBlock : public ::testing::TestWithParam<IdCase> {};

TEST_P(EditorIdOfBlock, IsTheEntitysOwnIdKeyAsAWholeNumber) {
    EXPECT_EQ(EditorIdOf(GetParam().block, GetParam().kind), GetParam().expected);
}

// The kind decides which key counts: "id" in an editor map, "hammerid" in a compiled one. The
// other kind's key is ignored, not used as a fallback.
constexpr MapKind Vmf = MapKind::Editor;
constexpr MapKind Bsp = MapKind::Compiled;

// Keys and values are told apart by their place in the pairs, so "uniquename" "id" does not make
// "id" a key. The search ends at the first unquoted word or closing brace, which keeps ids of
// sub-blocks and later entities out; a compiled block's opening brace is passed over. The whole
// value must be a number: "-3" and "007" give -3 and 7, while "12a", " 12" and "+1" give none.
// 2147483647 is the largest id and one more gives none, as does -2147483648, the number that
// stands for no id.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorIdOfBlock,
    ::testing::Values(
        IdCase{"EditorMap", Vmf,
               "\r\n\t\"id\" \"412\"\r\n\t\"classname\" \"qm_weaponspawner\"\r\n\teditor\r\n\t",
               412},
        IdCase{"EditorMapIdAfterOtherKeys", Vmf,
               "\n\t\"classname\" \"qm_itemspawner\"\n\t\"uniquename\" \"id\"\n\t\"id\" \"9\"\n",
               9},
        // The text behind the entity's own keys is the name of its first sub-block; a block of
        // an entity without sub-blocks runs on behind its closing brace.
        IdCase{"EditorMapStopsAtTheFirstSubBlock", Vmf,
               "\n\t\"classname\" \"qm_weaponspawner\"\n\tsolid \"id\" \"5\"\n\t",
               core::EditorId()},
        IdCase{"EditorMapStopsAtTheClosingBrace", Vmf,
               "\n\t\"classname\" \"qm_weaponspawner\"\n}\n\"id\" \"5\"\n", core::EditorId()},
        IdCase{"EditorMapKeyIsExact", Vmf,
               "\"ID\" \"1\" \"hammerid\" \"2\" \"id \" \"3\" \"classname\" \"qm_weaponspawner\"",
               core::EditorId()},
        IdCase{"EditorMapFirstKeyCounts", Vmf, "\"id\" \"7\" \"id\" \"8\"", 7},
        IdCase{"CompiledMap", Bsp,
               "\n{\n\"origin\" \"0 0 0\"\n\"hammerid\" \"1033\"\n\"classname\" "
               "\"qm_weaponspawner\"\n",
               1033},
        IdCase{"CompiledMapFirstBlock", Bsp, "{\"hammerid\" \"6\" \"classname\" \"qm_itemspawner\"",
               6},
        IdCase{"CompiledMapWithoutHammerid", Bsp,
               "\n{\n\"id\" \"4\"\n\"classname\" \"qm_weaponspawner\"\n", core::EditorId()},
        IdCase{"EditorMapIgnoresHammerid", Vmf, "\"hammerid\" \"4\"", core::EditorId()},
        IdCase{"Negative", Vmf, "\"id\" \"-3\"", -3},
        IdCase{"LeadingZeros", Vmf, "\"id\" \"007\"", 7},
        IdCase{"Letters", Vmf, "\"id\" \"abc\"", core::EditorId()},
        IdCase{"TrailingLetters", Bsp, "{\"hammerid\" \"12a\"", core::EditorId()},
        IdCase{"Blanks", Vmf, "\"id\" \" 12\"", core::EditorId()},
        IdCase{"Fraction", Vmf, "\"id\" \"1.5\"", core::EditorId()},
        IdCase{"PlusSign", Vmf, "\"id\" \"+1\"", core::EditorId()},
        IdCase{"Empty", Vmf, "\"id\" \"\"", core::EditorId()},
        IdCase{"Largest", Vmf, "\"id\" \"2147483647\"", INT32_MAX},
        IdCase{"BeyondThirtyTwoBits", Vmf, "\"id\" \"2147483648\"", core::EditorId()},
        IdCase{"TheOneNumberThatStandsForNone", Bsp, "{\"hammerid\" \"-2147483648\"",
               core::EditorId()},
        IdCase{"UnterminatedValue", Vmf, "\"id\" \"12", core::EditorId()},
        IdCase{"KeyWithoutValue", Vmf, "\"id\"\n\tsolid", core::EditorId()},
        IdCase{"EmptyBlock", Vmf, "", core::EditorId()}),
    test::RowName());

struct CollectCase {
    const char* name;
    std::vector<std::string> blocks;
    std::vector<std::string> weapons;
    std::vector<std::string> items;
};

class CollectSpawnersSorts : public ::testing::TestWithParam<CollectCase> {};

TEST_P(CollectSpawnersSorts, BlocksIntoTablesInMapOrder) {
    core::MapState state = test::StateWithBlocks(GetParam().blocks);
    // The delays 5 and 7 play no part here; this suite compares names and order alone.
    ASSERT_TRUE(CollectSpawners(state, MapKind::Editor, 5, 7));
    // Names stops at the count, so blank slots in a table without spawners are not taken for
    // entries.
    EXPECT_THAT(Names(state.WeaponSpawns, state.WeaponSpawnCount),
                ElementsAreArray(GetParam().weapons));
    EXPECT_THAT(Names(state.ItemSpawns, state.ItemSpawnCount), ElementsAreArray(GetParam().items));
}

// The text between an entity's braces as an editor map has it. There is no id key, so entries made
// from it have no editor id.
std::string Spawner(const std::string& classname, const std::string& name) {
    return "\n\t\"classname\" \"" + classname + "\"\n\t\"uniquename\" \"" + name + "\"\n";
}

// A block is sorted by finding the class name anywhere in its text, with exact case. That is why
// "qm_weaponspawner_big" counts as a weapon, and an info_target whose "target" value is
// "qm_itemspawner" counts as an item. A block with both names goes to the weapons alone. Equal
// names are not merged, since each block is a spawn point of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, CollectSpawnersSorts,
    ::testing::Values(
        CollectCase{"BothLiteralsMakeWeapon",
                    {"\"classname\" \"qm_itemspawner\" \"note\" \"qm_weaponspawner\" "
                     "\"uniquename\" \"both\""},
                    {"both"},
                    {}},
        CollectCase{"SubstringCounts",
                    {Spawner("qm_weaponspawner_big", "longer"),
                     "\"classname\" \"info_target\" \"target\" \"qm_itemspawner\" \"uniquename\" "
                     "\"inside_value\""},
                    {"longer"},
                    {"inside_value"}},
        CollectCase{"CapitalsDoNot",
                    {Spawner("QM_WEAPONSPAWNER", "a"), Spawner("qm_ItemSpawner", "b")},
                    {},
                    {}},
        CollectCase{"KeepsOrder",
                    {Spawner("qm_weaponspawner", "w0"), Spawner("light", "l"),
                     Spawner("qm_itemspawner", "i0"), Spawner("qm_weaponspawner", "w1"),
                     Spawner("qm_weaponspawner", "w2")},
                    {"w0", "w1", "w2"},
                    {"i0"}},
        CollectCase{"DuplicatesStay",
                    {Spawner("qm_itemspawner", "same"), Spawner("qm_itemspawner", "same")},
                    {},
                    {"same", "same"}},
        // Without the key the name comes from the first pair of quotes from position 12 on:
        // here the space between the classname key and its value.
        CollectCase{"MissingKeyStillMakesEntry",
                    {"\n\t\"classname\" \"qm_weaponspawner\"\n\t\"origin\" \"1 2 3\"\n"},
                    {" "},
                    {}},
        CollectCase{"NoBlocks", {}, {}, {}}),
    test::RowName());

TEST(CollectSpawners, GivesEveryEntryItsKindsDelayAndChoiceZero) {
    core::MapState state =
        test::StateWithBlocks({Spawner("qm_weaponspawner", "w"), Spawner("qm_itemspawner", "i"),
                               Spawner("qm_weaponspawner", "v")});
    // The first number is the delay of weapons, the second that of items. The negative one must
    // arrive as it is, without being clamped to 0.
    ASSERT_TRUE(CollectSpawners(state, MapKind::Editor, 5, -3));
    EXPECT_THAT(state.WeaponSpawns,
                ElementsAre(core::SpawnSlot{5, 0, "w"}, core::SpawnSlot{5, 0, "v"}));
    EXPECT_THAT(state.ItemSpawns, ElementsAre(core::SpawnSlot{-3, 0, "i"}));
}

TEST(CollectSpawners, GivesEveryEntryTheIdOfItsMapKind) {
    // The first block has both keys, so a wrong choice would show as 1 instead of 21. The second
    // has only "id", which a compiled map must not use.
    const std::vector<std::string> blocks = {
        "\n{\"hammerid\" \"21\" \"id\" \"1\" \"classname\" \"qm_weaponspawner\" \"uniquename\" "
        "\"w\"",
        "\n{\"id\" \"2\" \"classname\" \"qm_itemspawner\" \"uniquename\" \"i\""};
    core::MapState compiled = test::StateWithBlocks(blocks);
    ASSERT_TRUE(CollectSpawners(compiled, MapKind::Compiled, 1, 1));
    EXPECT_EQ(compiled.WeaponSpawns.at(0).EditorId, 21);
    EXPECT_EQ(compiled.ItemSpawns.at(0).EditorId, std::nullopt);
    // An editor map's block begins behind its opening brace, so the leading line break and brace
    // are cut off before the same text is read as one.
    core::MapState editor = test::StateWithBlocks({blocks[1].substr(2)});
    ASSERT_TRUE(CollectSpawners(editor, MapKind::Editor, 1, 1));
    EXPECT_EQ(editor.ItemSpawns.at(0).EditorId, 2);
}

TEST(CollectSpawners, OneWeaponLeavesOneEntryAndTheItemTableBlank) {
    core::MapState state = test::StateWithBlocks({Spawner("qm_weaponspawner", "only")});
    ASSERT_TRUE(CollectSpawners(state, MapKind::Editor, 1, 1));
    EXPECT_THAT(state.WeaponSpawns, ElementsAre(core::SpawnSlot{1, 0, "only"}));
    EXPECT_EQ(state.ItemSpawnCount, 0);
    // A table without spawners still holds two blank slots, so its size says nothing about how
    // many there are; code must go by the count. A table with entries is exactly as long as its
    // count.
    EXPECT_THAT(state.ItemSpawns, ElementsAre(core::SpawnSlot{}, core::SpawnSlot{}));
}

TEST(CollectSpawners, CountsMoreThan32767SpawnPoints) {
    // Above 32767, so a count or index kept in a signed 16-bit number would overflow.
    constexpr std::size_t count = 40000;
    std::vector<std::string> blocks(count, Spawner("qm_itemspawner", "crate"));
    // The last block has a name of its own, so the check of back() shows that the final entry was
    // reached and not just that the table has the right size.
    blocks.back() = Spawner("qm_itemspawner", "last");
    core::MapState state = test::StateWithBlocks(blocks);
    ASSERT_TRUE(CollectSpawners(state, MapKind::Editor, 2, 3));
    ASSERT_EQ(state.ItemSpawnCount, static_cast<std::int32_t>(count));
    ASSERT_EQ(state.ItemSpawns.size(), count);
    EXPECT_EQ(state.ItemSpawns.back(), (core::SpawnSlot{3, 0, "last"}));
    EXPECT_EQ(state.WeaponSpawnCount, 0);
}

} // namespace
} // namespace tambrix::readers
