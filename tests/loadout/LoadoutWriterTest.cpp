/*
 * Checks the text built from a map state and its pick lists, and the length computed for that
 * text. States come from StateWith or the worked example, pass through BuildLoadoutText, and the
 * result is compared whole, by size, or line by line after LinesOf has cut it. The text is a frame
 * of 47 bytes with a section for each kind that has spawn points, weapons before items, and eight
 * lines per spawn point. Many expected numbers rest on this layout, so a change to it shows up in
 * several tests at once.
 */
#include "loadout/LoadoutWriter.h"

#include "RowName.h"
#include "WorkedExample.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tambrix::loadout {
namespace {

using core::SpawnSlot;
using test::ExamplePickLists;
using test::StateWith;

/// The text cut at its CR LF line breaks.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find("\r\n", start);
        // On the last piece end is npos, and substr cuts the oversized count down to what remains.
        // A text that ends in a line break therefore yields an empty last line.
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return lines;
        }
        start = end + 2;
    }
}

TEST(LoadoutWriter, WritesTheExampleExactly) {
    const std::string text = BuildLoadoutText(test::ExampleState(), ExamplePickLists());
    EXPECT_EQ(text, test::ExampleText);
    EXPECT_EQ(text.size(), 542u);
    EXPECT_EQ(LinesOf(text).size(), 32u);
}

TEST(LoadoutWriter, WritesOnlyTheFrameWithoutSpawnPoints) {
    const std::string text = BuildLoadoutText(StateWith({}, {}), ExamplePickLists());
    EXPECT_EQ(text, "//Created using Tambrix Beta\r\nMapLoadouts\r\n{\r\n}");
    EXPECT_EQ(text.size(), 47u);
}

// The count decides what is written, not the size of the table. With no weapons counted, their
// whole section goes, so the size is the frame (47), the item section's own lines (72), the fixed
// part of one spawn block (161) and the 8 bytes that vary with the item.
TEST(LoadoutWriter, IgnoresEntriesAtOrBeyondTheCount) {
    core::MapState state = test::ExampleState();
    state.WeaponSpawnCount = 0; // the table still holds spawn_a
    const std::string text = BuildLoadoutText(state, ExamplePickLists());
    EXPECT_EQ(text.find("WeaponLoadouts"), std::string::npos);
    EXPECT_EQ(text.find("spawn_a"), std::string::npos);
    EXPECT_EQ(text.size(), 47u + 72u + 161u + 7u + 1u);
}

struct LineRow {
    const char* name;
    std::vector<SpawnSlot> weapons;
    std::vector<SpawnSlot> items;
    // In the first section, the first spawn block has its name at index 7, its delay at 9 and its
    // entity at 12. The next block's name is at 15.
    std::size_t line; // 0-based
    std::string expected;
};

class LoadoutLines : public testing::TestWithParam<LineRow> {};

TEST_P(LoadoutLines, WritesLine) {
    const LineRow& row = GetParam();
    const std::string text =
        BuildLoadoutText(StateWith(row.weapons, row.items), ExamplePickLists());
    const auto lines = LinesOf(text);
    ASSERT_LT(row.line, lines.size()) << text;
    EXPECT_EQ(lines[row.line], row.expected) << text;
    EXPECT_EQ(lines.back(), "}");
}

const SpawnSlot Plain{1, 0, "spawn"};

// Choice 0 is the list's "no choice" entry and is written as an empty entity, as is a choice that
// is negative or past the end of the list. The weapon list has three entries, so 3 is the first
// choice beyond it. Names are written without quoting or escaping, so quotes, braces and outer
// blanks appear as they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadoutLines,
    testing::Values(
        LineRow{"ItemsOnlyFollowTheFrame", {}, {Plain}, 3, "    ItemLoadouts"},
        LineRow{"NegativeDelay", {{-3, 0, "spawn"}}, {}, 9, "                delay  \"-3.0\""},
        LineRow{"ZeroDelay", {{0, 0, "spawn"}}, {}, 9, "                delay  \"0.0\""},
        LineRow{"LeastDelay", {{-32768, 0, "spawn"}}, {}, 9, "                delay  \"-32768.0\""},
        LineRow{"ChoiceZeroIsEmpty", {{1, 0, "spawn"}}, {}, 12, "                    \"\""},
        LineRow{"FirstEntryIsNoChoice", {}, {{1, 0, "spawn"}}, 12, "                    \"\""},
        LineRow{"ItemChoiceFromItemList",
                {},
                {{1, 1, "spawn"}},
                12,
                "                    \"item_alpha\""},
        LineRow{"ChoiceBeyondListIsEmpty", {{1, 3, "spawn"}}, {}, 12, "                    \"\""},
        LineRow{"NegativeChoiceIsEmpty", {{1, -1, "spawn"}}, {}, 12, "                    \"\""},
        LineRow{"EmptyName", {{1, 0, ""}}, {}, 7, "            "},
        LineRow{"NameWrittenAsItIs", {{1, 0, " a \"b\" {c} "}}, {}, 7, "             a \"b\" {c} "},
        LineRow{"CodePageByteKept", {{1, 0, "caf\xE9"}}, {}, 7, "            caf\xE9"},
        LineRow{"SecondSpawnBlock", {Plain, {7, 2, "second"}}, {}, 15, "            second"},
        LineRow{"WeaponsBeforeItems", {Plain}, {Plain}, 17, "    ItemLoadouts"}),
    tambrix::test::RowName());

