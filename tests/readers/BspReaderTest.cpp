/*
 * Tests how entity text is taken out of a map file and turned into spawn tables.
 * ExtractBspEntities works on text already in MapText: it keeps the stretch from the "{" before
 * the first qm_ key to the "}" after the last one and splits it at every "}". OpenBsp finds that
 * text in a file, through the entity lump or by searching the raw bytes, and fills the weapon and
 * item spawns. The later tests read the same files in pieces of many sizes and require the result
 * of a reading of the whole file.
 */
#include "readers/BspReader.h"

#include "AllocationWatch.h"
#include "ReaderTestSupport.h"

#include "readers/Lzma.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <random>

namespace tambrix::readers {
namespace {

using test::MakeBsp;
using test::Names;
using test::ResetState;
using test::TempDir;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Builds one entity block that ends in "}" and a newline. An empty name leaves the uniquename line
// out altogether, so such an entity has no name, not an empty one.
std::string Ent(const std::string& classname, const std::string& name = "") {
    std::string text = "{\n\"origin\" \"0 0 0\"\n";
    if (!name.empty()) {
        text += "\"uniquename\" \"" + name + "\"\n";
    }
    return text + "\"classname\" \"" + classname + "\"\n}\n";
}

// An entity with a classname that does not begin with qm_. Placed before the first spawner, it
// must fall outside the stretch.
const std::string World = "{\n\"world_maxs\" \"1 1 1\"\n\"classname\" \"worldspawn\"\n}\n";

// One text with the blocks and the MapText expected from it. A text without a key expects no
// blocks and keeps its MapText unchanged.
struct ExtractCase {
    const char* name;
    std::string text;
    std::vector<std::string> blocks;
    std::string mapText; ///< MapText afterwards
};

class ExtractBsp : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractBsp, CutsTheQmStretchAndSplitsItAtClosingBraces) {
    core::MapState state = ResetState();
    state.MapText = GetParam().text;
    ASSERT_TRUE(ExtractBspEntities(state));
    EXPECT_THAT(test::BlockTexts(state), ElementsAreArray(GetParam().blocks));
    EXPECT_EQ(state.MapText, GetParam().mapText);
    // EntityBlockCount is expected to be 0 even when blocks were found; the number of blocks is
    // the size of EntityBlocks.
    EXPECT_EQ(state.EntityBlockCount, 0);
}

// These constants end in "}" with no newline, so dropping the last character gives the block as
// the split leaves it, without its closing brace.
const std::string Spawner = "{\n\"uniquename\" \"a\"\n\"classname\" \"qm_weaponspawner\"\n}";
const std::string Light = "{\n\"classname\" \"light\"\n}";
const std::string Spawner2 = "{\n\"classname\" \"qm_itemspawner\"\n\"uniquename\" \"b\"\n}";
// The length is given because the bytes contain zeros, at which a plain literal would end. The
// braces among them check that the stretch takes the braces nearest to its keys and not those of
// the binary around it.
const std::string Binary("\x01\x02\0\xff{\x7f}\0", 8);

// A stretch with n closing braces gives n + 1 blocks, the last one empty because the stretch ends
// in a brace. Spawner, light, spawner has three braces and so four blocks, and each block after
// the first begins with the newline that followed the brace before it. Braces inside quoted values
// count like any other. The key has to match byte for byte: another case, a second space or a tab
// keeps it from being found, though such an entity is still included when it stands between two
// matches.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractBsp,
    ::testing::Values(
        ExtractCase{"OneSpawnerGivesTwoBlocks",
                    World + Spawner + "\n" + Light + "\n",
                    {Spawner.substr(0, Spawner.size() - 1), ""},
                    Spawner},
        ExtractCase{"SpawnerLightSpawnerGivesFour",
                    Binary + World + Spawner + "\n" + Light + "\n" + Spawner2 + "\n" + Binary,
                    {Spawner.substr(0, Spawner.size() - 1),
                     "\n" + Light.substr(0, Light.size() - 1),
                     "\n" + Spawner2.substr(0, Spawner2.size() - 1), ""},
                    Spawner + "\n" + Light + "\n" + Spawner2},
        ExtractCase{"QmNonSpawnerWidensTheStretch",
                    "{\n\"classname\" \"qm_gamerules\"\n}\n" + Light + "\n" + Spawner + "\n",
                    {"{\n\"classname\" \"qm_gamerules\"\n",
                     "\n" + Light.substr(0, Light.size() - 1),
                     "\n" + Spawner.substr(0, Spawner.size() - 1), ""},
                    "{\n\"classname\" \"qm_gamerules\"\n}\n" + Light + "\n" + Spawner},
        ExtractCase{"ClosingBraceInValueSplits",
                    "{\n\"classname\" \"qm_itemspawner\"\n\"note\" \"a}b\"\n}\n" + Spawner + "\n",
                    {"{\n\"classname\" \"qm_itemspawner\"\n\"note\" \"a", "b\"\n",
                     "\n" + Spawner.substr(0, Spawner.size() - 1), ""},
                    "{\n\"classname\" \"qm_itemspawner\"\n\"note\" \"a}b\"\n}\n" + Spawner},
        // The stretch ends at the first "}" behind the last key, even inside a value.
        ExtractCase{"ClosingBraceInLastValueEndsTheStretch",
                    "{\n\"classname\" \"qm_itemspawner\"\n\"note\" \"a}b\"\n}\n",
                    {"{\n\"classname\" \"qm_itemspawner\"\n\"note\" \"a", ""},
                    "{\n\"classname\" \"qm_itemspawner\"\n\"note\" \"a}"},
        ExtractCase{"NoKeyGivesNoBlocks", World + Light + "\n", {}, World + Light + "\n"},
        ExtractCase{"EmptyText", "", {}, ""},
        ExtractCase{"CapitalKeyDoesNotMatch",
                    "{\n\"Classname\" \"qm_weaponspawner\"\n}\n",
                    {},
                    "{\n\"Classname\" \"qm_weaponspawner\"\n}\n"},
        ExtractCase{"CapitalPrefixDoesNotMatch",
                    "{\n\"classname\" \"QM_weaponspawner\"\n}\n",
                    {},
                    "{\n\"classname\" \"QM_weaponspawner\"\n}\n"},
        ExtractCase{"TwoSpacesDoNotMatch",
                    "{\n\"classname\"  \"qm_weaponspawner\"\n}\n",
                    {},
                    "{\n\"classname\"  \"qm_weaponspawner\"\n}\n"},
        ExtractCase{"TabDoesNotMatch",
                    "{\n\"classname\"\t\"qm_weaponspawner\"\n}\n",
                    {},
                    "{\n\"classname\"\t\"qm_weaponspawner\"\n}\n"},
        ExtractCase{"NonMatchingBetweenMatchesIsExamined",
                    "{\"classname\" \"qm_a\"}{\"classname\"\t\"qm_weaponspawner\"}"
                    "{\"classname\" \"qm_b\"}",
                    {"{\"classname\" \"qm_a\"", "{\"classname\"\t\"qm_weaponspawner\"",
                     "{\"classname\" \"qm_b\"", ""},
                    "{\"classname\" \"qm_a\"}{\"classname\"\t\"qm_weaponspawner\"}"
                    "{\"classname\" \"qm_b\"}"},
        ExtractCase{"KeyAtTheVeryEndOfTheText",
                    "{\"classname\" \"qm_}",
                    {"{\"classname\" \"qm_", ""},
                    "{\"classname\" \"qm_}"}),
    test::RowName());

