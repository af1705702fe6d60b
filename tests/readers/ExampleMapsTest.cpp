/*
 * Reads one example map in three forms, as editor text, as a compiled file and as a compiled file
 * with a packed entity lump, and expects the same spawners from each. The parameterised test asks
 * its case for a path, opens it with the matching reader into a freshly reset state and checks
 * names, order and delays. A separate test pins down the raw bytes of the compiled example.
 */
#include "ReaderTestSupport.h"

#include "readers/BspReader.h"
#include "readers/Lzma.h"
#include "readers/VmfReader.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tambrix::readers {
namespace {

using test::Names;
using test::ResetState;
using test::TempDir;
using ::testing::ElementsAre;

const std::string ExampleVmf = TAMBRIX_EXAMPLES_DIR "/quillmere_example.vmf";
const std::string ExampleBsp = TAMBRIX_EXAMPLES_DIR "/quillmere_example.bsp";

struct ExampleCase {
    const char* name;
    /// Gives the path of the map to read, writing it into `dir` when it has to be made.
    std::function<std::string(const TempDir& dir)> path;
    bool compiled;
};

class ExampleMap : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(ExampleMap, HoldsThreeWeaponAndTwoItemSpawnersInMapOrder) {
    TempDir dir;
    const std::string path = GetParam().path(dir);
    core::MapState state = ResetState();
    const core::Status status =
        GetParam().compiled ? OpenBsp(state, path, 5, 10) : OpenVmf(state, path, 5, 10);
    ASSERT_TRUE(status) << status.error().message;
    EXPECT_THAT(Names(state.WeaponSpawns, state.WeaponSpawnCount),
                ElementsAre("weapon_spawn_hall", "weapon_spawn_bridge", "weapon_spawn_tower"));
    EXPECT_THAT(Names(state.ItemSpawns, state.ItemSpawnCount),
                ElementsAre("item_spawn_roof", "item_spawn_cellar"));
    EXPECT_EQ(state.WeaponSpawns.size(), 3u);
    EXPECT_EQ(state.ItemSpawns.size(), 2u);
    for (const core::SpawnSlot& slot : state.WeaponSpawns) {
        EXPECT_EQ(slot.Delay, 5);
    }
    for (const core::SpawnSlot& slot : state.ItemSpawns) {
        EXPECT_EQ(slot.Delay, 10);
    }
    // The editor map fills this count with its 7 blocks; both compiled forms must leave it at 0.
    EXPECT_EQ(state.EntityBlockCount, GetParam().compiled ? 0 : 7);
}

// Swaps the entity lump for its LZMA form and writes the result into the test's own directory. The
// check is an EXPECT_ because ASSERT_ returns without a value, which a function returning a string
// cannot do.
std::string CompressedExample(const TempDir& dir) {
    const std::string bsp = test::ReadBytes(ExampleBsp);
    const core::Result<std::string> lump = EncodeLzmaLump(test::EntityLumpOf(bsp));
    EXPECT_TRUE(lump);
    const std::string packed = test::WithEntityLump(bsp, lump.value());
    EXPECT_EQ(packed.find("qm_"), std::string::npos) << "the plain entity text is still there";
    return dir.Write("packed.bsp", packed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExampleMap,
    ::testing::Values(ExampleCase{"EditorMap", [](const TempDir&) { return ExampleVmf; }, false},
                      ExampleCase{"CompiledMap", [](const TempDir&) { return ExampleBsp; }, true},
                      ExampleCase{"CompiledMapWithCompressedLump", CompressedExample, true}),
    test::RowName());

TEST(ExampleMap, CompiledMapHasTheLayoutTheCompilerWrites) {
    const std::string bsp = test::ReadBytes(ExampleBsp);
    // 1036 is the whole header: 8 bytes of magic and version, 64 lump entries of 16 bytes and 4
    // closing bytes.
    ASSERT_GE(bsp.size(), 1036u);
    EXPECT_EQ(bsp.substr(0, 4), "VBSP");
    EXPECT_EQ(bsp[4], 20);
    const std::string lump = test::EntityLumpOf(bsp);
    ASSERT_FALSE(lump.empty());
    EXPECT_EQ(lump.substr(0, 3), "{\n\"");
    // The explicit length 3 keeps the closing NUL, which a plain literal would lose.
    EXPECT_EQ(lump.substr(lump.size() - 3), std::string("}\n\0", 3));
}

} // namespace
} // namespace tambrix::readers
