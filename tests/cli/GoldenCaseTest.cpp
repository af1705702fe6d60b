// Every folder under tests/data/golden is one case: a map (map.vmf or map.bsp), its appinfo.ini,
// args.txt (the command, then one extra argument a line, "{case}" standing for the case's own
// folder, as in "{case}/loadout.txt") and expected.txt, the exact bytes the
// program must print; expected-err.txt, where there is one, what it must print on standard error
// (none: nothing); expected-status.txt, where there is one, its exit code (none: 0). The cases
// are named below, so a folder that goes missing fails its rows.

#include "CliTestSupport.h"

#include "core/CodePage.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace tambrix::cli::test {
namespace {

namespace fs = std::filesystem;

const fs::path GoldenDir = fs::path(TAMBRIX_TEST_DATA_DIR) / "golden";

/// The cases of the loadout command: they also write a file and colour their output.
const std::vector<std::string> LoadoutCases = {"adjacent-quotes",    "both",
                                               "from-hand-edited",   "items-only",
                                               "lzma-entity-lump",   "name-e9",
                                               "name-in-both-kinds", "negative-min",
                                               "same-name-twice",    "set-choice-and-delay",
                                               "set-matching",       "weapons-only"};

/// The cases of the scan command.
const std::vector<std::string> ScanCases = {"scan-json", "scan-json-compiled-ids",
                                            "scan-json-no-spawners", "scan-json-origins",
                                            "scan-plain"};

/// The cases of the check command.
const std::vector<std::string> CheckCases = {"check-from", "check-from-did-you-mean",
                                             "check-names"};

std::vector<std::string> AllCases() {
    std::vector<std::string> cases = LoadoutCases;
    cases.insert(cases.end(), ScanCases.begin(), ScanCases.end());
    cases.insert(cases.end(), CheckCases.begin(), CheckCases.end());
    std::sort(cases.begin(), cases.end());
    return cases;
}

TEST(GoldenCases, EveryFolderIsNamedInTheTable) {
    std::vector<std::string> folders;
    for (const auto& entry : fs::directory_iterator(GoldenDir)) {
        if (entry.is_directory()) {
            folders.push_back(entry.path().filename().string());
        }
    }
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, AllCases());
}

struct GoldenCase {
    std::vector<std::string> args; ///< the whole command line
    std::string expected;
    std::string expectedErr;
    int expectedStatus = ExitSuccess;
    bool isLoadout = false;
};

GoldenCase LoadCase(const std::string& name) {
    const auto folder = GoldenDir / name;
    EXPECT_TRUE(fs::is_regular_file(folder / "args.txt")) << "no golden case " << folder;
    EXPECT_TRUE(fs::is_regular_file(folder / "expected.txt")) << "no golden case " << folder;
    const auto map = fs::exists(folder / "map.bsp") ? folder / "map.bsp" : folder / "map.vmf";
    auto lines = Lines(ReadBytes(folder / "args.txt"));
    GoldenCase golden;
    golden.isLoadout = !lines.empty() && lines[0] == "loadout";
    golden.args = {lines.empty() ? "" : lines[0], map.string(), "--settings",
                   (folder / "appinfo.ini").string()};
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string arg = lines[i];
        if (const auto at = arg.find("{case}"); at != std::string::npos) {
            arg.replace(at, 6, folder.string());
        }
        golden.args.push_back(arg);
    }
    golden.expected = ReadBytes(folder / "expected.txt");
    golden.expectedErr = ReadBytes(folder / "expected-err.txt");
    if (const auto status = ReadBytes(folder / "expected-status.txt"); !status.empty()) {
        golden.expectedStatus = std::stoi(status);
    }
    return golden;
}

class GoldenCaseTest : public ::testing::TestWithParam<std::string> {};
class GoldenLoadoutTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenCaseTest, PrintsTheExpectedBytes) {
    const auto golden = LoadCase(GetParam());
    ASSERT_FALSE(golden.expected.empty());
    const auto run = RunInProcess(golden.args);
    EXPECT_EQ(run.err, golden.expectedErr);
    EXPECT_EQ(run.code, golden.expectedStatus);
    EXPECT_EQ(run.out, golden.expected);
}

TEST_P(GoldenLoadoutTest, SavesTheSameBytesWithOutputOption) {
    auto golden = LoadCase(GetParam());
    ASSERT_TRUE(golden.isLoadout) << "args.txt names another command";
    TempDir dir;
    const auto target = dir.Write("loadout.txt", "an older loadout that must be replaced");
    golden.args.insert(golden.args.end(), {"-o", target, "--color=never"});
    const auto run = RunInProcess(golden.args);
    EXPECT_EQ(run.err, golden.expectedErr);
    EXPECT_EQ(run.code, ExitSuccess);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadBytes(target), golden.expected);
}

// Coloured text is for a terminal: the same text, its names in UTF-8.
TEST_P(GoldenLoadoutTest, ColoursTheTextAsATerminalShowsIt) {
    auto golden = LoadCase(GetParam());
    ASSERT_TRUE(golden.isLoadout) << "args.txt names another command";
    golden.args.push_back("--color=always");
    const auto run = RunInProcess(golden.args);
    EXPECT_EQ(run.code, ExitSuccess);
    EXPECT_NE(run.out, golden.expected);
    EXPECT_EQ(WithoutEscapes(run.out), core::Cp1252ToUtf8(golden.expected));
}

std::string CaseName(const ::testing::TestParamInfo<std::string>& info) {
    auto name = info.param;
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenCaseTest, ::testing::ValuesIn(AllCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Golden, GoldenLoadoutTest, ::testing::ValuesIn(LoadoutCases), CaseName);

} // namespace
} // namespace tambrix::cli::test
