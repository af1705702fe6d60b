/*
 * Checks how a "NAME=ENTITY@DELAY" text is split and how a list of such arguments changes the
 * weapon and item spawn tables. One table of rows compares the fields or the error that
 * ParseSetArgument gives. The other sends its texts through ParseSetArgument and then hands the
 * whole list to ApplySetArguments on a fresh SampleState, so its rows must parse and the failures
 * it expects come from the applying. Those expected entries are tied to SampleState and Lists: a
 * change to either means new numbers in the rows.
 */
#include "cli/SetArgument.h"

#include "CliTestSupport.h"

#include <gtest/gtest.h>

namespace tambrix::cli {
namespace {

// The expected fields count when `ok` is true and `errorWords` when it is false, so a refused row
// leaves the fields empty.
struct ParseRow {
    const char* name;
    std::string text;
    bool ok;
    std::string expectedName;
    std::string expectedEntity;
    // No value means the argument has no "@". An "@" with nothing after it is an error instead, as
    // in "rack=x@".
    std::optional<std::int32_t> expectedDelay;
    const char* errorWords = "";
    bool expectedHasEntity = true; ///< false: the argument leaves the entity as it is
    bool matching = false;         ///< a "--set-matching" argument
};

// GoogleTest finds this by the row's type and prints the name when a test fails; without it the
// row would be shown as raw bytes.
void PrintTo(const ParseRow& row, std::ostream* out) {
    *out << row.name;
}

// The name ends at the first "=" and the delay starts after the last "@": "rack=weapon@gold@7"
// gives "rack", "weapon@gold" and 7. "rack=" has an entity, the empty one, while "rack=@5" has
// none and leaves the entity alone. A delay too large for 32 bits still parses, as 1,000,000, so
// that the range check can refuse it later. An empty name is accepted for --set, an empty pattern
// is not. Names and entities leave as Windows-1252: C3 A9 becomes E9.
const ParseRow ParseRows[] = {
    {"NameAndEntity", "rack=weapon_alpha", true, "rack", "weapon_alpha", std::nullopt},
    {"WithDelay", "rack=weapon_alpha@12", true, "rack", "weapon_alpha", 12},
    {"NegativeDelay", "rack=weapon_alpha@-3", true, "rack", "weapon_alpha", -3},
    {"PlusSignedDelay", "rack=x@+4", true, "rack", "x", 4},
    {"DelayAfterTheLastAt", "rack=weapon@gold@7", true, "rack", "weapon@gold", 7},
    {"NameUpToTheFirstEquals", "a=b=c", true, "a", "b=c", std::nullopt},
    {"EmptyName", "=weapon_alpha", true, "", "weapon_alpha", std::nullopt},
    {"EmptyEntity", "rack=", true, "rack", "", std::nullopt},
    {"DelayOnly", "rack=@5", true, "rack", "", 5, "", false},
    {"DelayWithPointZero", "rack=x@5.0", true, "rack", "x", 5},
    {"HugeDelayKeptOutOfRange", "rack=x@99999999999999999999", true, "rack", "x", 1'000'000},
    {"Utf8NameBecomesCp1252", "caf\xC3\xA9=\xE2\x82\xAC", true, "caf\xE9", "\x80", std::nullopt},
    {"NoEquals", "rack", false, "", "", std::nullopt, "NAME=ENTITY"},
    {"DelayNotWhole", "rack=x@2.5", false, "", "", std::nullopt, "\"2.5\" is not a whole number"},
    {"DelayEmpty", "rack=x@", false, "", "", std::nullopt, "\"\" is not a whole number"},
    {"DelayOnlySign", "rack=x@-", false, "", "", std::nullopt, "not a whole number"},
    {"DelayWithBlank", "rack=x@ 5", false, "", "", std::nullopt, "not a whole number"},
    {"NameNotUtf8", "caf\xE9=x", false, "", "", std::nullopt, "name cannot be used"},
    {"EntityWithoutCp1252Byte", "rack=\xE2\x98\x83", false, "", "", std::nullopt,
     "entity cannot be used"},
    {"PatternKeptAsGiven", "W_*=weapon_alpha@3", true, "W_*", "weapon_alpha", 3, "", true, true},
    {"PatternDelayOnly", "w?=@5", true, "w?", "", 5, "", false, true},
    {"PatternUtf8BecomesCp1252", "caf\xC3\xA9*=x", true, "caf\xE9*", "x", std::nullopt, "", true,
     true},
    {"PatternEmpty", "=weapon_alpha", false, "", "", std::nullopt,
     "--set-matching \"=weapon_alpha\": the pattern is empty", true, true},
    {"PatternWithoutEquals", "w_*", false, "", "", std::nullopt,
     "--set-matching \"w_*\": expected PATTERN=ENTITY", true, true},
    {"PatternNotCp1252", "\xE2\x98\x83*=x", false, "", "", std::nullopt, "pattern cannot be used",
     true, true},
};

class ParseSetArgumentTest : public ::testing::TestWithParam<ParseRow> {};

TEST_P(ParseSetArgumentTest, SplitsOrRefuses) {
    const auto& row = GetParam();
    const auto parsed = ParseSetArgument(row.text, row.matching);
    // Stops here on a mismatch, since the lines below read the value or the error according to
    // `row.ok`, and the result holds just one of them.
    ASSERT_EQ(parsed.ok(), row.ok) << (parsed.ok() ? "" : parsed.error().message);
    if (row.ok) {
        EXPECT_EQ(parsed.value().Matching, row.matching);
        EXPECT_EQ(parsed.value().Name, row.expectedName);
        EXPECT_EQ(parsed.value().Entity, row.expectedEntity);
        EXPECT_EQ(parsed.value().Delay, row.expectedDelay);
        EXPECT_EQ(parsed.value().HasEntity, row.expectedHasEntity);
    } else {
        EXPECT_NE(parsed.error().message.find(row.errorWords), std::string::npos)
            << parsed.error().message;
        EXPECT_NE(parsed.error().message.find(row.text), std::string::npos)
            << "the message names the argument";
        // Searching backwards from position 0 can match at the very start and nowhere else. The
        // blank after "--set" matters: without it "--set-matching" would pass as well.
        EXPECT_EQ(parsed.error().message.rfind(row.matching ? "--set-matching " : "--set ", 0), 0u)
            << "the message names the option: " << parsed.error().message;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ParseSetArgumentTest, ::testing::ValuesIn(ParseRows),
                         test::RowName());

/// Weapons: rack, twin, shared, twin; items: crate, shared. Each table keeps a blank entry
/// beyond its count, as a reset leaves it, named "ghost" so that matching it would show.
core::MapState SampleState() {
    core::MapState state;
    // Entries are delay, pick list index and name. No row sets a delay of 1, so a 1 among the
    // expected entries is a delay left untouched.
    state.WeaponSpawns = {
        {1, 0, "rack"}, {1, 0, "twin"}, {1, 0, "shared"}, {1, 0, "twin"}, {0, 0, "ghost"}};
    state.WeaponSpawnCount = 4;
    state.ItemSpawns = {{1, 0, "crate"}, {1, 0, "shared"}, {0, 0, "ghost"}};
    state.ItemSpawnCount = 2;
    return state;
}

// A spawn entry stores the position in its own kind's list, so "both" is 3 for a weapon and 2 for
// an item. "Weapon_Alpha" at 4 differs from entry 1 in letter case alone, to test which one is
// chosen.
const core::PickLists Lists{{"None", "weapon_alpha", "weapon_beta", "both", "Weapon_Alpha"},
                            {"None", "item_alpha", "both"}};

/// One argument of an ApplyRow: a "--set", or with Matching() a "--set-matching".
struct Given {
    // Not explicit, so that a bare string in a row becomes a "--set". It takes const char* because
    // a literal would otherwise need two conversions, to std::string and then to Given, and the
    // language makes just one implicitly.
    Given(const char* given) : text(given) {}
    Given(const char* given, bool isMatching) : text(given), matching(isMatching) {}
    std::string text;
    bool matching = false;
};

Given Matching(const char* text) {
    return Given(text, true);
}

struct ApplyRow {
    const char* name;
    std::vector<Given> sets;              ///< in the order given
    std::vector<core::SpawnSlot> weapons; ///< expected entries below the count
    std::vector<core::SpawnSlot> items;
    const char* errorWords = ""; ///< non-empty: the call fails and changes nothing
};

void PrintTo(const ApplyRow& row, std::ostream* out) {
    *out << row.name;
}

const ApplyRow ApplyRows[] = {
    {"ChoiceAndDelay",
     {"rack=weapon_beta@30"},
     {{30, 2, "rack"}, {1, 0, "twin"}, {1, 0, "shared"}, {1, 0, "twin"}},
     {{1, 0, "crate"}, {1, 0, "shared"}}},
    {"EveryEntryOfTheName",
     {"twin=weapon_alpha@2"},
     {{1, 0, "rack"}, {2, 1, "twin"}, {1, 0, "shared"}, {2, 1, "twin"}},
     {{1, 0, "crate"}, {1, 0, "shared"}}},
    {"BothKindsOfTheName",
     {"shared=both@5"},
     {{1, 0, "rack"}, {1, 0, "twin"}, {5, 3, "shared"}, {1, 0, "twin"}},
     {{1, 0, "crate"}, {5, 2, "shared"}}},
    {"FirstEntryMeansNoChoice",
     {"rack=weapon_beta@9", "rack=None"},
     {{9, 0, "rack"}, {1, 0, "twin"}, {1, 0, "shared"}, {1, 0, "twin"}},
     {{1, 0, "crate"}, {1, 0, "shared"}}},
    {"DelayAtBothEnds",
     {"rack=weapon_alpha@-2", "crate=item_alpha@40"},
     {{-2, 1, "rack"}, {1, 0, "twin"}, {1, 0, "shared"}, {1, 0, "twin"}},
     {{40, 1, "crate"}, {1, 0, "shared"}}},
    {"EntityInAnyLetterCase",
     {"rack=WEAPON_BETA", "crate=Item_Alpha"},
     {{1, 2, "rack"}, {1, 0, "twin"}, {1, 0, "shared"}, {1, 0, "twin"}},
     {{1, 1, "crate"}, {1, 0, "shared"}}},
    {"ByteForByteBeforeAnyLetterCase",
     {"rack=Weapon_Alpha", "twin=WEAPON_ALPHA"},
     {{1, 4, "rack"}, {1, 1, "twin"}, {1, 0, "shared"}, {1, 1, "twin"}},
     {{1, 0, "crate"}, {1, 0, "shared"}}},
    {"EntityOnlyKeepsTheDelay",
     {"rack=weapon_beta@9", "rack=weapon_alpha"},
     {{9, 1, "rack"}, {1, 0, "twin"}, {1, 0, "shared"}, {1, 0, "twin"}},
     {{1, 0, "crate"}, {1, 0, "shared"}}},
    {"DelayOnlyKeepsTheEntity",
     {"rack=weapon_beta@9", "rack=@30", "crate=@-2"},
     {{30, 2, "rack"}, {1, 0, "twin"}, {1, 0, "shared"}, {1, 0, "twin"}},
     {{-2, 0, "crate"}, {1, 0, "shared"}}},
    {"EmptyEntityMeansNone",
     {"rack=weapon_beta@9", "rack="},
     {{9, 0, "rack"}, {1, 0, "twin"}, {1, 0, "shared"}, {1, 0, "twin"}},
     {{1, 0, "crate"}, {1, 0, "shared"}}},
    {"UnknownName", {"rack=weapon_beta", "ghost=None"}, {}, {}, "no weapon or item spawn point"},
    {"DelayOnlyOfAnUnknownName", {"ghost=@5"}, {}, {}, "no weapon or item spawn point"},
    {"EntityOfTheOtherKind", {"crate=weapon_alpha"}, {}, {}, "item pick list"},
    {"NameInBothKindsNeedsBothLists", {"shared=weapon_alpha"}, {}, {}, "item pick list"},
    {"DelayBelowRange", {"rack=None@-3"}, {}, {}, "outside the range -2 to 40"},
    {"DelayAboveRange", {"rack=None@41"}, {}, {}, "outside the range -2 to 40"},
    // Patterns.
    {"PatternOfWholeNames",
     {Matching("tw*=weapon_alpha@2")},
     {{1, 0, "rack"}, {2, 1, "twin"}, {1, 0, "shared"}, {2, 1, "twin"}},
     {{1, 0, "crate"}, {1, 0, "shared"}}},
    {"PatternPartOfNamesInAnyLetterCase",
     {Matching("RA=@7")},
     {{7, 0, "rack"}, {1, 0, "twin"}, {1, 0, "shared"}, {1, 0, "twin"}},
     {{7, 0, "crate"}, {1, 0, "shared"}}},
    {"PatternOfBothKinds",
     {Matching("*a*=both@3")},
     {{3, 3, "rack"}, {1, 0, "twin"}, {3, 3, "shared"}, {1, 0, "twin"}},
     {{3, 2, "crate"}, {3, 2, "shared"}}},
    {"StarStopsAtTheCount",
     {Matching("*=@-2")},
     {{-2, 0, "rack"}, {-2, 0, "twin"}, {-2, 0, "shared"}, {-2, 0, "twin"}},
     {{-2, 0, "crate"}, {-2, 0, "shared"}}},
    {"QuestionMarkIsOneCharacter",
     {Matching("?????"
               "=@9")},
     {{1, 0, "rack"}, {1, 0, "twin"}, {1, 0, "shared"}, {1, 0, "twin"}},
     {{9, 0, "crate"}, {1, 0, "shared"}}},
    {"NameAfterPatternWins",
     {Matching("*=both@9"), "rack=None"},
     {{9, 0, "rack"}, {9, 3, "twin"}, {9, 3, "shared"}, {9, 3, "twin"}},
     {{9, 2, "crate"}, {9, 2, "shared"}}},
    {"PatternAfterNameWins",
     {"twin=weapon_beta@9", Matching("t*=weapon_alpha")},
     {{1, 0, "rack"}, {9, 1, "twin"}, {1, 0, "shared"}, {9, 1, "twin"}},
     {{1, 0, "crate"}, {1, 0, "shared"}}},
    {"PatternMatchingNothing",
     {"rack=weapon_beta", Matching("g*=None")},
     {},
     {},
     "--set-matching \"g*=None\": the map has no weapon or item spawn point matching \"g*\""},
    {"SetStaysExact", {"tw=weapon_beta"}, {}, {}, "no weapon or item spawn point named \"tw\""},
    {"SetTakesStarAsACharacter",
     {"tw*=weapon_beta"},
     {},
     {},
     "no weapon or item spawn point named \"tw*\""},
    {"PatternEntityMissingFromTheOtherList",
     {Matching("*r*=weapon_alpha")},
     {},
     {},
     "--set-matching \"*r*=weapon_alpha\": \"weapon_alpha\" is not an entry of the item pick list"},
};

class ApplySetArgumentsTest : public ::testing::TestWithParam<ApplyRow> {};

TEST_P(ApplySetArgumentsTest, SetsNamedSpawnPointsOrChangesNothing) {
    const auto& row = GetParam();
    std::vector<SetArgument> arguments;
    for (const auto& given : row.sets) {
        auto parsed = ParseSetArgument(given.text, given.matching);
        ASSERT_TRUE(parsed.ok()) << given.text;
        arguments.push_back(parsed.value());
    }
    auto state = SampleState();
    const auto applied = ApplySetArguments(state, arguments, Lists, -2, 40);
    const auto before = SampleState();
    // Looks at the first character, since comparing the pointer with "" would compare addresses.
    // The tables are then checked whole: in UnknownName the valid "rack=weapon_beta" must leave no
    // trace once "ghost=None" fails.
    if (*row.errorWords != '\0') {
        ASSERT_FALSE(applied.ok());
        EXPECT_NE(applied.error().message.find(row.errorWords), std::string::npos)
            << applied.error().message;
        EXPECT_EQ(state.WeaponSpawns, before.WeaponSpawns);
        EXPECT_EQ(state.ItemSpawns, before.ItemSpawns);
        return;
    }
    ASSERT_TRUE(applied.ok()) << applied.error().message;
    auto weapons = row.weapons;
    // The rows list the entries below the count; adding the blank "ghost" entry as it was makes
    // the comparison also prove that it was not touched.
    weapons.push_back(before.WeaponSpawns.back());
    auto items = row.items;
    items.push_back(before.ItemSpawns.back());
    EXPECT_EQ(state.WeaponSpawns, weapons);
    EXPECT_EQ(state.ItemSpawns, items);
}

INSTANTIATE_TEST_SUITE_P(Rows, ApplySetArgumentsTest, ::testing::ValuesIn(ApplyRows),
                         test::RowName());

// With a minimum of 10 and a maximum of 5, a plain "at least 10 and at most 5" would refuse every
// delay. The limits must work in either order, so 7 is accepted.
TEST(ApplySetArguments, AcceptsDelaysBetweenAReversedRange) {
    auto state = SampleState();
    auto parsed = ParseSetArgument("rack=None@7");
    ASSERT_TRUE(parsed.ok());
    ASSERT_TRUE(ApplySetArguments(state, {parsed.value()}, Lists, 10, 5).ok());
    EXPECT_EQ(state.WeaponSpawns[0].Delay, 7);
}

} // namespace
} // namespace tambrix::cli
