/*
 * Runs one table of texts through two conversions to a 16-bit number: a strict one that needs the
 * whole text to be a number, and a lenient one that takes the number at its front. Each row feeds
 * the same text to both, so the places where they part stand side by side.
 */
#include "RowName.h"

#include "core/SettingsStore.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace tambrix::core {
namespace {

using Number = std::optional<std::int16_t>;

struct NumberRow {
    const char* name;
    const char* text;
    Number whole;   // as a "count", "min" or "max"
    // Text without a number at its front gives 0 here, not an empty result; empty is kept for
    // numbers that do not fit.
    Number leading; // as "colorize"
};

class SettingsNumbers : public testing::TestWithParam<NumberRow> {};

TEST_P(SettingsNumbers, ConvertsLikeTheValueReads) {
    const NumberRow& row = GetParam();
    EXPECT_EQ(ParseWholeNumber(row.text), row.whole) << "\"" << row.text << "\"";
    EXPECT_EQ(ParseLeadingNumber(row.text), row.leading) << "\"" << row.text << "\"";
}

const Number None = std::nullopt;

// Ties go to the even neighbour: "2.5" gives 2 and "3.5" gives 4. The range is checked after
// rounding, so "32766.5" becomes 32766 and fits, "32767.5" becomes 32768 and is refused, and
// "-32768.4" still gives -32768. The conversions part on trailing text: "1e" is no whole number,
// but its leading number is 1.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsNumbers,
    testing::Values(
        NumberRow{"Zero", "0", 0, 0}, NumberRow{"One", "1", 1, 1},
        NumberRow{"Blanks", " \t 12 \t", 12, 12}, NumberRow{"PlusSign", "+7", 7, 7},
        NumberRow{"MinusSign", "-3", -3, -3}, NumberRow{"LeadingZeros", "00060", 60, 60},
        NumberRow{"TieGoesDownToEven", "2.5", 2, 2}, NumberRow{"TieGoesUpToEven", "3.5", 4, 4},
        NumberRow{"NegativeTie", "-2.5", -2, -2}, NumberRow{"HalfIsZero", "0.5", 0, 0},
        NumberRow{"MinusHalfIsZero", "-0.5", 0, 0}, NumberRow{"JustAboveTie", "2.5000001", 3, 3},
        NumberRow{"JustBelowTie", "2.4999", 2, 2}, NumberRow{"TrailingPoint", "4.", 4, 4},
        NumberRow{"OnlyFraction", ".75", 1, 1}, NumberRow{"Exponent", "1.5e1", 15, 15},
        NumberRow{"NegativeExponent", "250E-2", 2, 2}, NumberRow{"Greatest", "32767", 32767, 32767},
        NumberRow{"Least", "-32768", -32768, -32768},
        NumberRow{"AboveGreatest", "32768", None, None},
        NumberRow{"BelowLeast", "-32769", None, None},
        NumberRow{"RoundsAboveGreatest", "32767.5", None, None},
        NumberRow{"RoundsToGreatest", "32766.5", 32766, 32766},
        NumberRow{"RoundsToLeast", "-32768.4", -32768, -32768},
        NumberRow{"Huge", "123456789012345678901234567890", None, None},
        NumberRow{"HugeExponent", "1e999999999999", None, None},
        NumberRow{"TinyExponent", "1e-999999999999", 0, 0}, NumberRow{"Empty", "", None, 0},
        NumberRow{"OnlyBlanks", "   ", None, 0}, NumberRow{"Word", "abc", None, 0},
        NumberRow{"OnlySign", "-", None, 0}, NumberRow{"OnlyPoint", ".", None, 0},
        NumberRow{"NumberThenWord", "1abc", None, 1},
        NumberRow{"NumberThenComment", "12 ; note", None, 12},
        NumberRow{"ExponentWithoutDigits", "1e", None, 1},
        NumberRow{"BlankAfterSign", "- 5", None, 0}, NumberRow{"TwoPoints", "1.2.3", None, 1},
        NumberRow{"HexIsNotANumber", "0x10", None, 0}),
    test::RowName());

} // namespace
} // namespace tambrix::core
