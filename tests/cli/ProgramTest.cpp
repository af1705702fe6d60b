// The built program: exit codes and the exact bytes of its standard output, with the settings
// file that the build puts beside it.

#include "CliTestSupport.h"

#include <gtest/gtest.h>

namespace tambrix::cli::test {
namespace {

const std::string Golden = std::string(TAMBRIX_TEST_DATA_DIR) + "/golden/";

TEST(Program, WritesTheLoadoutBytesWithTheSettingsBesideIt) {
    const auto run =
        RunProgram({"loadout", Golden + "both/map.bsp", "--set", "spawn_a=weapon_beta@5"});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, ReadBytes(Golden + "both/expected.txt"));
}

TEST(Program, ExitsWithOneForAMapWithoutSpawnPoints) {
    TempDir dir;
    const auto map = dir.Write("empty.vmf", "world\n{\n\"classname\" \"worldspawn\"\n}\n");
    const auto run = RunProgram({"scan", map});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "No qm_entites found.\n");
    EXPECT_EQ(run.out, "");
}

TEST(Program, ExitsWithTwoAndOneLineForBadInput) {
    const auto run = RunProgram({"loadout", Golden + "both/map.bsp", "--set", "spawn_a"});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.out, "");
}

TEST(Program, ExplainsItselfWithHelp) {
    const auto run = RunProgram({"--help"});
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.out.find("loadout"), std::string::npos);
    // It names the settings file it would read: here the one the build puts beside it.
    auto beside = std::filesystem::path(TAMBRIX_CLI_PROGRAM).parent_path() / "appinfo.ini";
    beside = std::filesystem::absolute(beside).make_preferred(); // as Windows names it: Z:\...
    EXPECT_NE(run.out.find(beside.string() + " (beside the program)"), std::string::npos)
        << run.out;
}

TEST(Program, ReadsRealMapsWithoutSpawnPoints) {
    const std::filesystem::path real = TAMBRIX_REAL_MAPS_DIR;
    if (!std::filesystem::is_directory(real)) {
        GTEST_SKIP() << "the real maps folder " << real << " is absent";
    }
    for (const char* name : {"hysteria__test.vmf", "hysteria__test.bsp"}) {
        if (!std::filesystem::exists(real / name)) {
            continue;
        }
        const auto run = RunProgram({"scan", (real / name).string()});
        EXPECT_EQ(run.code, 1) << name << ": " << run.err;
        EXPECT_EQ(run.err, "No qm_entites found.\n") << name;
    }
}

} // namespace
} // namespace tambrix::cli::test