struct DamagedCase {
    const char* name;
    std::string text;
    const char* reason;
};

class ExtractBspDamaged : public ::testing::TestWithParam<DamagedCase> {};

// ExtractBspEntities leaves MapText as it was when it fails; clearing the state is left to
// OpenBsp, as DamagedTextNamesTheFileAndResets shows.
TEST_P(ExtractBspDamaged, IsAnErrorAndKeepsTheText) {
    core::MapState state = ResetState();
    state.MapText = GetParam().text;
    const core::Status status = ExtractBspEntities(state);
    ASSERT_FALSE(status);
    EXPECT_THAT(status.error().message, HasSubstr("damaged"));
    EXPECT_THAT(status.error().message, HasSubstr(GetParam().reason));
    EXPECT_EQ(state.MapText, GetParam().text);
}

// The text with only the key lacks both braces; the missing "{" is the one reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractBspDamaged,
    ::testing::Values(DamagedCase{"NoOpeningBraceBeforeFirstKey",
                                  "\"classname\" \"qm_itemspawner\"\n}\n", "no \"{\" before"},
                      DamagedCase{"NoClosingBraceAfterLastKey",
                                  "{\"classname\" \"qm_a\"}{\"classname\" \"qm_itemspawner\"",
                                  "no \"}\" after"},
                      DamagedCase{"OnlyTheKey", "\"classname\" \"qm_", "no \"{\" before"}),
    test::RowName());

