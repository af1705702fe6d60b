/*
 * Checks how a map file that is still being written is told from a whole one. Editor text is
 * judged by the braces left open outside quoted values; a compiled file by whether its header and
 * entity lump fit into it, and then by whether the entity text ends inside a block. Many cases are
 * cut out of a few whole maps by searching or counting characters, so they depend on the exact
 * wording of those texts. Damage that further writing would not cure is expected to give no cut.
 */
#include "readers/MapCut.h"

#include "ReaderTestSupport.h"

#include "readers/Lzma.h"

#include <gtest/gtest.h>
#include <string>

namespace tambrix::readers {
namespace {

using test::RowName;

/// A spawn point's block as the map editor writes it.
std::string Spawner(const std::string& name, const std::string& more = {}) {
    // `more` goes in unchanged right behind the name, so it must bring its own tab and line break.
    // The block ends with the close of the nested editor block and then its own, and the cuts near
    // the end of the map count on that.
    return "entity\r\n{\r\n\t\"id\" \"7\"\r\n\t\"classname\" \"qm_weaponspawner\"\r\n"
           "\t\"uniquename\" \"" +
           name + "\"\r\n" + more +
           "\teditor\r\n\t{\r\n\t\t\"color\" \"220 30 220\"\r\n\t}\r\n}\r\n";
}

const std::string World = "versioninfo\r\n{\r\n\t\"editorversion\" \"400\"\r\n}\r\nworld\r\n{\r\n"
                          "\t\"id\" \"1\"\r\n\tsolid\r\n\t{\r\n\t\t\"id\" \"2\"\r\n\t}\r\n}\r\n";
const std::string Whole = World + Spawner("i_06_hall") + Spawner("i_07_yard");

struct CutCase {
    const char* name;
    std::string text;
    bool insideBlock;
};

class EndsInsideBlockTest : public ::testing::TestWithParam<CutCase> {};

// For the empty text EndsInsideBlock answers false while EditorMapCut reports Empty, which is why
// the conditional asks for emptiness first.
TEST_P(EndsInsideBlockTest, CountsTheBracesOutsideQuotedText) {
    EXPECT_EQ(EndsInsideBlock(GetParam().text), GetParam().insideBlock);
    EXPECT_EQ(EditorMapCut(GetParam().text), GetParam().text.empty()  ? MapCut::Empty
                                             : GetParam().insideBlock ? MapCut::InsideBlock
                                                                      : MapCut::None);
}

// Taking 3 characters off Whole removes the last brace with its CR LF and leaves a block open;
// taking 2 leaves it closed. The count is not held at zero: two closing braces and an opening one
// give -2 + 1 = -1, which is not inside, while one closing and two opening give 1, which is. A
// count that stopped at zero would call both inside.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndsInsideBlockTest,
    ::testing::Values(
        CutCase{"Empty", "", false}, CutCase{"WholeMap", Whole, false},
        CutCase{"WholeMapWithoutLastLineBreak", Whole.substr(0, Whole.size() - 2), false},
        CutCase{"CutInsideAValue", Whole.substr(0, Whole.find("i_07_") + 5), true},
        CutCase{"CutAfterAKey", Whole.substr(0, Whole.rfind("\"uniquename\"") + 12), true},
        CutCase{"CutInsideASubBlock", Whole.substr(0, Whole.rfind("\"color\"")), true},
        CutCase{"CutBetweenTheLastTwoBraces", Whole.substr(0, Whole.size() - 3), true},
        CutCase{"CutBetweenEntities", World + Spawner("i_06_hall"), false},
        // Braces inside quoted values are text, not blocks.
        CutCase{"ValuesHoldingBraces",
                World + Spawner("i_08_{gate}", "\t\"message\" \"}} open {\"\r\n") +
                    Spawner("i_09_}"),
                false},
        CutCase{"ValueHoldingAnOpeningBrace", World + Spawner("i_10_{"), false},
        CutCase{"ValueHoldingAClosingBraceThenCut",
                World + Spawner("i_11_}") + "entity\r\n{\r\n\t\"uniquename\" \"i_12", true},
        // A stray quote ends with its line: the braces after it still count.
        CutCase{"StrayQuoteThenWhole",
                World + Spawner("i_13", "\t\"message\" \"say \"hi\r\n") + Spawner("i_14"), false},
        CutCase{"StrayQuoteThenCut", World + "entity\r\n{\r\n\t\"message\" \"a\"b\"\r\n", true},
        CutCase{"UnixLineBreaks", "entity\n{\n\t\"uniquename\" \"a{\"\n}\n", false},
        CutCase{"MoreClosingThanOpening", "}}\n{\n", false},
        CutCase{"OpenedAfterMoreClosing", "}\n{\n{\n", true},
        CutCase{"CompiledEntityText",
                "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"qm_itemspawner\"\n"
                "\"uniquename\" \"crate}\"\n}\n",
                false},
        CutCase{"CompiledEntityTextCut",
                "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"qm_itemspawner\"\n", true},
        CutCase{"NulBytesAreText", std::string("{\0}\n", 4), false}),
    RowName());

const std::string Entities = "{\n\"classname\" \"worldspawn\"\n}\n{\n\"origin\" \"0 0 0\"\n"
                             "\"uniquename\" \"crate}\"\n\"classname\" \"qm_itemspawner\"\n}\n";
// The cut leaves the second block open behind the value "crate}". If braces in quoted values
// counted, that one would close the block and the cut would go unnoticed.
const std::string CutEntities = Entities.substr(0, Entities.rfind("\"classname\""));

std::string Compressed(const std::string& text) {
    core::Result<std::string> lump = EncodeLzmaLump(text);
    return lump ? std::move(lump).value() : std::string();
}

/// `bsp` up to `size` bytes, as a compiler that has written that far leaves it.
std::string Cut(const std::string& bsp, std::size_t size) {
    return bsp.substr(0, size);
}

// A case has two answers because a file may fit its header and still hold unfinished text: the
// header check then says None and the file check InsideBlock.
struct CompiledCutCase {
    const char* name;
    std::string file;
    MapCut byHeader; ///< CompiledMapCut and CompiledFileHeaderCut
    MapCut byFile;   ///< CompiledFileCut, which also reads the entity text
};

class CompiledMapCutTest : public ::testing::TestWithParam<CompiledCutCase> {};

TEST_P(CompiledMapCutTest, FromTheHeaderAndTheEntityText) {
    const std::string& file = GetParam().file;
    EXPECT_EQ(CompiledMapCut(file, file.size()), GetParam().byHeader);
    const test::TempDir dir;
    const std::string path = dir.Write("map.bsp", file);
    EXPECT_EQ(CompiledFileHeaderCut(path), GetParam().byHeader);
    EXPECT_EQ(CompiledFileCut(path), GetParam().byFile);
}

const std::string WholeBsp = test::MakeBsp(Entities + '\0');

// Two letters count as an unfinished header because they begin the "VBSP" mark, and 500 bytes end
// inside the 1,036-byte header. The bare entity text is shorter still, at 101 bytes, but does not
// begin with the mark, so it is not taken for a cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompiledMapCutTest,
    ::testing::Values(
        CompiledCutCase{"Whole", WholeBsp, MapCut::None, MapCut::None},
        CompiledCutCase{"WholeCompressed", test::MakeBsp(Compressed(Entities + '\0')), MapCut::None,
                        MapCut::None},
        CompiledCutCase{"Empty", "", MapCut::Empty, MapCut::Empty},
        CompiledCutCase{"TwoLetters", "VB", MapCut::HeaderPastEnd, MapCut::HeaderPastEnd},
        CompiledCutCase{"InsideTheHeader", Cut(WholeBsp, 500), MapCut::HeaderPastEnd,
                        MapCut::HeaderPastEnd},
        CompiledCutCase{"InsideTheEntityLump", Cut(WholeBsp, WholeBsp.size() - 20),
                        MapCut::EntityLumpPastEnd, MapCut::EntityLumpPastEnd},
        CompiledCutCase{"BeforeTheEntityLump", Cut(WholeBsp, WholeBsp.find("{")),
                        MapCut::EntityLumpPastEnd, MapCut::EntityLumpPastEnd},
        // The header is whole and names a lump inside the file, whose text was not finished.
        CompiledCutCase{"EntityTextEndsInsideABlock", test::MakeBsp(CutEntities), MapCut::None,
                        MapCut::InsideBlock},
        CompiledCutCase{"CompressedEntityTextEndsInsideABlock",
                        test::MakeBsp(Compressed(CutEntities)), MapCut::None, MapCut::InsideBlock},
        // Damage rather than a file still being written: nothing to tell here.
        CompiledCutCase{"NoHeader", Entities, MapCut::None, MapCut::None},
        CompiledCutCase{"NegativeLumpLength",
                        [] {
                            std::string bsp = WholeBsp;
                            // The offset stays sound, right behind the header, and the length
                            // alone is impossible. A file that is merely unfinished has no
                            // negative length, so this is damage and not a cut.
                            test::SetEntityLumpEntry(bsp, 1036, -5);
                            return bsp;
                        }(),
                        MapCut::None, MapCut::None}),
    RowName());

TEST(CutShortReasonTest, NamesWhatRunsPastTheEnd) {
    EXPECT_EQ(CutShortReason(MapCut::HeaderPastEnd), "it ends inside its header");
    EXPECT_EQ(CutShortReason(MapCut::EntityLumpPastEnd),
              "its entity lump runs past the end of the file");
    // An open block gives an empty reason, which a caller has to be ready for.
    EXPECT_EQ(CutShortReason(MapCut::InsideBlock), "");
}

} // namespace
} // namespace tambrix::readers
