/*
 * Checks how a settings file becomes the values a start uses: two pick lists, a min and max, a
 * colour flag and a list of problems in words. The tables vary one part of an otherwise good file,
 * so a reported problem can only come from that part. A bad value does not stop the reading: the
 * other values are still filled in, and the problem is added to the list. The number of problems
 * is checked as well as their text, so an extra one fails too.
 */
#include "RowName.h"
#include "TempDir.h"

#include "core/SettingsStore.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace tambrix::core {
namespace {

using tambrix::test::TempDir;
using Names = std::vector<std::string>;

// Closes each pick list file with values that raise no problem, so that the [weapons] count is the
// only possible cause of one.
const std::string GoodTail = "[entdelay]\r\nmin=1\r\nmax=60\r\n[appinfo]\r\ncolorize=1\r\n";

struct ListRow {
    const char* name;
    std::string weapons; // the lines of the [weapons] section
    Names expected;
    bool problem; // start-up reports that the count is unusable
};

class StartupPickLists : public testing::TestWithParam<ListRow> {};

TEST_P(StartupPickLists, ReadsKeysZeroToCountLessOne) {
    const ListRow& row = GetParam();
    TempDir folder;
    // The row's lines go between two section headers, so each must end with a line break, or
    // "[items]" would be joined to the last of them.
    const std::string path =
        folder.Write("appinfo.ini",
                     "[weapons]\r\n" + row.weapons + "[items]\r\ncount=1\r\n0=None\r\n" + GoodTail);
    const StartupSettings startup = ReadStartupSettings(path);
    EXPECT_EQ(startup.lists.WeaponChoices, row.expected);
    EXPECT_EQ(startup.lists.ItemChoices, Names{"None"});
    if (row.problem) {
        // ASSERT, because front() on an empty list is undefined.
        ASSERT_EQ(startup.problems.size(), 1u);
        const std::string& problem = startup.problems.front();
        // Only the parts a reader needs are looked for, which leaves the rest of the sentence free
        // to change.
        for (const char* part : {"[weapons]", "\"count\"", "appinfo.ini"}) {
            EXPECT_NE(problem.find(part), std::string::npos) << problem;
        }
    } else {
        EXPECT_EQ(startup.problems, Names{});
    }
}

// The count is rounded like other whole numbers, so 1.5 gives 2 and keys 0 and 1 are read. A key
// missing below the count keeps its place as an empty entry, so positions still match key numbers.
// Zero and negative counts give an empty list without a problem. 40000 does not fit 16 bits, so it
// is treated like a word or a missing count: an empty list and one problem.
INSTANTIATE_TEST_SUITE_P(
    Counts, StartupPickLists,
    testing::Values(
        ListRow{"Three",
                "count=3\r\n0=None\r\n1=weapon_alpha\r\n2=weapon_beta\r\n",
                {"None", "weapon_alpha", "weapon_beta"},
                false},
        ListRow{"ZeroCount", "count=0\r\n0=None\r\n", {}, false},
        ListRow{"NegativeCount", "count=-4\r\n0=None\r\n", {}, false},
        ListRow{"MissingMiddleKey", "count=3\r\n0=a\r\n2=c\r\n", {"a", "", "c"}, false},
        ListRow{"KeysInAnyOrder", "2=c\r\n0=a\r\ncount=3\r\n1=b\r\n", {"a", "b", "c"}, false},
        ListRow{"KeysFromCountUpIgnored", "count=2\r\n0=a\r\n1=b\r\n2=c\r\n", {"a", "b"}, false},
        ListRow{"CountRounded", "count=1.5\r\n0=a\r\n1=b\r\n", {"a", "b"}, false},
        ListRow{"CountNotANumber", "count=three\r\n0=a\r\n", {}, true},
        ListRow{"CountTooLarge", "count=40000\r\n0=a\r\n", {}, true},
        ListRow{"CountMissing", "0=a\r\n", {}, true}),
    test::RowName());

TEST(StartupSettings, MissingFileGivesOneProblemAndDefaults) {
    TempDir folder;
    const std::string path = folder.Path("appinfo.ini");
    const StartupSettings startup = ReadStartupSettings(path);
    // The whole list is compared: a missing file gives this one sentence and no further ones for
    // the counts, min and max that are missing with it.
    EXPECT_EQ(startup.problems, Names{"The settings file \"" + path + "\" was not found."});
    EXPECT_EQ(startup.lists.WeaponChoices, Names{});
    EXPECT_EQ(startup.lists.ItemChoices, Names{});
    EXPECT_EQ(startup.max, std::nullopt);
    EXPECT_EQ(startup.min, std::nullopt);
    EXPECT_EQ(startup.colorize, 0);
}

TEST(StartupSettings, FolderInPlaceOfFileSaysSo) {
    TempDir folder;
    const std::string path = folder.Write("sub", "");
    // The plain file must go first, because create_directory cannot put a folder where a file
    // stands.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    const StartupSettings startup = ReadStartupSettings(path);
    ASSERT_EQ(startup.problems.size(), 1u);
    EXPECT_NE(startup.problems.front().find("folder"), std::string::npos);
    EXPECT_NE(startup.problems.front().find(path), std::string::npos);
}

struct ValueRow {
    const char* name;
    // Holds whole lines with their section headers, since it is added after the [items] section.
    std::string entdelayAndAppinfo;
    std::optional<std::int16_t> min;
    std::optional<std::int16_t> max;
    std::int16_t colorize;
    std::string problem; // a part of the one problem expected; empty for none
};

class StartupValues : public testing::TestWithParam<ValueRow> {};

TEST_P(StartupValues, GivesRangeAndFlag) {
    const ValueRow& row = GetParam();
    TempDir folder;
    // Both counts are 0, so the pick lists are valid and empty and add no problem of their own.
    const std::string path = folder.Write(
        "appinfo.ini", "[weapons]\r\ncount=0\r\n[items]\r\ncount=0\r\n" + row.entdelayAndAppinfo);
    const StartupSettings startup = ReadStartupSettings(path);
    EXPECT_EQ(startup.min, row.min);
    EXPECT_EQ(startup.max, row.max);
    EXPECT_EQ(startup.colorize, row.colorize);
    if (row.problem.empty()) {
        EXPECT_EQ(startup.problems, Names{});
    } else {
        ASSERT_EQ(startup.problems.size(), 1u);
        EXPECT_NE(startup.problems.front().find(row.problem), std::string::npos)
            << startup.problems.front();
        EXPECT_NE(startup.problems.front().find(path), std::string::npos);
    }
}

// min and max must be whole numbers: "6O" ends in a letter, so max stays empty while min keeps its
// 1, and the message quotes the bad text. colorize takes the leading number, so "2 (bright)" gives
// 2 and "yes" gives 0 without a problem. 70000 does not fit 16 bits, so it gives 0 and is
// reported. In NegativeMin the missing [appinfo] section just means 0.
INSTANTIATE_TEST_SUITE_P(
    Values, StartupValues,
    testing::Values(
        ValueRow{"AllGood", "[entdelay]\r\nmin=1\r\nmax=60\r\n[appinfo]\r\ncolorize=1\r\n", 1, 60,
                 1, ""},
        ValueRow{"NegativeMin", "[entdelay]\r\nmin=-5\r\nmax=5\r\n", -5, 5, 0, ""},
        ValueRow{"MinNotANumber", "[entdelay]\r\nmin=soon\r\nmax=60\r\n", std::nullopt, 60, 0,
                 "\"min\" in [entdelay] of the settings file"},
        ValueRow{"MaxOutOfRange", "[entdelay]\r\nmin=1\r\nmax=99999\r\n", 1, std::nullopt, 0,
                 "\"max\" in [entdelay] of the settings file"},
        ValueRow{"BadValueIsShown", "[entdelay]\r\nmin=1\r\nmax=6O\r\n", 1, std::nullopt, 0,
                 "is \"6O\""},
        ValueRow{"ColorizeEmptyIsOff", "[entdelay]\r\nmin=1\r\nmax=2\r\n[appinfo]\r\ncolorize=\r\n",
                 1, 2, 0, ""},
        ValueRow{"ColorizeWordIsOff",
                 "[entdelay]\r\nmin=1\r\nmax=2\r\n[appinfo]\r\ncolorize=yes\r\n", 1, 2, 0, ""},
        ValueRow{"ColorizeLeadingNumber",
                 "[entdelay]\r\nmin=1\r\nmax=2\r\n[appinfo]\r\ncolorize=2 (bright)\r\n", 1, 2, 2,
                 ""},
        ValueRow{"ColorizeOutOfRange",
                 "[entdelay]\r\nmin=1\r\nmax=2\r\n[appinfo]\r\ncolorize=70000\r\n", 1, 2, 0,
                 "\"colorize\" in [appinfo] of the settings file"}),
    test::RowName());

TEST(StartupSettings, ExampleSettingsFileHasNoProblem) {
    const StartupSettings startup =
        ReadStartupSettings(std::string(TAMBRIX_EXAMPLES_DIR) + "/appinfo.ini");
    EXPECT_EQ(startup.problems, Names{});
    // The extra parentheses keep the commas inside the braces from being taken as separators
    // between macro arguments.
    EXPECT_EQ(startup.lists.WeaponChoices, (Names{"None", "weapon_alpha", "weapon_beta"}));
    EXPECT_EQ(startup.lists.ItemChoices, (Names{"None", "item_alpha"}));
    EXPECT_EQ(startup.min, 1);
    EXPECT_EQ(startup.max, 60);
    EXPECT_EQ(startup.colorize, 1);
}

TEST(StartupSettings, LargestCountWithoutKeysGivesEmptyEntries) {
    // 32767 is the greatest count 16 bits can hold. Keys 0 to 32766 are all missing, so the list
    // must have its full length, with an empty last entry for key 32766.
    const SettingsFile settings = SettingsFile::Parse("[weapons]\r\ncount=32767\r\n");
    const PickLists lists = LoadPickLists(settings, "appinfo.ini");
    ASSERT_EQ(lists.WeaponChoices.size(), 32767u);
    EXPECT_EQ(lists.WeaponChoices.back(), "");
}

} // namespace
} // namespace tambrix::core