// More blocks than a signed 16-bit number can count. Each of the 40000 spawners has one closing
// brace, which makes 40001 blocks with the empty last one, so the last spawner, i39999, is at
// index 39999. World stands before the stretch and adds none.
TEST(ExtractBsp, SplitsMoreThan32767Blocks) {
    core::MapState state = ResetState();
    std::string text = World;
    for (int i = 0; i < 40000; ++i) {
        text += Ent("qm_itemspawner", "i" + std::to_string(i));
    }
    state.MapText = text;
    ASSERT_TRUE(ExtractBspEntities(state));
    ASSERT_EQ(state.EntityBlocks.size(), 40001u);
    EXPECT_THAT(test::BlockTexts(state).back(), IsEmpty());
    EXPECT_THAT(test::BlockTexts(state)[39999], HasSubstr("\"i39999\""));
}

TEST(OpenBsp, FillsTheTablesFromThePlainEntityLump) {
    TempDir dir;
    const std::string lump = World + Ent("qm_weaponspawner", "rack") + Ent("light") +
                             Ent("qm_itemspawner", "crate") + Ent("qm_weaponspawner", "rail") +
                             Ent("info_player_start") + std::string(1, '\0');
    core::MapState state = ResetState();
    ASSERT_TRUE(OpenBsp(state, dir.Write("arena.bsp", MakeBsp(lump)), 3, 8));
    // The two numbers given to OpenBsp become the first field of the slots: 3 for each weapon
    // spawn and 8 for each item spawn. Slots keep the order of the entities in the text.
    EXPECT_THAT(state.WeaponSpawns,
                ElementsAre(core::SpawnSlot{3, 0, "rack"}, core::SpawnSlot{3, 0, "rail"}));
    EXPECT_THAT(state.ItemSpawns, ElementsAre(core::SpawnSlot{8, 0, "crate"}));
    // The stretch runs from rack to rail and includes the light between them: four closing braces,
    // five blocks. The info_player_start behind the last key is left out.
    EXPECT_EQ(state.EntityBlocks.size(), 5u);
    EXPECT_EQ(state.EntityBlockCount, 0);
    EXPECT_EQ(state.MapText.front(), '{');
    EXPECT_EQ(state.MapText.back(), '}');
}

TEST(OpenBsp, TakesTheEditorIdFromHammerid) {
    const auto with = [](const std::string& id) {
        return "{\n\"classname\" \"qm_weaponspawner\"\n\"uniquename\" \"w\"\n\"hammerid\" \"" + id +
               "\"\n\"origin\" \"0 0 0\"\n}\n";
    };
    TempDir dir;
    const std::string lump = World + with("1207") + Ent("qm_weaponspawner", "none") +
                             with("not a number") + with("88") + std::string(1, '\0');
    core::MapState state = ResetState();
    ASSERT_TRUE(OpenBsp(state, dir.Write("ids.bsp", MakeBsp(lump)), 3, 8));
    std::vector<core::EditorId> ids;
    for (const core::SpawnSlot& slot : state.WeaponSpawns) {
        ids.push_back(slot.EditorId);
    }
    // An entity without a hammerid and one whose hammerid is not a number both get the default
    // EditorId. They still take their slots, so the ids stay in line with the spawns.
    EXPECT_THAT(ids, ElementsAre(core::EditorId(1207), core::EditorId(), core::EditorId(),
                                 core::EditorId(88)));
}

