/*
 * Pins down how settings text is read, how a write changes it, and what is left when a write
 * fails. Reading rows go through both the in-memory parser and a file on disk, which must agree.
 * Writing rows are judged by the exact bytes left behind, by reading the value back and by the
 * folder's listing. Refused and failed writes must leave the old bytes in place. Tests that touch
 * files use a TempDir of their own, so none depends on another.
 */
#include "core/SettingsStore.h"

#include "RowName.h"
#include "System.h"
#include "TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace tambrix::core {
namespace {

using namespace std::string_literals;
using tambrix::test::TempDir;
using Names = std::vector<std::string>;

// ---- Reading ----------------------------------------------------------------------------------

struct ReadRow {
    const char* name;
    // A std::string and not a char pointer, because a row may hold a NUL byte, which would end a C
    // string early.
    std::string file;
    const char* section;
    const char* key;
    std::string expected;
    // Get() gives "" both for an empty value and for a missing key; this flag tells them apart, as
    // in EmptyValue and MissingKeyIsEmpty.
    bool present; // Has() must say the key is there
};

class SettingsRead : public testing::TestWithParam<ReadRow> {};

TEST_P(SettingsRead, FindsValue) {
    const ReadRow& row = GetParam();
    const SettingsFile settings = SettingsFile::Parse(row.file);
    EXPECT_EQ(settings.Get(row.section, row.key), row.expected);
    EXPECT_EQ(settings.Has(row.section, row.key), row.present);

    TempDir folder;
    const std::string path = folder.Write("appinfo.ini", row.file);
    // The same text read through a file must give the same value, so the rules for quotes, line
    // breaks and length hold on both ways in.
    EXPECT_EQ(ReadSetting(row.section, row.key, path), row.expected);
}

// The two letters show where a cut falls: the first 749 characters are 700 times 'a' and 49 times
// 'b', so a cut taken from the wrong end would not match.
const std::string Long800 = std::string(700, 'a') + std::string(100, 'b');

// Only the first section of a name counts, even for a key it lacks: in
// KeyOnlyInRepeatedSectionIsIgnored, j stands under the second [a] and is not found. Quotes go
// before the cut, so a long quoted value keeps 749 letters; cutting first would leave the opening
// quote and 748 letters. The NUL row needs the s suffix on both literals, or each would stop at
// the NUL.
INSTANTIATE_TEST_SUITE_P(
    Layout, SettingsRead,
    testing::Values(
        ReadRow{"NamesInAnyLetterCase", "[WeaPons]\r\nCoUNT=3\r\n", "weapons", "count", "3", true},
        ReadRow{"MissingSectionIsEmpty", "[weapons]\r\ncount=3\r\n", "items", "count", "", false},
        ReadRow{"MissingKeyIsEmpty", "[weapons]\r\ncount=3\r\n", "weapons", "0", "", false},
        ReadRow{"EmptyFileIsEmpty", "", "appinfo", "colorize", "", false},
        ReadRow{"EmptyValue", "[appinfo]\r\ncolorize=\r\n", "appinfo", "colorize", "", true},
        ReadRow{"BlanksAroundNamesAndValue", "  [ items ]  \r\n \t 0  =  item alpha \t\r\n",
                "items", "0", "item alpha", true},
        ReadRow{"DoubleQuotesRemoved", "[items]\r\n0=\"  spaced  \"\r\n", "items", "0",
                "  spaced  ", true},
        ReadRow{"SingleQuotesRemoved", "[items]\r\n0='x'\r\n", "items", "0", "x", true},
        ReadRow{"UnmatchedQuotesKept", "[items]\r\n0=\"x'\r\n", "items", "0", "\"x'", true},
        ReadRow{"LoneQuoteKept", "[items]\r\n0=\"\r\n", "items", "0", "\"", true},
        ReadRow{"CommentLineIgnored", "[appinfo]\r\n;colorize=1\r\n  ; colorize=2\r\n", "appinfo",
                "colorize", "", false},
        ReadRow{"FirstRepeatedKeyWins", "[a]\r\nk=1\r\nK=2\r\n", "a", "k", "1", true},
        ReadRow{"FirstRepeatedSectionWins", "[a]\r\nk=1\r\n[A]\r\nk=2\r\n", "a", "k", "1", true},
        ReadRow{"KeyOnlyInRepeatedSectionIsIgnored", "[a]\r\nk=1\r\n[b]\r\n[a]\r\nj=2\r\n", "a",
                "j", "", false},
        ReadRow{"LineWithoutEqualsIgnored", "[a]\r\njunk line\r\nk=v\r\n", "a", "k", "v", true},
        ReadRow{"KeyBeforeAnySectionIgnored", "k=v\r\n[a]\r\n", "a", "k", "", false},
        ReadRow{"ValueMayHoldEquals", "[a]\r\nk=x=y\r\n", "a", "k", "x=y", true},
        ReadRow{"LineFeedBreaks", "[a]\nk=1\nj=2\n", "a", "j", "2", true},
        ReadRow{"CarriageReturnOnlyBreaks", "[a]\rk=1\rj=2\r", "a", "j", "2", true},
        ReadRow{"NoFinalLineBreak", "[a]\r\nk=1\r\nj=2", "a", "j", "2", true},
        ReadRow{"ByteOrderMarkSkipped", "\xEF\xBB\xBF[a]\r\nk=1\r\n", "a", "k", "1", true},
        ReadRow{"BytesOfTheCodePageKept", "[items]\r\n1=caf\xE9\r\n", "items", "1", "caf\xE9",
                true},
        ReadRow{"NulInValueKept", "[a]\r\nk=x\0y\r\n"s, "a", "k", "x\0y"s, true},
        ReadRow{"ValueCutTo749", "[items]\r\n0=" + Long800 + "\r\n", "items", "0",
                Long800.substr(0, 749), true},
        ReadRow{"QuotedValueCutAfterQuotesGo", "[items]\r\n0=\"" + Long800 + "\"\r\n", "items", "0",
                Long800.substr(0, 749), true}),
    test::RowName());

TEST(SettingsStore, ReadsMissingFileAsEmpty) {
    TempDir folder;
    EXPECT_EQ(ReadSetting("appinfo", "colorize", folder.Path("absent.ini")), "");
    // Reading alone cannot tell a missing file from a missing key, since both give ""; existed()
    // can.
    EXPECT_FALSE(SettingsFile::Load(folder.Path("absent.ini")).existed());
    EXPECT_FALSE(SettingsFile::Load(folder.Path("")).existed());
}

TEST(SettingsStore, PathIsBesideTheProgram) {
    const std::filesystem::path path = SettingsPath();
    EXPECT_EQ(path.filename(), "appinfo.ini");
    EXPECT_EQ(path.parent_path(), test::RunningProgram().parent_path());
}

// ---- Writing ----------------------------------------------------------------------------------

struct WriteRow {
    const char* name;
    // The marker is needed because an empty text here would mean an empty file, which is a
    // different case from no file.
    std::string before; // no file at all when "<none>"
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

class SettingsWrite : public testing::TestWithParam<WriteRow> {};

TEST_P(SettingsWrite, ChangesOnlyWhatItStores) {
    const WriteRow& row = GetParam();
    TempDir folder;
    const std::string path = row.before == "<none>" ? folder.Path("appinfo.ini")
                                                    : folder.Write("appinfo.ini", row.before);
    const auto written = WriteSetting(row.section, row.key, row.value, path);
    // The streamed part is evaluated only when the assertion fails, which is when there is an
    // error to read.
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(folder.Read("appinfo.ini"), row.after);
    // Checks that the stored form reads back as the value given, which matters most where quotes
    // were added.
    EXPECT_EQ(ReadSetting(row.section, row.key, path), row.value);
    // Shows that a successful write leaves no helper file beside the settings.
    EXPECT_EQ(folder.Names(), Names{"appinfo.ini"});
}

// A new key is written in capitals, but a key already there keeps its own letters. Replacing keeps
// the line up to and including the equals sign, so "  colorize = 1 " becomes "  colorize =0". A
// new key goes right after the section's last key, ahead of the blank line and comment that lead
// to the next section. Added lines take the file's own line break, or CR LF in a new file. Since
// reading strips one pair of quotes, 'x' is stored as "'x'" to come back whole.
INSTANTIATE_TEST_SUITE_P(
    Layout, SettingsWrite,
    testing::Values(
        WriteRow{"CreatesFileWithUpperCaseKey", "<none>", "appinfo", "colorize", "1",
                 "[appinfo]\r\nCOLORIZE=1\r\n"},
        WriteRow{"AddsSectionAtTheEnd", "[weapons]\r\ncount=0\r\n\r\n", "appinfo", "colorize", "1",
                 "[weapons]\r\ncount=0\r\n\r\n[appinfo]\r\nCOLORIZE=1\r\n"},
        WriteRow{"AddsSectionAfterLastLineWithoutBreak", "[weapons]\r\ncount=0", "appinfo",
                 "colorize", "1", "[weapons]\r\ncount=0\r\n[appinfo]\r\nCOLORIZE=1\r\n"},
        WriteRow{"AddsKeyAfterTheSectionsLastKey",
                 "[appinfo]\r\nother=x\r\n\r\n; weapons\r\n[weapons]\r\ncount=0\r\n", "appinfo",
                 "colorize", "1",
                 "[appinfo]\r\nother=x\r\nCOLORIZE=1\r\n\r\n; weapons\r\n[weapons]\r\ncount=0\r\n"},
        WriteRow{"AddsKeyToEmptySectionAtEndWithoutBreak", "[a]\r\nk=1\r\n[AppInfo]", "appinfo",
                 "colorize", "0", "[a]\r\nk=1\r\n[AppInfo]\r\nCOLORIZE=0\r\n"},
        WriteRow{"ReplacesValueKeepingOtherLines",
                 "; my settings\r\n[AppInfo]\r\n  colorize = 1 \r\nx=1\r\n[weapons]\r\ncolorize=9",
                 "appinfo", "colorize", "0",
                 "; my settings\r\n[AppInfo]\r\n  colorize =0\r\nx=1\r\n[weapons]\r\ncolorize=9"},
        WriteRow{"ReplacesOnlyTheFirstOfRepeatedKeys", "[a]\r\nk=1\r\nk=2\r\n", "a", "K", "3",
                 "[a]\r\nk=3\r\nk=2\r\n"},
        WriteRow{"KeepsLineFeedStyle", "[weapons]\ncount=0\n", "appinfo", "colorize", "1",
                 "[weapons]\ncount=0\n[appinfo]\nCOLORIZE=1\n"},
        WriteRow{"KeepsCarriageReturnStyle", "[appinfo]\rx=1\r", "appinfo", "colorize", "1",
                 "[appinfo]\rx=1\rCOLORIZE=1\r"},
        WriteRow{"QuotesValueWithBlanksAtItsEnds", "<none>", "items", "0", " padded ",
                 "[items]\r\n0=\" padded \"\r\n"},
        WriteRow{"QuotesValueThatLooksQuoted", "<none>", "items", "0", "'x'",
                 "[items]\r\n0=\"'x'\"\r\n"},
        WriteRow{"WritesEmptyValue", "[a]\r\nk=1\r\n", "a", "k", "", "[a]\r\nk=\r\n"},
        WriteRow{"KeepsBytesOfTheCodePage", "[items]\r\n1=caf\xE9\r\n", "items", "2", "na\xEFve",
                 "[items]\r\n1=caf\xE9\r\n2=na\xEFve\r\n"}),
    test::RowName());

TEST(SettingsStore, SwitchingColourOnWithoutAppinfoSectionReadsBackAsOne) {
    TempDir folder;
    const std::string path = folder.Write("appinfo.ini", "[weapons]\r\ncount=1\r\n0=None\r\n");
    ASSERT_TRUE(WriteSetting("appinfo", "colorize", "1", path));
    EXPECT_EQ(ReadStartupSettings(path).colorize, 1);
    // The new section must not disturb the one before it: the pick list still ends after its
    // single entry.
    EXPECT_EQ(ReadStartupSettings(path).lists.WeaponChoices, Names{"None"});
}

struct RefusedRow {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
};

class SettingsWriteRefused : public testing::TestWithParam<RefusedRow> {};

TEST_P(SettingsWriteRefused, LeavesFileAsItWas) {
    TempDir folder;
    const std::string old = "[appinfo]\r\ncolorize=1\r\n";
    const std::string path = folder.Write("appinfo.ini", old);
    const RefusedRow& row = GetParam();
    const auto written = WriteSetting(row.section, row.key, row.value, path);
    ASSERT_FALSE(written);
    // The message must name the file, so that whoever sees it knows which one was not changed.
    EXPECT_NE(written.error().message.find(path), std::string::npos);
    EXPECT_EQ(folder.Read("appinfo.ini"), old);
}

// Each of these would change the meaning of the file if written as it is. The value "1\r\n[x]"
// would open a new section, and the key "a=b" with value 1 would give the line a=b=1, which reads
// back as key a with value b=1. A key that starts with ";" would turn its line into a comment.
INSTANTIATE_TEST_SUITE_P(
    Unstorable, SettingsWriteRefused,
    testing::Values(RefusedRow{"LineBreakInValue", "appinfo", "colorize", "1\r\n[x]"},
                    RefusedRow{"LineBreakInKey", "appinfo", "a\nb", "1"},
                    RefusedRow{"EqualsInKey", "appinfo", "a=b", "1"},
                    RefusedRow{"KeyLikeASection", "appinfo", "[x", "1"},
                    RefusedRow{"KeyLikeAComment", "appinfo", ";x", "1"},
                    RefusedRow{"BracketInSection", "app]info", "colorize", "1"}),
    test::RowName());

struct LossRow {
    const char* name;
    WriteFaults faults;
};

class SettingsWriteFails : public testing::TestWithParam<LossRow> {};

TEST_P(SettingsWriteFails, LosesNothing) {
    TempDir folder;
    const std::string old = "[weapons]\r\ncount=2\r\n0=None\r\n1=weapon_alpha\r\n[appinfo]\r\n"
                            "colorize=1\r\n";
    const std::string path = folder.Write("appinfo.ini", old);
    // The faults make this one write fail; the same call without them is the ordinary write of the
    // tests above.
    const auto written = WriteSetting("appinfo", "colorize", "0", path, GetParam().faults);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().message.find(path), std::string::npos) << written.error().message;
    EXPECT_EQ(folder.Read("appinfo.ini"), old);
    // Neither fault may leave a partly written or not yet renamed file in the folder.
    EXPECT_EQ(folder.Names(), Names{"appinfo.ini"});
}

// Each row sets one of the two fault fields and leaves the other off, so each kind of failure is
// tried alone.
INSTANTIATE_TEST_SUITE_P(Faults, SettingsWriteFails,
                         testing::Values(LossRow{"WriteStopsPartWay", {12, false}},
                                         LossRow{"RenameFails", {{}, true}}),
                         test::RowName());

TEST(SettingsStore, WriteOverFolderFailsAndKeepsIt) {
    TempDir folder;
    // A folder now holds the name the settings file would take. The write must fail and say why,
    // and must not replace or remove the folder.
    std::filesystem::create_directory(folder.Path("appinfo.ini"));
    const auto written = WriteSetting("appinfo", "colorize", "1", folder.Path("appinfo.ini"));
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().message.find("folder"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path("appinfo.ini")));
}

TEST(SettingsStore, WriteUnderMissingFolderFails) {
    TempDir folder;
    EXPECT_FALSE(WriteSetting("appinfo", "colorize", "1", folder.Path("nowhere/appinfo.ini")));
    // An empty listing shows that the write did not create the missing parent folder on its way to
    // failing.
    EXPECT_EQ(folder.Names(), Names{});
}

} // namespace
} // namespace tambrix::core
