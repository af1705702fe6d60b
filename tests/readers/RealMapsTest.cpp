#include "ReaderTestSupport.h"

#include "readers/BspReader.h"
#include "readers/Lzma.h"
#include "readers/VmfReader.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
    if (!fs::is_directory(RealMaps)) {
        GTEST_SKIP() << "no real maps at " << RealMaps << " (they are not part of the project)";
    }
    int seen = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(RealMaps)) {
        const fs::path path = entry.path();
        if (path.extension() != ".vmf" && path.extension() != ".bsp") {
            continue;
        }
        SCOPED_TRACE(path.filename().string());
        ++seen;
        core::MapState state = ResetState();
        const core::Status status = Open(state, path);
        ASSERT_TRUE(status) << status.error().message;
        EXPECT_EQ(state.WeaponSpawnCount, 0);
        EXPECT_EQ(state.ItemSpawnCount, 0);
        if (IsCompiled(path)) {
            EXPECT_TRUE(state.EntityBlocks.empty());
            EXPECT_EQ(state.MapText.size(), fs::file_size(path)) << "no stretch to cut";
        } else {
            EXPECT_EQ(static_cast<std::size_t>(state.EntityBlockCount) > 0,
                      state.MapText.find("entity") != std::string::npos);
        }
    }
    if (seen == 0) {
        GTEST_SKIP() << "the real-map folder holds no .vmf or .bsp";
    }
}

std::string VmfSpawner(const std::string& classname, const std::string& name,
                       const std::string& eol) {
    return "entity" + eol + "{" + eol + "\t\"id\" \"900001\"" + eol + "\t\"classname\" \"" +
           classname + "\"" + eol + "\t\"uniquename\" \"" + name + "\"" + eol +
           "\t\"origin\" \"0 0 0\"" + eol + "\teditor" + eol + "\t{" + eol +
           "\t\t\"color\" \"220 30 220\"" + eol + "\t}" + eol + "}" + eol;
}

std::string BspSpawner(const std::string& classname, const std::string& name) {
    return "{\n\"origin\" \"0 0 0\"\n\"uniquename\" \"" + name + "\"\n\"classname\" \"" +
           classname + "\"\n\"hammerid\" \"900001\"\n}\n";
}

/// The editor map with two spawners before its first entity and one at its end.
std::string InjectIntoVmf(std::string vmf) {
    const std::string eol = vmf.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const std::size_t first = vmf.find(eol + "entity" + eol);
    const std::size_t at = first == std::string::npos ? vmf.size() : first + eol.size();
    vmf.insert(at, VmfSpawner("qm_weaponspawner", "real_weapon_a", eol) +
                       VmfSpawner("qm_itemspawner", "real_item_b", eol));
    return vmf + VmfSpawner("qm_weaponspawner", "real_weapon_c", eol);
}

/// The entity lump with the same spawners behind the world and at the end.
std::string InjectIntoLump(std::string lump) {
    const std::size_t world = lump.find("}\n");
    lump.insert(world == std::string::npos ? 0 : world + 2,
                BspSpawner("qm_weaponspawner", "real_weapon_a") +
                    BspSpawner("qm_itemspawner", "real_item_b"));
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

} // namespace
} // namespace tambrix::readers
