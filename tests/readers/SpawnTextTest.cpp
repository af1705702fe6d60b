/*
 * Writes a small map to a temporary file, opens it with the matching reader and checks that
 * KeepSpawnText shrinks the reading without changing its spawn points. KeepSpawnText works on the
 * state in place, so a full copy and the positions are taken first and serve as the reference. The
 * same checks run on an editor map and a compiled map, each of which mixes spawners with entities
 * that have to disappear.
 */
#include "readers/SpawnText.h"

#include "ReaderTestSupport.h"

#include "readers/BspReader.h"
#include "readers/Origins.h"
#include "readers/VmfReader.h"

#include <fstream>

namespace tambrix::readers {
namespace {

using test::RowName;
using test::TempDir;

struct SpawnTextRow {
    std::string name;
    // Chooses the file extension, whether the text is wrapped by MakeBsp, and which reader opens
    // it.
    bool compiled;
    std::string text; ///< an editor map, or the entity lump of a compiled map
};

class KeepSpawnTextTest : public ::testing::TestWithParam<SpawnTextRow> {};

// What is read from a reading's spawn points (their kinds, order, positions, names and editor
// ids) reads the same from the text cut down to their blocks, and the rest of the map is gone.
TEST_P(KeepSpawnTextTest, SpawnPointsReadTheSameFromTheirBlocksAlone) {
    const SpawnTextRow& row = GetParam();
    TempDir dir;
    const std::filesystem::path path = dir.path() / (row.compiled ? "map.bsp" : "map.vmf");
    {
        // The stream lives in its own scope so that it is flushed and closed before the reader
        // opens the file.
        std::ofstream out(path, std::ios::binary);
        out << (row.compiled ? test::MakeBsp(row.text) : row.text);
    }
    core::MapState state = test::ResetState();
    ASSERT_TRUE(row.compiled ? OpenBsp(state, path, 5, 7) : OpenVmf(state, path, 5, 7));
    const core::MapState whole = state;
    const SpawnPositions positions = SpawnPositionsOf(whole);

    KeepSpawnText(state);
    EXPECT_EQ(state.WeaponSpawns, whole.WeaponSpawns);
    EXPECT_EQ(state.ItemSpawns, whole.ItemSpawns);
    EXPECT_EQ(SpawnPositionsOf(state).Weapons, positions.Weapons);
    EXPECT_EQ(SpawnPositionsOf(state).Items, positions.Items);
    // One block is left for each spawn point, so blocks of lights, props and the like are gone
    // from the list as well as from the text.
    EXPECT_EQ(state.EntityBlocks.size(), positions.Weapons.size() + positions.Items.size());
    EXPECT_LT(state.MapText.size(), whole.MapText.size());
    EXPECT_EQ(state.MapText.find("worldspawn"), std::string_view::npos);
    EXPECT_LT(ReadingBytes(state), ReadingBytes(whole));

    // Cut down once more, it stays as it is.
    const core::MapState once = state;
    KeepSpawnText(state);
    EXPECT_EQ(state.MapText, once.MapText);
    EXPECT_EQ(state.EntityBlocks, once.EntityBlocks);
}

// The nested solid adds braces but the word "entity" does not occur, so the world yields no block
// of its own.
const char* const World = "world\n{\n\"id\" \"1\"\n\"classname\" \"worldspawn\"\n"
                          "solid\n{\n\"id\" \"2\"\n}\n}\n";

// No editor entity here has a sub-block, so a block runs on to the next entity's brace, and the
// last one to the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Readings, KeepSpawnTextTest,
    ::testing::Values(
        SpawnTextRow{"EditorMapAmongOtherEntities", false,
                     std::string(World) +
                         "entity\n{\n\"id\" \"10\"\n\"classname\" \"light\"\n}\n"
                         "entity\n{\n\"id\" \"11\"\n\"classname\" \"qm_weaponspawner\"\n"
                         "\"uniquename\" \"w_01\"\n\"origin\" \"1 2 3\"\n}\n"
                         "entity\n{\n\"id\" \"12\"\n\"classname\" \"qm_itemspawner\"\n"
                         "\"uniquename\" \"i_01\"\n}\n"
                         "entity\n{\n\"id\" \"13\"\n\"classname\" \"info_target\"\n}\n"
                         "entity\n{\n\"id\" \"14\"\n\"classname\" \"qm_weaponspawner\"\n"
                         "\"uniquename\" \"w_02\"\n\"origin\" \"-4 5.5 6\"\n}\n"},
        SpawnTextRow{"CompiledMap", true,
                     "{\n\"classname\" \"worldspawn\"\n}\n"
                     "{\n\"classname\" \"qm_itemspawner\"\n\"uniquename\" \"i_01\"\n"
                     "\"hammerid\" \"40\"\n\"origin\" \"8 8 8\"\n}\n"
                     "{\n\"classname\" \"qm_weaponspawner\"\n\"uniquename\" \"w_01\"\n}\n"
                     "{\n\"classname\" \"prop_static\"\n}\n"}),
    RowName());

} // namespace
} // namespace tambrix::readers
