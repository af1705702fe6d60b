/*
 * Checks, row by row, the helper that appends a byte to a string as a visible escape and the one
 * that reads a whole delay from text. Each row is the parameter of a test of its own, and RowName
 * takes the test's name from the row.
 */
#include "core/Text.h"

#include "RowName.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace tambrix::core {
namespace {

struct EscapeCase {
    const char* name;
    unsigned char byte;
    const char* shown;
};

class EscapedByte : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapedByte, IsBackslashXAndTwoCapitalHexDigits) {
    // The string starts out filled, so the check also shows that the escape goes behind what is
    // there and replaces nothing.
    std::string out = "name:";
    AppendEscapedByte(out, GetParam().byte);
    EXPECT_EQ(out, std::string("name:") + GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, EscapedByte,
                         ::testing::Values(EscapeCase{"Nul", 0x00, "\\x00"},
                                           EscapeCase{"LineFeed", 0x0A, "\\x0A"},
                                           EscapeCase{"Escape", 0x1B, "\\x1B"},
                                           EscapeCase{"Delete", 0x7F, "\\x7F"},
                                           EscapeCase{"UndefinedInWindows1252", 0x9D, "\\x9D"},
                                           EscapeCase{"HighLetters", 0xAB, "\\xAB"},
                                           EscapeCase{"Highest", 0xFF, "\\xFF"}),
                         tambrix::test::RowName());

struct DelayRow {
    std::string name;
    std::string text;
    // Empty when the text must be refused; 0 would not do, because "0" and "-0" are read as 0.
    std::optional<std::int32_t> delay;
};

class WholeDelays : public ::testing::TestWithParam<DelayRow> {};

// A number out of reach is held at a bound instead of refused: "-99999999999" reads as -1'000'000,
// so a range check that follows still sees a number that is too small.
TEST_P(WholeDelays, ReadAsUsersWriteThem) {
    EXPECT_EQ(ParseWholeDelay(GetParam().text), GetParam().delay);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WholeDelays,
    ::testing::Values(
        DelayRow{"Digits", "12", 12}, DelayRow{"Zero", "0", 0}, DelayRow{"Negative", "-3", -3},
        DelayRow{"PlusSign", "+4", 4}, DelayRow{"MinusZero", "-0", 0},
        DelayRow{"PointZero", "5.0", 5}, DelayRow{"PointZeros", "60.000", 60},
        DelayRow{"LeadingZeros", "007", 7},
        DelayRow{"HugeHeldBeyondAnyRange", "99999999999999999999", 1'000'000},
        DelayRow{"HugeNegative", "-99999999999", -1'000'000}, DelayRow{"Empty", "", std::nullopt},
        DelayRow{"SignAlone", "-", std::nullopt}, DelayRow{"Fraction", "2.5", std::nullopt},
        DelayRow{"PointWithoutZeros", "5.", std::nullopt},
        DelayRow{"PointWithoutDigits", ".0", std::nullopt}, DelayRow{"Blank", " 5", std::nullopt},
        DelayRow{"TwoSigns", "--5", std::nullopt}, DelayRow{"Letters", "5s", std::nullopt},
        DelayRow{"Exponent", "1e3", std::nullopt}),
    tambrix::test::RowName());

} // namespace
} // namespace tambrix::core
