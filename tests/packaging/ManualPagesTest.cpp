// The hand-written manual pages against the programs' own help: every command and option that a
// --help lists is described in the page of its program.

#include "System.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tambrix::test {
namespace {

namespace fs = std::filesystem;

/// The page as a reader sees its words: roff's escaped hyphens as hyphens, font changes gone.
std::string PageText(const fs::path& page) {
    std::ifstream in(page, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string text = bytes.str();
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '-') {
            plain += '-';
            ++i;
        } else if (text[i] == '\\' && i + 2 < text.size() && text[i + 1] == 'f') {
            i += 2; // \fB, \fI, \fR, \fP
        } else {
            plain += text[i];
        }
    }
    return plain;
}

/// The options of a help text: each "-x" and "--name" that begins an entry of its option lists.
std::vector<std::string> HelpOptions(const std::string& help) {
    std::vector<std::string> options;
    std::istringstream lines(help);
    const std::regex entry(R"(^\s+(--?[A-Za-z0-9][^\s]*(?:,\s*--?[^\s]+)*))");
    const std::regex option(R"(--?[A-Za-z0-9][A-Za-z0-9-]*)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch found;
        if (!std::regex_search(line, found, entry)) {
            continue;
        }
        const std::string names = found[1].str();
        for (auto it = std::sregex_iterator(names.begin(), names.end(), option);
             it != std::sregex_iterator(); ++it) {
            options.push_back(it->str());
        }
    }
    return options;
}

/// Whether `word` stands in `text` on its own, not as part of a longer option or word.
bool HasWord(const std::string& text, const std::string& word) {
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const auto end = at + word.size();
        const auto isPart = [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
        };
        if ((at == 0 || !isPart(text[at - 1])) && (end == text.size() || !isPart(text[end]))) {
            return true;
        }
    }
    return false;
}

const fs::path Pages = TAMBRIX_MANUAL_DIR;

struct HelpCase {
    const char* name;
    const char* program; ///< empty: the program is not built here
    const char* page;
    std::vector<std::string> args;
};

void PrintTo(const HelpCase& row, std::ostream* out) {
    *out << row.name;
}

class ManualPage : public ::testing::TestWithParam<HelpCase> {};

TEST_P(ManualPage, DescribesEveryOptionTheHelpLists) {
    const HelpCase& row = GetParam();
    if (std::string(row.program).empty()) {
        GTEST_SKIP() << "the desktop program is not built here";
    }
    const ProcessRun run = RunProcess(row.program, row.args);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<std::string> options = HelpOptions(run.out);
    ASSERT_FALSE(options.empty()) << run.out;
    const std::string page = PageText(Pages / row.page);
    ASSERT_FALSE(page.empty()) << (Pages / row.page);
    for (const std::string& option : options) {
        EXPECT_TRUE(HasWord(page, option)) << option << " is not in " << row.page;
    }
}

#ifdef TAMBRIX_PROGRAM
constexpr const char* DesktopProgram = TAMBRIX_PROGRAM;
#else
constexpr const char* DesktopProgram = "";
#endif

INSTANTIATE_TEST_SUITE_P(
    Programs, ManualPage,
    ::testing::Values(
        HelpCase{"Cli", TAMBRIX_CLI_PROGRAM, "tambrix-cli.1", {"--help"}},
        HelpCase{"CliScan", TAMBRIX_CLI_PROGRAM, "tambrix-cli.1", {"scan", "--help"}},
        HelpCase{"CliLoadout", TAMBRIX_CLI_PROGRAM, "tambrix-cli.1", {"loadout", "--help"}},
        HelpCase{"CliCheck", TAMBRIX_CLI_PROGRAM, "tambrix-cli.1", {"check", "--help"}},
        HelpCase{"Desktop", DesktopProgram, "tambrix.1", {"--help"}}),
    [](const ::testing::TestParamInfo<HelpCase>& row) { return std::string(row.param.name); });

// The commands of the companion, which its --help lists under "Subcommands:", each have their
// synopsis and description in the page.
TEST(ManualPage, DescribesEveryCommandOfTheCompanion) {
    const ProcessRun run = RunProcess(TAMBRIX_CLI_PROGRAM, {"--help"});
    ASSERT_EQ(run.code, 0) << run.err;
    ASSERT_NE(run.out.find("Subcommands:"), std::string::npos) << run.out;
    const std::string page = PageText(Pages / "tambrix-cli.1");
    std::istringstream lines(run.out.substr(run.out.find("Subcommands:")));
    std::string heading;
    std::getline(lines, heading);
    int commands = 0;
    for (std::string line; std::getline(lines, line) && line.rfind("  ", 0) == 0;) {
        const std::string command = line.substr(2, line.find(' ', 2) - 2);
        ++commands;
        EXPECT_TRUE(HasWord(page, "tambrix-cli " + command)) << command << " has no synopsis";
    }
    EXPECT_GT(commands, 0) << run.out;
}

} // namespace
} // namespace tambrix::test
