/*
 * Checks how a name pattern is matched against spawn names, first one name at a time and then over
 * a table of slots. A pattern without `*` or `?` is looked for anywhere in the name; one with
 * either has to cover the name from end to end. The parameterized rows pin both ways of matching,
 * with ASCII letter case ignored and higher bytes compared exactly. The plain tests after them
 * check how a pattern reports which way it uses, and how a count limits the slots that are
 * searched.
 */
#include "core/NamePattern.h"

#include "RowName.h"

#include <gtest/gtest.h>
#include <string>

namespace tambrix::core {
namespace {

struct PatternRow {
    std::string name;
    std::string pattern;
    // An owning string, since the long rows build their 4000-character names at run time.
    std::string uniquename;
    // The false rows keep the two ways of matching apart: `w_1` is found inside `w_17`, but `w_*`
    // must not accept `xw_17`.
    bool matches;
};

class NamePatterns : public ::testing::TestWithParam<PatternRow> {};

// Each row builds its own pattern, so no row depends on another. For `*ab*ab` on `xabyabzab`, the
// second star must give up the nearer `ab` and take `yabz`, because the last `ab` has to end the
// name.
TEST_P(NamePatterns, MatchUniquenames) {
    EXPECT_EQ(NamePattern(GetParam().pattern).Matches(GetParam().uniquename), GetParam().matches);
}

// Windows-1252: 0xC9 is a capital E acute, 0xE9 its small letter; 0xDF a sharp s.
INSTANTIATE_TEST_SUITE_P(
    Rows, NamePatterns,
    ::testing::Values(
        // Without wildcards: any part of the name, in any ASCII letter case.
        PatternRow{"WholeName", "w_17", "w_17", true}, PatternRow{"Start", "w_1", "w_17", true},
        PatternRow{"Middle", "_1", "w_17", true}, PatternRow{"End", "17", "w_17", true},
        PatternRow{"NotAPart", "w_18", "w_17", false},
        PatternRow{"LongerThanName", "w_170", "w_17", false},
        PatternRow{"UpperPatternLowerName", "W_17", "w_17", true},
        PatternRow{"LowerPatternMixedName", "armour", "Red_ARMOUR_2", true},
        PatternRow{"EmptyPatternMatchesEveryName", "", "w_17", true},
        PatternRow{"EmptyPatternMatchesEmptyName", "", "", true},
        PatternRow{"EmptyNameHoldsNoPart", "w", "", false},
        PatternRow{"SpaceIsACharacter", "w 1", "w_1", false},
        PatternRow{"OverlappingStart", "aab", "aaab", true},
        // With wildcards: the whole name.
        PatternRow{"StarAtEnd", "w_*", "w_17", true},
        PatternRow{"StarAtEndWholeNameOnly", "w_*", "xw_17", false},
        PatternRow{"TrailingStarTakesNothing", "w_17*", "w_17", true},
        PatternRow{"StarAtStart", "*_17", "red_w_17", true},
        PatternRow{"StarAtStartWholeNameOnly", "*_17", "w_170", false},
        PatternRow{"StarInMiddle", "w*7", "w_1_2_7", true},
        PatternRow{"StarsAround", "*armour*", "RED_ARMOUR_2", true},
        PatternRow{"DoubleStar", "w**7", "w_17", true},
        PatternRow{"DoubleStarTakesNothing", "w**", "w", true},
        PatternRow{"StarAlone", "*", "anything", true},
        PatternRow{"StarMatchesEmptyName", "*", "", true},
        PatternRow{"StarsMatchEmptyName", "***", "", true},
        PatternRow{"QuestionMarkIsOneCharacter", "w_?7", "w_17", true},
        PatternRow{"QuestionMarkIsNotNone", "w_?17", "w_17", false},
        PatternRow{"QuestionMarkIsNotTwo", "w_?", "w_17", false},
        PatternRow{"QuestionMarksCount", "w_??", "w_17", true},
        PatternRow{"QuestionMarkNotEmptyName", "?", "", false},
        PatternRow{"QuestionMarkAndStar", "?_*", "w_17", true},
        PatternRow{"StarThenQuestionMark", "*?", "w", true},
        PatternRow{"StarNeedsLaterPart", "w*9", "w_17", false},
        PatternRow{"StarBacktracksToLastStar", "*ab*ab", "xabyabzab", true},
        PatternRow{"StarBacktrackFails", "*ab*abc", "xabyabzab", false},
        PatternRow{"WildcardUpperPattern", "W_*", "w_17", true},
        PatternRow{"WildcardLowerPattern", "*_alpha", "SPAWN_ALPHA", true},
        // Bytes beyond ASCII match only themselves: no letter case for them.
        PatternRow{"HighByteSelf", "caf\xE9", "caf\xE9_1", true},
        PatternRow{"HighByteNoCaseFolding", "CAF\xC9", "caf\xE9", false},
        PatternRow{"HighByteCapitalSelf", "caf\xC9", "CAF\xC9", true},
        PatternRow{"HighByteWithWildcard", "*\xDF*",
                   "stra\xDF"
                   "e",
                   true},
        PatternRow{"QuestionMarkTakesHighByte", "caf?", "caf\xE9", true},
        PatternRow{"HighByteIsNotItsLowerAscii", "e", "\xE9", false},
        // A name many stars could be fitted to in countless ways is decided just as soon.
        PatternRow{"ManyStarsLongName", "*a*a*a*a*a*a*a*a*a*a*b", std::string(4000, 'a'), false},
        PatternRow{"ManyStarsLongNameMatch", "*a*a*a*a*a*a*a*a*a*a*b", std::string(4000, 'a') + "b",
                   true}),
    tambrix::test::RowName());

TEST(NamePattern, TellsWhetherItMatchesWholeNames) {
    EXPECT_FALSE(NamePattern("w_17").HasWildcards());
    // The empty pattern counts as a part to look for, which is why it matches `w_17` in the rows
    // above; as a whole-name pattern it could match only the empty name.
    EXPECT_FALSE(NamePattern("").HasWildcards());
    EXPECT_TRUE(NamePattern("w_*").HasWildcards());
    EXPECT_TRUE(NamePattern("w_?").HasWildcards());
}

TEST(NamePattern, GivesMatchingPositionsBelowTheCount) {
    // The slots differ only in their names, so the name alone decides each result.
    const std::vector<SpawnSlot> table = {
        {1, 0, "w_1"}, {1, 0, "item"}, {1, 0, ""}, {1, 0, "W_2"}, {1, 0, "w_3"}};
    // `w_3` at position 4 matches too, but a count of 4 ends the search at position 3; the next
    // check raises the count to 5 and gains it. `W_2` is found despite its capital.
    EXPECT_EQ(MatchingPositions(NamePattern("w_"), table, 4), (std::vector<std::uint32_t>{0, 3}));
    EXPECT_EQ(MatchingPositions(NamePattern("w_"), table, 5),
              (std::vector<std::uint32_t>{0, 3, 4}));
    // A count of 9 exceeds the five slots, and the result still ends at position 4. The empty name
    // at position 2 is included, since a star can take nothing.
    EXPECT_EQ(MatchingPositions(NamePattern("*"), table, 9),
              (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(MatchingPositions(NamePattern("none"), table, 5).empty());
}

} // namespace
} // namespace tambrix::core