struct HeaderCase {
    const char* name;
    std::int32_t offset;
    std::int32_t length;
};

class OpenBspUntrustedEntry : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(OpenBspUntrustedEntry, ReadsTheWholeFileAsText) {
    // A lump entry that points outside the file is ignored: the entity text is found
    // wherever it stands in the file.
    TempDir dir;
    std::string bsp = MakeBsp(World + Ent("qm_itemspawner", "crate") + std::string(1, '\0'));
    test::SetEntityLumpEntry(bsp, GetParam().offset, GetParam().length);
    core::MapState state = ResetState();
    ASSERT_TRUE(OpenBsp(state, dir.Write("odd.bsp", bsp), 1, 1));
    EXPECT_THAT(Names(state.ItemSpawns, state.ItemSpawnCount), ElementsAre("crate"));
}

// An offset of 0x7FFFFFF0 plus 4 still fits a signed 32-bit number, but 1036 plus 0x7FFFFFFF does
// not, so the end of a lump cannot be worked out in that type. A length of zero points at nothing
// outside the file, yet the text is searched for in the whole file then too.
INSTANTIATE_TEST_SUITE_P(Cases, OpenBspUntrustedEntry,
                         ::testing::Values(HeaderCase{"NegativeOffset", -5, 10},
                                           HeaderCase{"NegativeLength", 1036, -1},
                                           HeaderCase{"OffsetPastEnd", 0x7FFFFFF0, 4},
                                           HeaderCase{"LengthPastEnd", 1036, 0x7FFFFFFF},
                                           HeaderCase{"ZeroLength", 1036, 0}),
                         test::RowName());

TEST(OpenBsp, ReadsFilesThatAreNotCompiledMapsAsText) {
    TempDir dir;
    core::MapState state = ResetState();
    // The magic is there but the file is far too short for a lump table, so it is searched as
    // text.
    ASSERT_TRUE(OpenBsp(state, dir.Write("short.bsp", "VBSP" + Ent("qm_itemspawner", "x")), 1, 1));
    EXPECT_EQ(state.ItemSpawnCount, 1);
    // The assignment yields state itself, so the spawns of the first reading are gone before the
    // second begins. A text without a key is a successful reading that finds nothing, not an
    // error.
    ASSERT_TRUE(OpenBsp(state = ResetState(),
                        dir.Write("lfs.bsp", "version https://git-lfs.github.com/spec/v1\n"), 1,
                        1));
    EXPECT_EQ(state.ItemSpawnCount, 0);
    EXPECT_THAT(state.EntityBlocks, IsEmpty());
}

struct StartCase {
    const char* name;
    std::string bytes;
    bool startsAsCompiledMap;
};

// Checks the function that takes bytes and the one that takes a path against the same cases, so
// that the two cannot drift apart.
class FileStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(FileStart, TellsWhetherTheFileBeginsAsACompiledMap) {
    TempDir dir;
    EXPECT_EQ(StartsAsCompiledMap(GetParam().bytes), GetParam().startsAsCompiledMap);
    EXPECT_EQ(FileStartsAsCompiledMap(dir.Write("map.bsp", GetParam().bytes)),
              GetParam().startsAsCompiledMap);
}