TEST(LoadoutWriter, WritesQuoteInChoiceUnchanged) {
    core::PickLists lists = ExamplePickLists();
    // The new entry lands at index 3, which the spawn point below picks.
    lists.WeaponChoices.push_back("weapon \"x");
    const std::string text = BuildLoadoutText(StateWith({{1, 3, "spawn"}}, {}), lists);
    EXPECT_EQ(LinesOf(text)[12], "                    \"weapon \"x\"");
}

TEST(LoadoutWriter, TwoCallsGiveTheSameTextWhateverCameBetween) {
    // The output window builds the text again for its length: nothing may carry over from an
    // earlier call, also not from one on another map.
    const core::MapState state = test::ExampleState();
    const core::PickLists lists = ExamplePickLists();
    const std::string first = BuildLoadoutText(state, lists);
    EXPECT_EQ(first, test::ExampleText);
    const std::string other =
        BuildLoadoutText(StateWith({{9, 1, "other"}}, {{-2, 1, "crate"}}), lists);
    EXPECT_NE(other, first);
    EXPECT_EQ(BuildLoadoutText(state, lists), first);
}

// The same number can mean different things: 2 is an entity in the weapon list but lies past the
// end of the item list, so it gives an empty text there.
TEST(LoadoutWriter, ChoiceTextPicksTheListOfItsKind) {
    const core::PickLists lists = ExamplePickLists();
    EXPECT_EQ(ChoiceText(2, WeaponKind, lists), "weapon_beta");
    EXPECT_EQ(ChoiceText(1, ItemKind, lists), "item_alpha");
    EXPECT_EQ(ChoiceText(0, WeaponKind, lists), "");
    EXPECT_EQ(ChoiceText(2, ItemKind, lists), "");
    EXPECT_EQ(ChoiceText(-5, ItemKind, lists), "");
}

TEST(LoadoutWriter, WritesLongNamesAndLargeTablesInFull) {
    const std::string longName(40000, 'n');
    std::vector<SpawnSlot> weapons(40000, SpawnSlot{2, 1, "w"});
    weapons.back().UniqueName = longName;
    const std::string text =
        BuildLoadoutText(StateWith(std::move(weapons), {{1, 0, "i"}}), ExamplePickLists());
    // A spawn block takes 161 bytes plus its name, the digits of its delay and its entity. Here
    // that is 1 + 1 + 12 for each of the first 39,999 weapons and 40,000 + 1 + 12 for the last
    // one. The section lines add 74 bytes for weapons and 72 for items, whose heading is two
    // letters shorter.
    const std::size_t expected =
        47 + 74 + 39999 * (161 + 1 + 1 + 12) + (161 + 40000 + 1 + 12) + 72 + (161 + 1 + 1);
    EXPECT_EQ(text.size(), expected);
    const auto lines = LinesOf(text);
    EXPECT_EQ(lines[7 + 39999 * 8], "            " + longName);
    // Counted from the end: the eight lines of the item's block and three closing braces.
    EXPECT_EQ(lines[lines.size() - 11], "            i");
}

TEST(LoadoutWriter, GivesTheLengthOfTheTextWithoutWritingIt) {
    const core::MapState state = test::ExampleState();
    const core::Result<std::size_t> length = LoadoutTextLength(state, ExamplePickLists());
    ASSERT_TRUE(length);
    EXPECT_EQ(length.value(), BuildLoadoutText(state, ExamplePickLists()).size());
}

TEST(LoadoutWriter, RefusesATextPast2GiBBeforeWritingIt) {
    // 2,200 spawn points that all pick an entity of a megabyte: 2.2 GB of text from a few
    // kilobytes of names, which must be refused, not allocated.
    core::PickLists lists = ExamplePickLists();
    lists.WeaponChoices.push_back(std::string(1 << 20, 'w'));
    // The slot's choice is a 16-bit index, here that of the entry just added.
    const auto huge = static_cast<std::int16_t>(lists.WeaponChoices.size() - 1);
    const core::MapState state = StateWith(std::vector<SpawnSlot>(2200, {1, huge, "rack"}), {});
    const core::Result<std::size_t> length = LoadoutTextLength(state, lists);
    ASSERT_FALSE(length);
    EXPECT_NE(length.error().message.find("2.1 GiB long, more than the 2.0 GiB"), std::string::npos)
        << length.error().message;
    EXPECT_NE(length.error().message.find("damaged"), std::string::npos);
    // BuildLoadoutText has no error to return, so a refused text comes back empty; the reason is
    // available only from LoadoutTextLength.
    EXPECT_EQ(BuildLoadoutText(state, lists), "");

    // 2,000 entities of 1 MiB make about 1.95 GiB, just under the limit. Only the length is asked
    // for, so the test does not allocate that text.
    const core::MapState fits = StateWith(std::vector<SpawnSlot>(2000, {1, huge, "rack"}), {});
    ASSERT_TRUE(LoadoutTextLength(fits, lists));
    EXPECT_GT(LoadoutTextLength(fits, lists).value(), std::size_t{2000} << 20);
}

} // namespace
} // namespace tambrix::loadout
