/*
 * Drives the command-line program in process and compares its exit code, standard output and
 * standard error with what a user should see. It covers the help texts, when a loadout is
 * coloured, how names with control or non-ASCII bytes are shown, a simulated Windows console, and
 * map extensions in any letter case. A table of rows feeds a parameterized test for each topic.
 * Apart from the help test, a test writes a small map and settings file to a temporary folder,
 * builds the arguments from them and runs the program, often twice so that two ways of asking for
 * the same output can be compared.
 */
#include "cli/CliApp.h"

#include "CliTestSupport.h"

#include "core/CodePage.h"
#include "core/ConsoleText.h"
#include "core/Paths.h"

#include <cctype>
#include <cstdint>
#include <gtest/gtest.h>
#include <sstream>

namespace tambrix::cli::test {
namespace {

struct HelpRow {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> words;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the row type. Failures then print the row's name instead of a dump of the object's bytes. The
// other row types below have their own for the same reason.
void PrintTo(const HelpRow& row, std::ostream* out) {
    *out << row.name;
}

// "Loadout" and "LoadoutPatterns" run the same command; the second row only keeps the wording
// about patterns apart.
const HelpRow HelpRows[] = {
    {"Program", {"--help"}, {"scan", "loadout", "check", "Exit codes", "No qm_entites found."}},
    {"Scan",
     {"scan", "--help"},
     {"MAP", "--settings", "appinfo.ini", "--json", "WeaponSpawns - ", "ItemSpawns - ", "\\xNN",
      "\"uniquename\"", "warning:"}},
    {"Loadout",
     {"loadout", "--help"},
     {"MAP", "--settings", "--set", "NAME=ENTITY[@DELAY]", "first \"=\"", "last \"@\"", "-o",
      "--output", "--color", "auto|always|never", "CR LF", "--from", "--strict",
      "warning:", "recompiles"}},
    {"LoadoutPatterns",
     {"loadout", "--help"},
     {"--set-matching", "PATTERN=ENTITY[@DELAY]", "any ASCII letter", "the whole name",
      "any part of it", "in the order given"}},
    {"Check",
     {"check", "--help"},
     {"MAP", "--settings", "--from", "empty", "shared", "0 nothing to report", "1 something"}},
};

class HelpTest : public ::testing::TestWithParam<HelpRow> {};

TEST_P(HelpTest, ExplainsEveryOption) {
    const auto run = RunInProcess(GetParam().args);
    EXPECT_EQ(run.code, ExitSuccess);
    EXPECT_EQ(run.err, "");
    // Words are sought as exact substrings, so a phrase such as "in the order given" is also
    // missed when the help text breaks the line inside it. EXPECT rather than ASSERT lets one run
    // report every missing word.
    for (const auto& word : GetParam().words) {
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, HelpTest, ::testing::ValuesIn(HelpRows), RowName());

struct ColourChoiceRow {
    const char* name;
    const char* option; ///< "" for none
    bool terminal;
    bool toFile;
    // Whether escapes are expected in the place the loadout goes to: the file when toFile is set,
    // otherwise standard output.
    bool coloured;
};

void PrintTo(const ColourChoiceRow& row, std::ostream* out) {
    *out << row.name;
}

// The rows with "" pass no option and so pin down the default, which behaves as auto.
// "AutoWithFile" is plain although standard output is a terminal, because the loadout goes to the
// file; an explicit "always" colours even a file.
const ColourChoiceRow ColourChoiceRows[] = {
    {"AutoOnTerminal", "", true, false, true},
    {"AutoOnPipe", "", false, false, false},
    {"AutoWithFile", "--color=auto", true, true, false},
    {"AlwaysOnPipe", "--color=always", false, false, true},
    {"AlwaysWithFile", "--color=always", false, true, true},
    {"NeverOnTerminal", "--color=never", true, false, false},
};

class ColourChoiceTest : public ::testing::TestWithParam<ColourChoiceRow> {};

TEST_P(ColourChoiceTest, ColoursOnlyWhereAsked) {
    const auto& row = GetParam();
    TempDir dir;
    const auto map = dir.Write("map.vmf", "entity\n{\n\"classname\" \"qm_itemspawner\"\n"
                                          "\"uniquename\" \"crate\"\neditor\n{\n}\n}\n");
    const auto settings = dir.Write("appinfo.ini", "[weapons]\ncount=0\n[items]\ncount=0\n"
                                                   "[entdelay]\nmin=0\nmax=0\n");
    std::vector<std::string> args{"loadout", map, "--settings", settings};
    if (*row.option != '\0') {
        args.push_back(row.option);
    }
    const auto target = (dir.path() / "out.txt").string();
    if (row.toFile) {
        args.insert(args.end(), {"-o", target});
    }
    const auto run = RunInProcess(args, row.terminal);
    // ASSERT, because after a failed run there may be no file for ReadBytes to read.
    ASSERT_EQ(run.code, ExitSuccess) << run.err;
    const auto written = row.toFile ? ReadBytes(target) : run.out;
    EXPECT_EQ(written.find("\x1b[") != std::string::npos, row.coloured);
    // Colour may only add escapes: once they are stripped, the loadout still has to end with its
    // closing braces and CR LF.
    EXPECT_TRUE(WithoutEscapes(written).ends_with("    }\r\n}\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Rows, ColourChoiceTest, ::testing::ValuesIn(ColourChoiceRows), RowName());

struct TerminalNameRow {
    const char* name;
    std::string uniqueName; ///< bytes of the map
    std::string shown;      ///< how the coloured loadout shows it
};

void PrintTo(const TerminalNameRow& row, std::ostream* out) {
    *out << row.name;
}

// The first name is split into two literals because a hex escape takes every hex digit that
// follows: "\x07b" would be read as one escape, not as the byte 07 and the letter b. Byte E9 is a
// letter in Windows-1252 and is shown as its UTF-8 form C3 A9, while 81 has no character there and
// is shown as \x81.
const TerminalNameRow TerminalNameRows[] = {
    {"TitleSequence",
     "a\x1b]0;owned\x07"
     "b",
     "a\\x1B]0;owned\\x07b"},
    {"ClearScreen", "x\x1b[2J\x1b[Hy", "x\\x1B[2J\\x1B[Hy"},
    {"LineBreak", "two\r\nlines", "two\\x0D\\x0Alines"},
    {"Cp1252Letter", "caf\xE9", "caf\xC3\xA9"},
    {"UndefinedCp1252Byte", "odd\x81", "odd\\x81"},
};

/// True when every escape byte in `text` starts a colour escape "ESC[" digits and ";" "m".
bool OnlyColourEscapes(std::string_view text) {
    for (auto at = text.find('\x1b'); at != std::string_view::npos;
         at = text.find('\x1b', at + 1)) {
        auto i = at + 1;
        if (i >= text.size() || text[i] != '[') {
            return false;
        }
        // Stops at the first character that is neither a digit nor ";". "ESC[1;31m" stops at "m"
        // and passes; "ESC[2J" stops at "J" and fails. The cast is needed because isdigit is
        // undefined for negative values, which a byte such as E9 can be as a plain char.
        for (++i; i < text.size() &&
                  (std::isdigit(static_cast<unsigned char>(text[i])) != 0 || text[i] == ';');
             ++i) {
        }
        if (i >= text.size() || text[i] != 'm') {
            return false;
        }
    }
    return true;
}

class TerminalNameTest : public ::testing::TestWithParam<TerminalNameRow> {};

TEST_P(TerminalNameTest, ColouredLoadoutShowsNamesAsScanDoesAndPlainKeepsTheBytes) {
    const auto& row = GetParam();
    TempDir dir;
    const auto map = dir.Write("map.vmf", "entity\n{\n\"classname\" \"qm_itemspawner\"\n"
                                          "\"uniquename\" \"" +
                                              row.uniqueName + "\"\neditor\n{\n}\n}\n");
    const auto settings = dir.Write("appinfo.ini", "[weapons]\ncount=0\n[items]\ncount=0\n"
                                                   "[entdelay]\nmin=0\nmax=0\n");
    const std::vector<std::string> args{"loadout", map, "--settings", settings};

    auto colouredArgs = args;
    colouredArgs.push_back("--color=always");
    const auto coloured = RunInProcess(colouredArgs);
    ASSERT_EQ(coloured.code, ExitSuccess) << coloured.err;
    // Checked on the raw output, before WithoutEscapes: an escape that came from the name rather
    // than from the colouring must not be hidden by the stripping.
    EXPECT_TRUE(OnlyColourEscapes(coloured.out));
    const auto text = WithoutEscapes(coloured.out);
    EXPECT_NE(text.find("\r\n            " + row.shown + "\r\n"), std::string::npos) << text;
    // Without an option, a terminal gets the same bytes as "--color=always".
    const auto onTerminal = RunInProcess(args, true);
    EXPECT_EQ(onTerminal.out, coloured.out);

    auto plainArgs = args;
    plainArgs.push_back("--color=never");
    const auto plain = RunInProcess(plainArgs, true);
    ASSERT_EQ(plain.code, ExitSuccess) << plain.err;
    // Plain output has the name's bytes exactly as the map holds them, control bytes included,
    // even on a terminal.
    EXPECT_NE(plain.out.find("\r\n            " + row.uniqueName + "\r\n"), std::string::npos);
    EXPECT_EQ(RunInProcess(args).out, plain.out); // to a pipe
}

INSTANTIATE_TEST_SUITE_P(Rows, TerminalNameTest, ::testing::ValuesIn(TerminalNameRows), RowName());

/// A console of Windows as the program meets it: a mode with or without escape processing, and
/// what it was given to show, with the mode it had meanwhile.
struct ConsoleRow {
    const char* name;
    const char* option;
    std::uint32_t mode; ///< the console's mode when the program starts
    bool takesEscapes;  ///< SetConsoleMode takes the escape flag (Windows 10 and later)
    bool coloured;      ///< the console is given the coloured text
    int modeChanges;    ///< turned on and given back, or never touched
};

void PrintTo(const ConsoleRow& row, std::ostream* out) {
    *out << row.name;
}

// modeChanges counts the attempts to set the mode, refused ones too. Turning escapes on and
// restoring the mode makes 2; a refused attempt leaves nothing to restore and makes 1; a console
// that already has them on, or a plain loadout, makes 0. With "always" the coloured text goes out
// even after the refusal.
const ConsoleRow ConsoleRows[] = {
    {"AutoTurnsEscapesOn", "--color=auto", 0x3, true, true, 2},
    {"AutoWhereTheyAreOn", "--color=auto", 0x7, true, true, 0},
    {"AutoWhereTheyAreRefused", "--color=auto", 0x3, false, false, 1},
    {"AlwaysWhereTheyAreRefused", "--color=always", 0x3, false, true, 1},
    {"Never", "--color=never", 0x3, true, false, 0},
};

class ConsoleTest : public ::testing::TestWithParam<ConsoleRow> {};

// The console shows the same characters as a terminal of Linux: the loadout's Windows-1252 names
// converted as such, and escapes only where the console acts on them.
TEST_P(ConsoleTest, ShowsTheNamesAndColoursOnlyWhereTheConsoleActsOnEscapes) {
    const auto& row = GetParam();
    TempDir dir;
    const auto map = dir.Write("map.vmf", "entity\n{\n\"classname\" \"qm_weaponspawner\"\n"
                                          "\"uniquename\" \"wpn_caf\xE9\"\neditor\n{\n}\n}\n");
    // The map and the settings hold the accented letter as the single Windows-1252 byte E9,
    // whereas the arguments below give it as UTF-8, C3 A9. The run succeeds only if both forms are
    // matched as the same name.
    const auto settings = dir.Write("appinfo.ini", "[weapons]\ncount=2\n0=None\n1=weapon_p\xE9le\n"
                                                   "[items]\ncount=0\n[entdelay]\nmin=0\nmax=0\n");
    const std::vector<std::string> args{"loadout",
                                        map,
                                        "--settings",
                                        settings,
                                        row.option,
                                        "--set",
                                        "wpn_caf\xC3\xA9=weapon_p\xC3\xA9le"};
    // The simulated console's state. The callbacks below capture it by reference, so it is
    // declared outside the block in which the stream lives and can be checked after the stream is
    // gone.
    std::uint32_t mode = row.mode;
    int modeChanges = 0;
    std::u16string shown;
    bool escapesOnWhileShown = true;
    std::ostringstream err;
    {
        core::ConsoleTarget target;
        target.console = true;
        target.writeWide = [&](std::u16string_view text) {
            // Keeps the text of successive writes joined, and remembers if even one of them came
            // while the escape flag was off.
            shown += text;
            escapesOnWhileShown =
                escapesOnWhileShown && (mode & core::VirtualTerminalProcessing) != 0;
            return true;
        };
        core::ConsoleStreamBuf buffer(std::move(target));
        std::ostream out(&buffer);
        CliIo io{.out = out, .err = err, .outIsTerminal = true};
        io.consoleMode.get = [&](std::uint32_t& read) {
            read = mode;
            return true;
        };
        io.consoleMode.set = [&](std::uint32_t wanted) {
            // Counted before the refusal below, so that a failed attempt shows up in modeChanges.
            ++modeChanges;
            // Only a mode with the escape flag is refused; setting one without it would still
            // succeed.
            if (!row.takesEscapes && (wanted & core::VirtualTerminalProcessing) != 0) {
                return false;
            }
            mode = wanted;
            return true;
        };
        ASSERT_EQ(RunCli(args, io), ExitSuccess) << err.str();
    }
    // Whatever was changed during the run, the console must be left in the mode it started with.
    EXPECT_EQ(mode, row.mode);
    EXPECT_EQ(modeChanges, row.modeChanges);
    // What a pipe gets, read as what its bytes are.
    auto pipeArgs = args;
    // Index 4 is the place of row.option in args, so an argument added before it would shift this.
    // The mode is made explicit because "auto" would give a pipe plain text even in the rows where
    // the console gets colour.
    pipeArgs[4] = row.coloured ? "--color=always" : "--color=never";
    const auto piped = RunInProcess(pipeArgs);
    ASSERT_EQ(piped.code, ExitSuccess) << piped.err;
    // The coloured loadout is UTF-8 and the plain one keeps the map's Windows-1252 bytes, so each
    // needs its own conversion before it can be compared with the console's UTF-16.
    const std::u16string expected =
        row.coloured ? *core::Utf16FromUtf8(piped.out) : core::Cp1252ToUtf16(piped.out);
    EXPECT_EQ(shown, expected);
    const std::string text = WithoutEscapes(core::Utf8FromUtf16(shown).value_or(""));
    EXPECT_NE(text.find(" wpn_caf\xC3\xA9\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"weapon_p\xC3\xA9le\"\r\n"), std::string::npos) << text;
    // Left out for "always" on a console that refuses escapes: there the coloured text is written
    // with the flag off.
    if (row.coloured && row.takesEscapes) {
        EXPECT_TRUE(escapesOnWhileShown);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ConsoleTest, ::testing::ValuesIn(ConsoleRows), RowName());

} // namespace
} // namespace tambrix::cli::test

namespace tambrix::cli::test {
namespace {

struct ExtensionRow {
    const char* name;
    const char* fileName;
    std::string bytes;
};

void PrintTo(const ExtensionRow& row, std::ostream* out) {
    *out << row.name;
}

// The compiled map has just the four signature bytes before its entity text, with no lump table,
// and its spawn point must still be found without a warning.
const ExtensionRow ExtensionRows[] = {
    {"EditorMapInCapitals", "MAP.VMF",
     "entity\n{\n\"classname\" \"qm_itemspawner\"\n\"uniquename\" \"crate\"\neditor\n{\n}\n}\n"},
    {"CompiledMapInMixedCase", "map.Bsp",
     "VBSP{\n\"classname\" \"qm_itemspawner\"\n\"uniquename\" \"crate\"\n}\n"},
};

class MapExtensionTest : public ::testing::TestWithParam<ExtensionRow> {};

TEST_P(MapExtensionTest, ChoosesTheReaderInAnyLetterCase) {
    TempDir dir;
    const auto map = dir.Write(GetParam().fileName, GetParam().bytes);
    // Equal min and max form a range of a single delay, which the settings reader has to accept.
    const auto settings = dir.Write("appinfo.ini", "[weapons]\ncount=0\n[items]\ncount=0\n"
                                                   "[entdelay]\nmin=3\nmax=3\n");
    const auto run = RunInProcess({"scan", map, "--settings", settings});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.code, ExitSuccess);
    // Both counts are printed even when one is 0, and the whole output is compared, so an extra
    // line fails too.
    EXPECT_EQ(run.out, "WeaponSpawns - 0\nItemSpawns - 1\ncrate\n");
}

INSTANTIATE_TEST_SUITE_P(Rows, MapExtensionTest, ::testing::ValuesIn(ExtensionRows), RowName());

} // namespace
} // namespace tambrix::cli::test