// The four bytes "VBSP" are enough, even with no header behind them; three of them, or the same
// letters in lower case, are not.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileStart,
    ::testing::Values(StartCase{"Empty", "", false},
                      StartCase{"ThreeBytesOfTheHeader", "VBS", false},
                      StartCase{"FourOtherBytes", std::string("\x7f\0\x01V", 4), false},
                      StartCase{"HeaderInOtherCase", "vbsp" + std::string(20, '\0'), false},
                      StartCase{"Text", "version https://git-lfs.github.com/spec/v1\n", false},
                      StartCase{"HeaderAlone", "VBSP", true},
                      StartCase{"CompiledMap", MakeBsp(World), true}),
    test::RowName());

// A missing file and a path that is a directory both give a plain false, so callers cannot tell
// them from a file of another kind.
TEST(FileStart, AFileThatCannotBeReadDoesNotStartAsACompiledMap) {
    TempDir dir;
    EXPECT_FALSE(FileStartsAsCompiledMap(dir.path() / "gone.bsp"));
    EXPECT_FALSE(FileStartsAsCompiledMap(dir.path()));
}

TEST(OpenBsp, EmptyFileFindsNothing) {
    TempDir dir;
    core::MapState state = ResetState();
    ASSERT_TRUE(OpenBsp(state, dir.Write("empty.bsp", ""), 1, 1));
    // A reading that finds nothing leaves no blocks at all, whereas a failed one leaves two empty
    // blocks, as the next test expects.
    EXPECT_THAT(state.EntityBlocks, IsEmpty());
    EXPECT_EQ(state.WeaponSpawnCount, 0);
    EXPECT_EQ(state.ItemSpawnCount, 0);
}

TEST(OpenBsp, DamagedTextNamesTheFileAndResets) {
    TempDir dir;
    // The entity has no "}", so the text taken from the lump fails in ExtractBspEntities and
    // OpenBsp must add the path to the message.
    const std::string path = dir.Write("cut.bsp", MakeBsp("{\"classname\" \"qm_itemspawner\""));
    core::MapState state = ResetState();
    // Set to a value that must outlive the failure: the reset clears the map's text and blocks but
    // keeps this flag.
    state.ColorizeFlag = 1;
    const core::Status status = OpenBsp(state, path, 1, 1);
    ASSERT_FALSE(status);
    EXPECT_THAT(status.error().message, HasSubstr("\"" + path + "\""));
    EXPECT_THAT(status.error().message, HasSubstr("damaged"));
    EXPECT_TRUE(state.MapText.empty());
    EXPECT_THAT(test::BlockTexts(state), ElementsAre("", ""));
    EXPECT_EQ(state.ColorizeFlag, 1);
}

TEST(OpenBsp, MissingFileNamesTheFileAndResets) {
    TempDir dir;
    const std::string path = (dir.path() / "gone.bsp").string();
    core::MapState state = ResetState();
    const core::Status status = OpenBsp(state, path, 1, 1);
    ASSERT_FALSE(status);
    EXPECT_THAT(status.error().message, HasSubstr(path));
    // After a failure the weapon table holds two default slots; it is not empty.
    EXPECT_THAT(state.WeaponSpawns, ElementsAre(core::SpawnSlot{}, core::SpawnSlot{}));
}

TEST(ExtractBsp, RefusesAStretchMadeOfClosingBraces) {
    // 200,000 "}" between two spawners: 200,001 blocks from 200 KB, refused before any is cut.
    const std::string spawner = "{\"classname\" \"qm_itemspawner\" \"uniquename\" \"a\"}";
    core::MapState state = ResetState();
    state.MapText = spawner + std::string(200000, '}') + spawner;
    const core::Status status = ExtractBspEntities(state);
    ASSERT_FALSE(status);
    EXPECT_THAT(status.error().message, HasSubstr("damaged"));
    // The number in the message includes the closing braces of the two spawners themselves: 200000
    // + 2.
    EXPECT_THAT(status.error().message, HasSubstr("200002 \"}\""));

    // One in eight bytes is still entity text, however odd.
    state = ResetState();
    // Each piece added below is 8 bytes with one "}". The spawner is 47 bytes long, so the loop
    // adds 199988 pieces and the text ends at 1599998 bytes with 199990 closing braces, just under
    // one in eight. That is nearly as many braces as in the refused text, so it is their share of
    // the text that decides, not their number alone.
    const std::size_t bytes = 8 * 200000;
    std::string text = spawner;
    while (text.size() + 8 + spawner.size() <= bytes) {
        text += "\"k\" \"v\"}";
    }
    state.MapText = text + spawner;
    ASSERT_TRUE(ExtractBspEntities(state));
    // The text begins with "{" and ends with "}", so the stretch is all of it and the braces can
    // be counted in MapText afterwards.
    EXPECT_EQ(
        state.EntityBlocks.size(),
        static_cast<std::size_t>(std::count(state.MapText.begin(), state.MapText.end(), '}')) + 1);
}

