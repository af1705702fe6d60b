/*
 * Checks how text becomes a file path and comes back, which bytes or units are refused, and what a
 * message shows for a path. Tables of rows drive most of the tests, and a conversion that fails is
 * expected to give an empty optional, not text with replaced characters. Expectations part at
 * _WIN32, because a native path holds wide characters there and plain bytes on POSIX systems.
 */
#include "core/Paths.h"

#include "RowName.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace tambrix::core {
namespace {

using namespace std::string_literals;

struct TextRow {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

class BothWays : public ::testing::TestWithParam<TextRow> {};

TEST_P(BothWays, GivesTheSameTextBack) {
    // The conversions give optionals, and an empty one is unequal to any text, so a refusal of
    // good input fails here too.
    const auto& row = GetParam();
    EXPECT_EQ(Utf16FromUtf8(row.utf8), row.utf16);
    EXPECT_EQ(Utf8FromUtf16(row.utf16), row.utf8);
}

// The last rows sit at the edges. U+1F5FA takes four bytes in UTF-8 and the surrogate pair D83D
// DDFA in UTF-16. The "Nul" row needs the s suffix: without it the text would end at the zero byte
// and hold one character, not three.
INSTANTIATE_TEST_SUITE_P(
    Texts, BothWays,
    ::testing::Values(TextRow{"Empty", "", u""}, TextRow{"Ascii", "map.vmf", u"map.vmf"},
                      TextRow{"Accent", "Zo\xC3\xAB.vmf", u"Zo\u00EB.vmf"},
                      TextRow{"Cyrillic", "\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0", u"карта"},
                      TextRow{"ThreeBytes", "\xE2\x82\xAC", u"\u20AC"},
                      TextRow{"BeyondTheBasicPlane", "\xF0\x9F\x97\xBA", u"\U0001F5FA"},
                      TextRow{"Nul", "a\0b"s, u"a\0b"s},
                      TextRow{"HighestPoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"}),
    test::RowName());

struct BadUtf8Row {
    const char* name;
    std::string bytes;
};

class NotUtf8 : public ::testing::TestWithParam<BadUtf8Row> {};

TEST_P(NotUtf8, IsRefused) {
    const auto& row = GetParam();
    EXPECT_EQ(Utf16FromUtf8(row.bytes), std::nullopt);
#ifdef _WIN32
    // A Windows path is made of wide characters, so bytes that are not UTF-8 have no name to
    // become.
    EXPECT_THROW(PathFromUtf8(row.bytes), std::invalid_argument);
#else
    EXPECT_EQ(PathFromUtf8(row.bytes).native(), row.bytes); // POSIX names are bytes
#endif
}

// Each row breaks one rule of UTF-8. C0 AF and E0 80 AF spell "/" in more bytes than it needs, ED
// A0 80 would be the surrogate U+D800, and F4 90 80 80 would be U+110000, one past the highest
// code point.
INSTANTIATE_TEST_SUITE_P(Bytes, NotUtf8,
                         ::testing::Values(BadUtf8Row{"Windows1252", "Zo\xEB.vmf"},
                                           BadUtf8Row{"StrayContinuation", "a\x80"},
                                           BadUtf8Row{"CutShort", "\xE2\x82"},
                                           BadUtf8Row{"Overlong", "\xC0\xAF"},
                                           BadUtf8Row{"OverlongThreeBytes", "\xE0\x80\xAF"},
                                           BadUtf8Row{"Surrogate", "\xED\xA0\x80"},
                                           BadUtf8Row{"BeyondUnicode", "\xF4\x90\x80\x80"},
                                           BadUtf8Row{"NoLeadByte", "\xFF"}),
                         test::RowName());

TEST(Paths, RefusesLoneSurrogates) {
    EXPECT_EQ(Utf8FromUtf16(u"a\xD800"), std::nullopt);
    EXPECT_EQ(Utf8FromUtf16(u"\xDC00z"), std::nullopt);
    // A hex escape takes every hex digit that follows, so the "A" is written as \x0041; "\xD800A"
    // would be read as one escape.
    EXPECT_EQ(Utf8FromUtf16(u"\xD800\x0041"), std::nullopt);
}

TEST(Paths, NamesTheFileThatTheTextNames) {
    const std::string name = "карта Zoë.vmf";
    const auto path = PathFromUtf8("folder/" + name);
#ifdef _WIN32
    EXPECT_EQ(path.filename().native(), L"карта Zoë.vmf");
#else
    EXPECT_EQ(path.filename().native(), name);
#endif
    EXPECT_EQ(Utf8FromPath(path.filename()), name);
    // The forward slash comes back as it was given, on Windows too; only ShownFileName turns it
    // round.
    EXPECT_EQ(Utf8FromPath(path), "folder/" + name);
}

struct ShownRow {
    const char* name;
    std::string given; ///< UTF-8
    std::string shown; ///< on Windows
};

class ShownName : public ::testing::TestWithParam<ShownRow> {};

// Messages name a file with the system's separators; on POSIX systems they show its own bytes.
TEST_P(ShownName, UsesTheSystemsSeparators) {
    const auto& row = GetParam();
#ifdef _WIN32
    EXPECT_EQ(ShownFileName(PathFromUtf8(row.given)), row.shown);
#else
    EXPECT_EQ(ShownFileName(PathFromUtf8(row.given)), row.given);
#endif
}

// On Windows both kinds of separator end as a backslash, so "C:\maps/" becomes "C:\maps\". On
// POSIX systems the same row must come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Names, ShownName,
    ::testing::Values(
        ShownRow{"Plain", "map.vmf", "map.vmf"},
        ShownRow{"ForwardSlashes", "C:/Users/Zo\xC3\xAB/map.vmf", "C:\\Users\\Zo\xC3\xAB\\map.vmf"},
        ShownRow{"BothSeparators", "C:\\maps/\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0/a.bsp",
                 "C:\\maps\\\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0\\a.bsp"},
        ShownRow{"Emoji", "maps/\xF0\x9F\x97\xBA.vmf", "maps\\\xF0\x9F\x97\xBA.vmf"}),
    test::RowName());

struct ColonRow {
    const char* name;
    std::string path;      ///< UTF-8
    bool refusedOnWindows; ///< names a data stream there
};

class ColonInName : public ::testing::TestWithParam<ColonRow> {};

// On Windows a colon after the drive names a data stream of another file; elsewhere it is a
// character like any other.
TEST_P(ColonInName, IsRefusedOnlyWhereItNamesAStream) {
    const auto& row = GetParam();
    const auto why = WhyNotAFileName(PathFromUtf8(row.path));
#ifdef _WIN32
    // The two sides must agree before the wording matters; a reason that was not expected is
    // printed with the failure.
    ASSERT_EQ(why.has_value(), row.refusedOnWindows) << why.value_or("");
    if (why) {
        EXPECT_EQ(*why, "Windows takes the \":\" in its name for a data stream of another file; "
                        "choose a name without \":\"");
    }
#else
    EXPECT_EQ(why, std::nullopt);
#endif
}

// The accepted colons all stand right after a drive letter, also without a folder behind it and
// after the long form's prefix. A colon in a folder, at the very end or in "::$DATA" is refused,
// so the whole path counts and not just its last part.
INSTANTIATE_TEST_SUITE_P(
    Names, ColonInName,
    ::testing::Values(ColonRow{"Plain", "map.vmf", false},
                      ColonRow{"Drive", "C:\\maps\\map.vmf", false},
                      ColonRow{"DriveInLowerCase", "d:/maps/map.vmf", false},
                      ColonRow{"DriveWithoutAFolder", "C:map.vmf", false},
                      ColonRow{"LongFormWithDrive", "\\\\?\\C:\\maps\\map.vmf", false},
                      ColonRow{"SharedFolder", "\\\\server\\maps\\map.vmf", false},
                      ColonRow{"InTheName", "bad:name.txt", true},
                      ColonRow{"AfterTheDrive", "C:\\maps\\bad:name.txt", true},
                      ColonRow{"InAFolder", "C:/maps:old/map.vmf", true},
                      ColonRow{"AtTheEnd", "C:\\maps\\map.vmf:", true},
                      ColonRow{"StreamType", "map.vmf::$DATA", true},
                      ColonRow{"LongFormAfterTheDrive", "\\\\?\\C:\\maps\\a:b", true},
                      ColonRow{"SharedFolderName", "\\\\server\\maps\\a:b.vmf", true},
                      ColonRow{"OutsideAscii", "C:\\Zo\xC3\xAB\\\xD0\xBA:\xD0\xB0.vmf", true}),
    test::RowName());

TEST(Paths, ShowsTheBytesOfAnyName) {
#ifdef _WIN32
    // A name the system holds but that is no text: the stray half shows as U+FFFD.
    EXPECT_EQ(ShownFileName(std::filesystem::path(L"a\xD800/b")), "a\xEF\xBF\xBD\\b");
#else
    // The path is built from its bytes directly. Neither \xEB before "/" nor \xFF is UTF-8, and
    // both must come through unchanged.
    EXPECT_EQ(ShownFileName(std::filesystem::path("Zo\xEB/\xFF.vmf")), "Zo\xEB/\xFF.vmf");
#endif
}

} // namespace
} // namespace tambrix::core
