/*
 * Checks the map readers against full maps found on disk. Untouched maps must open without error
 * and hold no spawn points, which lets later tests add spawners with known names and predict the
 * tables exactly. The changed copies go to a temporary directory and are opened as editor text, as
 * a compiled map and as a compiled map with a packed entity lump. Other tests set a reading in
 * pieces against a reading of the whole file, and the spawn tables against a plain block-by-block
 * search.
 */
#include "ReaderTestSupport.h"

#include "readers/BspReader.h"
#include "readers/Lzma.h"
#include "readers/VmfReader.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tambrix::readers {
namespace {

namespace fs = std::filesystem;
using test::Names;
using test::ResetState;
using test::TempDir;
using ::testing::ElementsAre;

const fs::path RealMaps = TAMBRIX_REAL_MAPS_DIR;

bool IsCompiled(const fs::path& path) {
    return path.extension() == ".bsp";
}

core::Status Open(core::MapState& state, const fs::path& path) {
    return IsCompiled(path) ? OpenBsp(state, path.string(), 1, 1)
                            : OpenVmf(state, path.string(), 1, 1);
}

TEST(RealMaps, EachReadsWithoutErrorAndHoldsNoSpawner) {
    const std::vector<fs::path> maps = test::RealMapFiles();
    if (maps.empty()) {
        GTEST_SKIP() << test::NoRealMapsReason();
    }
    for (const fs::path& path : maps) {
        SCOPED_TRACE(path.filename().string());
        core::MapState state = ResetState();
        const core::Status status = Open(state, path);
        ASSERT_TRUE(status) << status.error().message;
        EXPECT_EQ(state.WeaponSpawnCount, 0);
        EXPECT_EQ(state.ItemSpawnCount, 0);
        if (IsCompiled(path)) {
            EXPECT_TRUE(state.EntityBlocks.empty());
            EXPECT_EQ(state.MapText.size(), fs::file_size(path)) << "no stretch to cut";
        } else {
            // In these maps a brace follows the word. The word alone would not do: "entity" with
            // no "{" after it stores no block, and the count would stay 0.
            EXPECT_EQ(static_cast<std::size_t>(state.EntityBlockCount) > 0,
                      state.MapText.find("entity") != std::string::npos);
        }
    }
}

std::string VmfSpawner(const std::string& classname, const std::string& name,
                       const std::string& eol) {
    // The classname and the name stand before the editor sub-block, because a block ends at the
    // second "{" after the word "entity", which here is the one that opens that sub-block.
    return "entity" + eol + "{" + eol + "\t\"id\" \"900001\"" + eol + "\t\"classname\" \"" +
           classname + "\"" + eol + "\t\"uniquename\" \"" + name + "\"" + eol +
           "\t\"origin\" \"0 0 0\"" + eol + "\teditor" + eol + "\t{" + eol +
           "\t\t\"color\" \"220 30 220\"" + eol + "\t}" + eol + "}" + eol;
}

std::string BspSpawner(const std::string& classname, const std::string& name) {
    // A compiled entity has neither the word "entity" in front nor a sub-block, and its id is kept
    // under "hammerid" instead of "id".
    return "{\n\"origin\" \"0 0 0\"\n\"uniquename\" \"" + name + "\"\n\"classname\" \"" +
           classname + "\"\n\"hammerid\" \"900001\"\n}\n";
}

/// The editor map with two spawners before its first entity and one at its end.
std::string InjectIntoVmf(std::string vmf) {
    const std::string eol = vmf.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const std::size_t first = vmf.find(eol + "entity" + eol);
    // Stepping over the line end puts the spawners right before the 'e': in "}\nentity\n" the
    // match is at 1 and the insertion at 2. A map with no such line gets them at its end.
    const std::size_t at = first == std::string::npos ? vmf.size() : first + eol.size();
    vmf.insert(at, VmfSpawner("qm_weaponspawner", "real_weapon_a", eol) +
                       VmfSpawner("qm_itemspawner", "real_item_b", eol));
    return vmf + VmfSpawner("qm_weaponspawner", "real_weapon_c", eol);
}

/// The entity lump with the same spawners behind the world and at the end.
std::string InjectIntoLump(std::string lump) {
    // The first "}" that ends a line closes the world, and the 2 steps over both characters. With
    // no match the spawners go to the front.
    const std::size_t world = lump.find("}\n");
    lump.insert(world == std::string::npos ? 0 : world + 2,
                BspSpawner("qm_weaponspawner", "real_weapon_a") +
                    BspSpawner("qm_itemspawner", "real_item_b"));
    // A NUL that ends the lump has to stay behind the text, so the last spawner goes in front of
    // it; a lump without one is just extended.
    const std::size_t end = lump.rfind('\0');
    lump.insert(end == std::string::npos ? lump.size() : end,
                BspSpawner("qm_weaponspawner", "real_weapon_c"));
    return lump;
}

struct PairCase {
    const char* name;
    const char* vmf;
    const char* bsp;
};

class RealMapPair : public ::testing::TestWithParam<PairCase> {};

TEST_P(RealMapPair, BothReadersFindTheSameInjectedSpawners) {
    const fs::path vmfPath = RealMaps / GetParam().vmf;
    const fs::path bspPath = RealMaps / GetParam().bsp;
    if (!fs::exists(vmfPath) || !fs::exists(bspPath)) {
        GTEST_SKIP() << "real map pair not found in " << RealMaps;
    }
    TempDir dir;
    const std::string bsp = test::ReadBytes(bspPath);
    const std::string lump = InjectIntoLump(test::EntityLumpOf(bsp));
    const core::Result<std::string> packed = EncodeLzmaLump(lump);
    ASSERT_TRUE(packed);
    // Both compiled files carry the same lump, once plain and once packed, and the editor map has
    // the same spawners in the same order, so one set of expectations serves all three.
    const std::string paths[] = {
        dir.Write("map.vmf", InjectIntoVmf(test::ReadBytes(vmfPath))),
        dir.Write("map.bsp", test::WithEntityLump(bsp, lump)),
        dir.Write("packed.bsp", test::WithEntityLump(bsp, packed.value()))};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        core::MapState state = ResetState();
        const core::Status status = Open(state, path);
        ASSERT_TRUE(status) << status.error().message;
        EXPECT_THAT(Names(state.WeaponSpawns, state.WeaponSpawnCount),
                    ElementsAre("real_weapon_a", "real_weapon_c"));
        EXPECT_THAT(Names(state.ItemSpawns, state.ItemSpawnCount), ElementsAre("real_item_b"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealMapPair,
    ::testing::Values(PairCase{"Testmod", "testmod__test.vmf", "testmod__test.bsp"},
                      PairCase{"Hysteria", "hysteria__test.vmf", "hysteria__test.bsp"},
                      PairCase{"StationBattleGround", "malmetro__StationBattleGround.vmf",
                               "malmetro__stationbattleground.bsp"}),
    test::RowName());

TEST(RealMaps, CompiledMapsReadInPiecesAsTheWholeFile) {
    const std::vector<fs::path> maps = test::RealMapFiles(".bsp");
    if (maps.empty()) {
        GTEST_SKIP() << test::NoRealMapsReason();
    }
    TempDir dir;
    for (const fs::path& map : maps) {
        const std::string bsp = test::ReadBytes(map);
        const std::string lump = InjectIntoLump(test::EntityLumpOf(bsp));
        const core::Result<std::string> packed = EncodeLzmaLump(lump);
        ASSERT_TRUE(packed);
        // The untouched map covers a reading that finds no spawner; the other two hold three each,
        // near the front and at the very end of the lump.
        const std::string paths[] = {
            map.string(), dir.Write("map.bsp", test::WithEntityLump(bsp, lump)),
            dir.Write("packed.bsp", test::WithEntityLump(bsp, packed.value()))};
        for (const std::string& path : paths) {
            core::MapState whole;
            ASSERT_TRUE(test::ReadWholeCompiledMap(path, whole));
            // The usual pieces, and pieces of an odd size, whose edges fall elsewhere.
            for (const std::size_t piece : {StretchPieceSize, std::size_t{4099}}) {
                SCOPED_TRACE(map.filename().string() + ", " + path + ", pieces of " +
                             std::to_string(piece));
                core::MapState state = ResetState();
                const core::Status status = OpenBsp(state, path, 3, 8, {}, piece);
                ASSERT_TRUE(status) << status.error().message;
                test::ExpectSameReading(state, whole);
            }
        }
    }
}

/// The names of both spawn tables as the reader made them when every block was a copy of its own
/// text: for every occurrence of "entity", the text between the next two "{" copied out and looked
/// at by itself.
std::pair<std::vector<std::string>, std::vector<std::string>> TablesOfCopies(std::string_view map) {
    std::vector<std::string> weapons;
    std::vector<std::string> items;
    for (std::size_t at = map.find("entity"); at != std::string_view::npos;
         at = map.find("entity", at + 1)) {
        const std::size_t open = map.find('{', at + 1);
        // Later occurrences lie further on, so they cannot have a brace after them either.
        if (open == std::string_view::npos) {
            break;
        }
        // For "entity{a{" the braces are at 6 and 8, so the block starts at 7 and is 8 - 6 - 1 = 1
        // long: "a". Without a second brace it runs to the end of the map.
        const std::size_t next = map.find('{', open + 1);
        const std::string block(
            map.substr(open + 1, (next == std::string_view::npos ? map.size() : next) - open - 1));
        // The weapon class is looked for first, so a block that names both classes counts as a
        // weapon only.
        if (block.find("qm_weaponspawner") != std::string::npos) {
            weapons.push_back(UniqueNameOf(block));
        } else if (block.find("qm_itemspawner") != std::string::npos) {
            items.push_back(UniqueNameOf(block));
        }
    }
    return {weapons, items};
}

/// `vmf` with each spawner's "entity" said `times` times over and every `nth` "{" taken out, as a
/// damaged copy of the map might be: many blocks then share one stretch, and some stretches run
/// over several entities.
std::string Damaged(std::string vmf, int times, std::size_t nth) {
    std::string out;
    std::size_t braces = 0;
    for (std::size_t i = 0; i < vmf.size(); ++i) {
        // Braces are counted in the input, so with `nth` 7 the 7th, 14th and so on are dropped
        // wherever they stand.
        if (vmf[i] == '{' && ++braces % nth == 0) {
            continue;
        }
        // An "entity" belongs to a spawner when "qm_" comes before the next "entity". After the
        // last one the right side is npos, so any "qm_" still to come is enough.
        if (vmf.compare(i, 6, "entity") == 0 && vmf.find("qm_", i) < vmf.find("entity", i + 1)) {
            // The loop starts at 1 because the original word is still copied below: 40 times means
            // 39 extra words.
            for (int k = 1; k < times; ++k) {
                out += "entity ";
            }
        }
        out += vmf[i];
    }
    return out;
}

TEST(RealMaps, SpawnTablesAreThoseOfBlockByBlockCopies) {
    std::vector<fs::path> maps = {fs::path(TAMBRIX_EXAMPLES_DIR) / "quillmere_example.vmf"};
    for (const fs::path& path : test::RealMapFiles(".vmf")) {
        maps.push_back(path);
    }
    TempDir dir;
    for (const fs::path& original : maps) {
        const std::string injected = InjectIntoVmf(test::ReadBytes(original));
        for (const auto& [label, text] :
             {std::pair{"as injected", injected}, std::pair{"damaged", Damaged(injected, 40, 7)},
              std::pair{"badly damaged", Damaged(injected, 300, 2)}}) {
            SCOPED_TRACE(original.filename().string() + ", " + label);
            core::MapState state = ResetState();
            const core::Status status = OpenVmf(state, dir.Write("map.vmf", text), 1, 1);
            ASSERT_TRUE(status) << status.error().message;
            const auto [weapons, items] = TablesOfCopies(text);
            EXPECT_EQ(Names(state.WeaponSpawns, state.WeaponSpawnCount), weapons);
            EXPECT_EQ(Names(state.ItemSpawns, state.ItemSpawnCount), items);
            // Two empty tables would agree without testing anything, which could happen if the
            // damage removed too many braces.
            EXPECT_FALSE(weapons.empty() && items.empty()) << "no spawner left to compare";
        }
    }
}

} // namespace
} // namespace tambrix::readers