// ---- reading a compiled map in pieces ----

/// The piece sizes a file of `fileSize` bytes is read with: every size from 1 up to one more than
/// the file, so that an edge between two pieces falls on every position of it; for a long file,
/// the smallest sizes, those about the length of the key, and the file's own length about it.
std::vector<std::size_t> PieceSizes(std::size_t fileSize) {
    std::vector<std::size_t> sizes;
    if (fileSize <= 4096) {
        // An empty file still gets one size, 1, and a piece size of 0 is never produced. Sizes up
        // to 4097 mean up to 4097 readings of one file, which is why longer files get the short
        // list below.
        for (std::size_t piece = 1; piece <= fileSize + 1; ++piece) {
            sizes.push_back(piece);
        }
        return sizes;
    }
    // 15, 16 and 17 lie around the 16 bytes of Key: a piece that cannot hold the key, one that
    // just holds it, and one with a byte to spare.
    return {1, 2, 3, 15, 16, 17, 4096, fileSize / 2, fileSize - 1, fileSize, fileSize + 1};
}

/// Reads the file at `path` in pieces of each of PieceSizes, and expects each reading to give
/// what the reading of the whole file gives.
void ExpectPiecesReadAsTheWholeFile(const std::string& path, std::size_t fileSize) {
    // The reference result, read once and compared with every piece size. It may be a failure as
    // well, and then each reading in pieces has to fail too.
    core::MapState whole;
    const bool read = test::ReadWholeCompiledMap(path, whole);
    for (const std::size_t piece : PieceSizes(fileSize)) {
        SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
        core::MapState state = ResetState();
        // The empty braces stand for no progress callback; the last argument is the piece size,
        // which other tests leave at its default.
        const core::Status status = OpenBsp(state, path, 3, 8, {}, piece);
        ASSERT_EQ(static_cast<bool>(status), read) << (status ? "" : status.error().message);
        // The states are compared after failed readings too, so what a failure leaves behind must
        // not depend on the piece size.
        test::ExpectSameReading(state, whole);
        if (::testing::Test::HasFailure()) {
            return; // one piece size that differs says enough
        }
    }
}

// The 16 bytes the search looks for, from the first quote to the underscore. The value is left
// open, so whatever is appended supplies the rest of the class name and its closing quote.
const std::string Key = "\"classname\" \"qm_";

// The bytes are built when the case runs, not when the cases are listed, so the large and the
// compressed files exist only during their own test.
struct PiecesCase {
    const char* name;
    std::function<std::string()> file;
};

class OpenBspInPieces : public ::testing::TestWithParam<PiecesCase> {};

TEST_P(OpenBspInPieces, ReadsWhatTheWholeFileGives) {
    TempDir dir;
    const std::string file = GetParam().file();
    ExpectPiecesReadAsTheWholeFile(dir.Write("map.bsp", file), file.size());
}

/// A spawner entity whose braces stand `gap` bytes of binary away from its key.
std::string FarBraces(std::size_t gap) {
    // With a gap of 300 and pieces of 16 bytes, the "{" went by some 18 pieces before the key
    // turns up, so its position has to be remembered across pieces. The "}" likewise arrives long
    // after the key.
    const std::string binary(gap, '\x07');
    return "{" + binary + Key + "weaponspawner\" \"uniquename\" \"far\"" + binary + "}";
}

