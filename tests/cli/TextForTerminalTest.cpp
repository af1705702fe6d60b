/*
 * Runs two tables of cases against the conversions between UTF-8 and Windows-1252. The first table
 * feeds UTF-8 to Utf8ToCp1252 and expects the exact bytes or a refusal. The second feeds
 * Windows-1252 bytes to PrintableName and expects UTF-8 in which control bytes are spelled out as
 * escapes. A row's name is what a failure report prints for it.
 */
#include "cli/TextForTerminal.h"

#include "CliTestSupport.h"

#include <gtest/gtest.h>

namespace tambrix::cli {
namespace {

struct Utf8Row {
    const char* name;
    std::string utf8;
    // When false, cp1252 is not compared and stays empty.
    bool ok;
    std::string cp1252;
};

void PrintTo(const Utf8Row& row, std::ostream* out) {
    *out << row.name;
}

const Utf8Row Utf8Rows[] = {
    {"Ascii", "weapon_alpha", true, "weapon_alpha"},
    {"Latin1Letter", "caf\xC3\xA9", true, "caf\xE9"},
    {"EuroSign", "\xE2\x82\xAC", true, "\x80"},
    {"UndefinedByteAsC1Control", "\xC2\x81", true, "\x81"},
    {"Empty", "", true, ""},
    {"NoCp1252Byte", "\xE2\x98\x83", false, ""},
    {"OutsideTheBasicPlane", "\xF0\x9F\x98\x80", false, ""},
    {"RawCp1252Byte", "caf\xE9", false, ""},
    {"OverlongSlash", "\xC0\xAF", false, ""},
    {"CutShort", "caf\xC3", false, ""},
    {"Surrogate", "\xED\xA0\x80", false, ""},
};

class Utf8ToCp1252Test : public ::testing::TestWithParam<Utf8Row> {};

TEST_P(Utf8ToCp1252Test, ConvertsOrRefuses) {
    const auto& row = GetParam();
    const auto converted = Utf8ToCp1252(row.utf8);
    // Ends the test on a mismatch, so value() is not read from a refusal.
    ASSERT_EQ(converted.ok(), row.ok);
    if (row.ok) {
        EXPECT_EQ(converted.value(), row.cp1252);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, Utf8ToCp1252Test, ::testing::ValuesIn(Utf8Rows), test::RowName());

struct PrintableRow {
    const char* name;
    std::string cp1252;
    std::string shown;
};

void PrintTo(const PrintableRow& row, std::ostream* out) {
    *out << row.name;
}

// NulByte gives its length, 3, because a plain literal would end at the NUL and leave only "a".
const PrintableRow PrintableRows[] = {
    {"PlainName", "armoury_1", "armoury_1"},
    {"Latin1Letter", "caf\xE9", "caf\xC3\xA9"},
    {"EuroSign", "\x80", "\xE2\x82\xAC"},
    {"LineBreakCannotSplitTheListing", "a\r\nb", "a\\x0D\\x0Ab"},
    {"EscapeCannotSteerTheTerminal", "\x1B[2J", "\\x1B[2J"},
    {"NulByte", std::string("a\0b", 3), "a\\x00b"},
    {"Delete", "\x7F", "\\x7F"},
    {"UndefinedCp1252Byte", "\x9D", "\\x9D"},
};

class PrintableNameTest : public ::testing::TestWithParam<PrintableRow> {};

TEST_P(PrintableNameTest, ShowsControlBytesAsEscapes) {
    EXPECT_EQ(PrintableName(GetParam().cp1252), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Rows, PrintableNameTest, ::testing::ValuesIn(PrintableRows),
                         test::RowName());

} // namespace
} // namespace tambrix::cli
