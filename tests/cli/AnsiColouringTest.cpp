/*
 * Checks how a loadout text is coloured for a terminal and how the names in it are made printable.
 * The colour tests pass one fixed loadout to ColourForTerminal; ColourOfEachCharacter then replays
 * the escapes and gives one colour per visible character, so a position in the loadout is also an
 * index into the colours. The LoadoutForTerminal tests build a map state and pick lists by hand
 * and look at the shown text, or at the error once a length limit is passed.
 */
#include "cli/AnsiColouring.h"

#include "CliTestSupport.h"

#include <gtest/gtest.h>

namespace tambrix::cli {
namespace {

// Ends without a line break: ColourForTerminal adds the ending it is given, so the tests expect
// two characters more than this.
const std::string Loadout = "//Created using Tambrix Beta\r\nMapLoadouts\r\n{\r\n"
                            "    WeaponLoadouts\r\n    {\r\n        \"Normal\"\r\n        {\r\n"
                            "            rack\r\n            {\r\n"
                            "                delay  \"1.0\"\r\n                entities\r\n"
                            "                {\r\n                    \"\"\r\n"
                            "                }\r\n            }\r\n        }\r\n    }\r\n}";

/// Each character of the coloured output with the colour in effect for it, as "R;G;B", or
/// "default" for the terminal's own foreground.
std::vector<std::string> ColourOfEachCharacter(const std::string& coloured, std::string* problems) {
    std::vector<std::string> colours;
    // Empty until the first escape, so that one cannot count as a repeat.
    std::string current;
    bool escapeBefore = false;
    for (std::size_t i = 0; i < coloured.size(); ++i) {
        const bool ownColour = coloured.compare(i, 5, "\x1b[39m") == 0;
        if (ownColour || coloured.compare(i, 7, "\x1b[38;2;") == 0) {
            const auto end = coloured.find('m', i);
            // In "\x1b[38;2;0;0;255m" the prefix takes 7 bytes and the 'm' is at 14, which leaves
            // the 7 characters "0;0;255".
            const auto colour = ownColour ? "default" : coloured.substr(i + 7, end - i - 7);
            if (escapeBefore) {
                *problems += "two escapes in a row at " + std::to_string(i) + "; ";
            }
            if (colour == current) {
                *problems += "escape repeats the colour at " + std::to_string(i) + "; ";
            }
            current = colour;
            escapeBefore = true;
            i = end;
            continue;
        }
        if (coloured.compare(i, 4, "\x1b[0m") == 0) {
            // What follows the reset is recorded as "reset", such as the line ending. The loop's
            // own step passes the fourth byte.
            current = "reset";
            i += 3;
            continue;
        }
        // A visible character in between makes a second escape legitimate.
        escapeBefore = false;
        colours.push_back(current);
    }
    return colours;
}

TEST(ColourForTerminal, KeepsTheBytesAndResetsBeforeTheEnding) {
    const auto coloured = ColourForTerminal(Loadout, "\r\n");
    EXPECT_EQ(test::WithoutEscapes(coloured), Loadout + "\r\n");
    EXPECT_TRUE(coloured.ends_with("}\x1b[0m\r\n"));
}

struct ColourRow {
    const char* name;
    std::string part; ///< first occurrence in the loadout
    const char* colour;
};

// GoogleTest finds this through the row's namespace; without it a failure would print the row as
// raw bytes.
void PrintTo(const ColourRow& row, std::ostream* out) {
    *out << row.name;
}

const ColourRow ColourRows[] = {
    {"HeaderGrey", "//Created", "128;128;128"},
    {"LineBreakAfterHeaderGreen", "\r\n", "0;128;0"},
    {"KeywordBlue", "MapLoadouts", "0;0;255"},
    {"SectionBlue", "WeaponLoadouts", "0;0;255"},
    // Black would vanish on a dark terminal: the braces take the terminal's own foreground.
    {"BraceBlackAsTheTerminalsForeground", "{", "default"},
    {"ClosingBraceToo", "}", "default"},
    {"QuotedDarkRed", "\"Normal\"", "128;0;0"},
    {"EmptyQuotesDarkRed", "\"\"", "128;0;0"},
    {"UniquenameGreen", "rack", "0;128;0"},
    {"DelayBlue", "delay", "0;0;255"},
};

class ColourForTerminalTest : public ::testing::TestWithParam<ColourRow> {};

TEST_P(ColourForTerminalTest, GivesEachCharacterItsColour) {
    const auto& row = GetParam();
    std::string problems;
    const auto colours = ColourOfEachCharacter(ColourForTerminal(Loadout, "\r\n"), &problems);
    EXPECT_EQ(problems, "");
    // One colour for each loadout character and for CR and LF. It must hold before the loop below
    // may index by loadout position.
    ASSERT_EQ(colours.size(), Loadout.size() + 2);
    const auto start = Loadout.find(row.part);
    ASSERT_NE(start, std::string::npos);
    for (std::size_t i = start; i < start + row.part.size(); ++i) {
        EXPECT_EQ(colours[i], row.colour) << "character " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ColourForTerminalTest, ::testing::ValuesIn(ColourRows),
                         test::RowName());

TEST(LoadoutForTerminal, ShowsNamesAndPickListEntriesPrintable) {
    core::MapState state;
    // Byte E9 is an e with acute accent in Windows-1252; the terminal gets it as UTF-8, C3 A9.
    state.WeaponSpawns = {core::SpawnSlot{4, 1, "caf\xE9"}};
    state.WeaponSpawnCount = 1;
    const core::PickLists lists{{"None", "gun\x1b[2J\xE9"}, {"None"}};
    const auto shown = test::WithoutEscapes(LoadoutForTerminal(state, lists, "\r\n").value());
    EXPECT_NE(shown.find("\r\n            caf\xC3\xA9\r\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\"gun\\x1B[2J\xC3\xA9\""), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\x1b'), std::string::npos);
}

TEST(LoadoutForTerminal, RefusesATextThatOnlyItsShownNamesMakeTooLong) {
    // Control bytes show as four characters each, so the shown text passes a limit that the
    // map's own text stays within: that is an error, not an empty text.
    core::MapState state;
    // The name grows from 100 to 400 characters when shown, 300 more, while the limit below leaves
    // room for only 50.
    state.WeaponSpawns = {core::SpawnSlot{4, 0, std::string(100, '\x01')}};
    state.WeaponSpawnCount = 1;
    const core::PickLists lists{{"None"}, {"None"}};
    const auto plain = loadout::LoadoutTextLength(state, lists);
    ASSERT_TRUE(plain);
    const auto limit = plain.value() + 50;
    // Proves that the map's own text fits, so the refusal can only come from the shown names.
    ASSERT_TRUE(loadout::LoadoutTextLength(state, lists, limit));

    const auto shown = LoadoutForTerminal(state, lists, "\r\n", limit);
    ASSERT_FALSE(shown);
    EXPECT_NE(shown.error().message.find("damaged"), std::string::npos) << shown.error().message;
    // The plain length includes the 100 name bytes, so four times it covers the 300 extra
    // characters.
    EXPECT_TRUE(LoadoutForTerminal(state, lists, "\r\n", plain.value() * 4 + 100));
}

} // namespace
} // namespace tambrix::cli