// Gives the text in compressed form for use as a lump, so that its keys can be found only by
// decoding the lump and not by searching the bytes of the file.
std::string Packed(const std::string& text) {
    return EncodeLzmaLump(text).value();
}

// Includes files whose whole reading fails, such as a key with no brace before or after it, since
// pieces must not turn an error into a result. Keys standing back to back or ending the file test
// the search right after a match and at the last byte. A packed lump without a key beside a plain
// spawner tests that both ways of finding the text lead to the same choice.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenBspInPieces,
    ::testing::Values(
        PiecesCase{"EmptyFile", [] { return std::string(); }},
        PiecesCase{"NoKey", [] { return Binary + World + Light + Binary; }},
        PiecesCase{"KeyBrokenByOneByte",
                   [] { return "{\"classname\" \"qm" + Binary + "_weaponspawner\"}"; }},
        PiecesCase{"OneSpawnerAmongBinary", [] { return Binary + Spawner + Binary; }},
        PiecesCase{"SpawnersLightAndQmEntity",
                   [] {
                       return Binary + World + Spawner + "\n" + Light + Ent("qm_other") + Spawner2 +
                              Light + Binary;
                   }},
        PiecesCase{"BracesFarFromTheirKeys", [] { return FarBraces(300) + Light; }},
        PiecesCase{"KeyAtTheVeryStart", [] { return Key + "itemspawner\"}" + Spawner; }},
        PiecesCase{"KeyWithoutOpenBraceBeforeIt", [] { return Key + "itemspawner\"}"; }},
        PiecesCase{"KeyWithoutCloseBraceAfterIt", [] { return Spawner + "{" + Key + "x\""; }},
        PiecesCase{"KeyEndingTheFile", [] { return Spawner + Key; }},
        PiecesCase{"KeysBackToBack", [] { return "{" + Key + Key + Key + "}" + Key + "}"; }},
        PiecesCase{"ValueWithClosingBrace",
                   [] { return "{" + Key + "weaponspawner\" \"uniquename\" \"a}b\"}"; }},
        PiecesCase{"StretchOfClosingBraces",
                   [] { return Spawner + std::string(70000, '}') + Spawner; }},
        PiecesCase{"CompiledMapWithPlainLump",
                   [] { return MakeBsp(World + Spawner + Light + Spawner2 + '\0'); }},
        PiecesCase{"CompiledMapWithPackedLump",
                   [] { return MakeBsp(Packed(World + Spawner + Light + Spawner2)); }},
        PiecesCase{"PackedLumpWithoutKey", [] { return MakeBsp(Packed(World + Light)); }},
        PiecesCase{"PackedLumpBesideAPlainKey",
                   [] { return MakeBsp(Packed(World + Light)) + Spawner; }},
        PiecesCase{"LumpPastTheEndOfTheFile",
                   [] {
                       std::string bsp = MakeBsp(World + Spawner);
                       // A lump of 1 MiB cannot fit in this small file, so the entry points
                       // outside it, as in OpenBspUntrustedEntry, here with every piece size.
                       test::SetEntityLumpEntry(bsp, 1300, 1 << 20);
                       return bsp;
                   }}),
    test::RowName());

TEST(OpenBspInPieces, HoldsNoBlockNearTheFileSize) {
    // The file is read in pieces and then its stretch alone: a large compiled map with a small
    // stretch never takes a block of anything like its own size.
    const std::string binary(std::size_t{4} << 20, '\x07');
    TempDir dir;
    const std::string path = dir.Write("large.bsp", MakeBsp(binary + Spawner + Light + binary));
    // Created after the file is written, so that the large strings of the test itself are not
    // counted. The hook does nothing, as only the count is needed.
    const test::LargeAllocationWatch watch(std::size_t{2} << 20, [](std::size_t) {});
    core::MapState state = ResetState();
    ASSERT_TRUE(OpenBsp(state, path, 3, 8));
    EXPECT_EQ(watch.Seen(), 0u);
    EXPECT_EQ(state.MapText, Spawner);
    EXPECT_THAT(Names(state.WeaponSpawns, state.WeaponSpawnCount), ElementsAre("a"));
}

TEST(OpenBspInPieces, TellsItsProgressWhileItReadsALongStretchAgain) {
    // Spawners at both ends: the stretch is nearly the whole file, and reading it again takes as
    // long as the search did, during which a window must still get to handle its events.
    const std::string binary(std::size_t{10} << 20, '\x07');
    TempDir dir;
    const std::string path = dir.Write("long.bsp", MakeBsp(Spawner + binary + Spawner2));
    std::vector<std::pair<std::size_t, std::size_t>> told;
    core::MapState state = ResetState();
    ASSERT_TRUE(OpenBsp(state, path, 3, 8, [&](std::size_t done, std::size_t total) {
        told.emplace_back(done, total);
    }));
    ASSERT_FALSE(told.empty());
    const std::size_t total = told.front().second;
    // The search reports total of total once when it reaches the end. A second such report can
    // come only from the reading of the stretch, which has to keep calling back although the
    // progress is already full.
    EXPECT_GE(std::count(told.begin(), told.end(), std::pair{total, total}), 2)
        << "nothing told while the stretch was read again";
    // Pairs compare by their first member and then by their second, so a sorted list means that
    // the bytes done never fell from one call to the next.
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end())) << "the progress went back";
    EXPECT_THAT(Names(state.ItemSpawns, state.ItemSpawnCount), ElementsAre("b"));
}

/// Text of `count` pieces drawn from the shapes entity text takes and the ways it breaks, from a
/// fixed seed: spawners, other entities, lone braces, bare and broken keys, binary bytes.
std::string DrawnText(std::mt19937& draw, int count) {
    // Two of the pieces are broken keys: the first 15 bytes lack the underscore, and Key.substr(1)
    // lacks the opening quote. When the latter follows the uniquename piece, which ends in a
    // quote, the two form a whole key across the join.
    const std::string pieces[] = {Spawner,
                                  Spawner2,
                                  Light,
                                  Ent("qm_other"),
                                  Ent("qm_itemspawner", "n"),
                                  "{",
                                  "}",
                                  Key,
                                  Key.substr(0, 15),
                                  Key.substr(1),
                                  "\"uniquename\" \"u\"",
                                  Binary,
                                  std::string(1, '\0'),
                                  "q",
                                  "\n"};
    std::string text;
    for (int i = 0; i < count; ++i) {
        // The raw output of mt19937 is fixed by the C++ standard, while the results of the
        // standard distributions are not, so taking the remainder gives the same texts with every
        // library.
        text += pieces[draw() % std::size(pieces)];
    }
    return text;
}

TEST(OpenBspInPieces, DrawnTextsReadAsTheWholeFile) {
    // One generator serves all rounds, so each text depends on the draws before it; adding a piece
    // or changing a round changes all the texts that follow.
    std::mt19937 draw(20270102);
    TempDir dir;
    for (int round = 0; round < 150; ++round) {
        // Draws 0 to 11 pieces, so an empty file can come up as well.
        const std::string text = DrawnText(draw, static_cast<int>(draw() % 12));
        // Puts the drawn text into the failure message, with unprintable bytes escaped, so that a
        // failing text can be made into a case of its own.
        SCOPED_TRACE("text " + std::to_string(round) + ": " + ::testing::PrintToString(text));
        ExpectPiecesReadAsTheWholeFile(dir.Write("drawn.bsp", text), text.size());
        // ExpectPiecesReadAsTheWholeFile returns only from itself on a failure, so the loop has to
        // stop here or the later rounds would bury the first failing text.
        if (HasFailure()) {
            return;
        }
    }
}

} // namespace
} // namespace tambrix::readers
