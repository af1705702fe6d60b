/*
 * Checks how a loadout text is coloured, from the list of runs down to the calls made on a text
 * box. Runs are laid over a green ground in list order, and where two overlap the later one wins.
 * The tests therefore look at the raw list, at the colour each character ends with, and at the
 * calls a recording box receives. Several texts come from the loadout writer, so a change in its
 * layout moves the positions expected here; hand-made texts cover short headers and quotes without
 * a partner.
 */
#include "loadout/ColourRuns.h"

#include "RowName.h"
#include "WorkedExample.h"

#include "loadout/LoadoutWriter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tambrix::loadout {
namespace {

using core::SpawnSlot;
using test::ExamplePickLists;
using test::StateWith;
using Runs = std::vector<ColourRun>;

/// The runs of the worked example's 542-character text, in the order they are applied.
const Runs ExampleRuns = {
    {0, 28, Grey},     {30, 11, Blue},   {50, 14, Blue},    {304, 12, Blue},    {154, 5, Blue},
    {406, 5, Blue},    {184, 8, Blue},   {436, 8, Blue},    {43, 1, Black},     {70, 1, Black},
    {99, 1, Black},    {135, 1, Black},  {210, 1, Black},   {322, 1, Black},    {351, 1, Black},
    {387, 1, Black},   {462, 1, Black},  {264, 1, Black},   {279, 1, Black},    {290, 1, Black},
    {297, 1, Black},   {505, 1, Black},  {520, 1, Black},   {531, 1, Black},    {538, 1, Black},
    {541, 1, Black},   {81, 8, DarkRed}, {161, 5, DarkRed}, {233, 13, DarkRed}, {333, 8, DarkRed},
    {413, 5, DarkRed}, {485, 2, DarkRed}};

// The list is ordered by what is coloured, not by position: the header, the three "...Loadouts"
// words, "delay", "entities", opening braces, closing braces, and quoted values last. That makes 1
// + 3 + 2 + 2 + 9 + 9 + 6 = 32 runs, and a changed order fails too.
TEST(ColourRuns, ColoursTheExampleInThirtyTwoSteps) {
    const std::string text = BuildLoadoutText(test::ExampleState(), ExamplePickLists());
    // The expected positions count from the start of this very text, so with another length the
    // comparison below would say nothing useful.
    ASSERT_EQ(text.size(), 542u);
    EXPECT_EQ(LoadoutColourRuns(text), ExampleRuns);
}

/// The final colour of each character of `part`, found at `offset` in the text.
std::vector<std::uint32_t> ColoursOf(const std::string& text, const std::string& part,
                                     std::size_t from = 0) {
    // The first match at or after `from` is taken, so `part` must hold enough of its surroundings
    // not to match earlier.
    const auto at = text.find(part, from);
    // ASSERT_NE returns without a value and cannot be used in a function that returns a vector.
    // The failure is recorded here, and the early return keeps npos out of the iterator
    // arithmetic.
    EXPECT_NE(at, std::string::npos) << part;
    if (at == std::string::npos) {
        return {};
    }
    const auto colours = CharacterColours(text);
    return {colours.begin() + static_cast<std::ptrdiff_t>(at),
            colours.begin() + static_cast<std::ptrdiff_t>(at + part.size())};
}

std::vector<std::uint32_t> Repeat(std::uint32_t colour, std::size_t count) {
    // The parentheses matter: in braces the two numbers would be taken as a list of elements.
    return std::vector<std::uint32_t>(count, colour);
}

std::vector<std::uint32_t> Join(std::vector<std::vector<std::uint32_t>> pieces) {
    std::vector<std::uint32_t> joined;
    for (const auto& piece : pieces) {
        joined.insert(joined.end(), piece.begin(), piece.end());
    }
    return joined;
}

struct NameRow {
    const char* name;
    std::string uniqueName;
    // One colour for each character of `uniqueName`, without the blanks and the line break around
    // it.
    std::vector<std::uint32_t> colours;
};

class ColourRunsNames : public testing::TestWithParam<NameRow> {};

// Searching with the twelve blanks and the line break finds the line of the name itself, and shows
// that the colour of a keyword does not spill over to either side.
TEST_P(ColourRunsNames, ColoursKeywordsAndBracesInsideNames) {
    const NameRow& row = GetParam();
    const std::string text =
        BuildLoadoutText(StateWith({{1, 0, row.uniqueName}}, {}), ExamplePickLists());
    EXPECT_EQ(ColoursOf(text, "            " + row.uniqueName + "\r\n"),
              Join({Repeat(Green, 12), row.colours, Repeat(Green, 2)}));
}

INSTANTIATE_TEST_SUITE_P(
    Names, ColourRunsNames,
    testing::Values(
        NameRow{"PlainNameStaysGreen", "spawn_a", Repeat(Green, 7)},
        NameRow{"CapitalKeyword", "DELAY_Spawn", Join({Repeat(Blue, 5), Repeat(Green, 6)})},
        NameRow{"MixedCaseKeyword", "x_EnTiTiEs", Join({Repeat(Green, 2), Repeat(Blue, 8)})},
        // Only the first "itemloadouts" is coloured: here that is the name's.
        NameRow{"SectionWordInName", "ItemLoadouts2", Join({Repeat(Blue, 12), Repeat(Green, 1)})},
        NameRow{"Brace", "a{b", Join({Repeat(Green, 1), Repeat(Black, 1), Repeat(Green, 1)})}),
    tambrix::test::RowName());

// The new entry has index 3 in the pick list, which is the choice of the spawn point. "Delay" gets
// a blue run and the braces black ones, but the run of the quoted value comes later and covers all
// 12 characters and both quotes.
TEST(ColourRuns, PickListEntryHoldingDelayEndsDarkRed) {
    core::PickLists lists = ExamplePickLists();
    lists.WeaponChoices.push_back("Delay_gun{x}");
    const std::string text = BuildLoadoutText(StateWith({{1, 3, "spawn"}}, {}), lists);
    EXPECT_EQ(ColoursOf(text, "\"Delay_gun{x}\""), Repeat(DarkRed, 14));
}

TEST(ColourRuns, EmptyQuotedValueIsOneRunOfTwo) {
    const std::string text = BuildLoadoutText(StateWith({}, {{1, 0, "spawn"}}), ExamplePickLists());
    const auto runs = LoadoutColourRuns(text);
    // Choice 0 is written as a pair of quotes with nothing between them. Both quotes belong to the
    // run, hence the length 2.
    const auto at = static_cast<std::int32_t>(text.find("\"\"\r\n"));
    EXPECT_NE(std::find(runs.begin(), runs.end(), ColourRun{at, 2, DarkRed}), runs.end());
}

struct SectionRow {
    const char* name;
    std::vector<SpawnSlot> weapons;
    std::vector<SpawnSlot> items;
    // Whether "WeaponLoadouts" gets a run. The writer leaves out the section of a kind that has no
    // spawn points.
    bool weaponWordRun;
    bool itemWordRun;
};

class ColourRunsSections : public testing::TestWithParam<SectionRow> {};

TEST_P(ColourRunsSections, ColoursOnlyTheSectionWordsPresent) {
    const SectionRow& row = GetParam();
    const auto runs =
        LoadoutColourRuns(BuildLoadoutText(StateWith(row.weapons, row.items), ExamplePickLists()));
    // The length is enough to tell the words apart: "WeaponLoadouts" has 14 letters and
    // "ItemLoadouts" 12, while the other blue words have 11, 5 and 8.
    const auto hasBlueOf = [&runs](std::int32_t length) {
        return std::any_of(runs.begin(), runs.end(), [length](const ColourRun& run) {
            return run.Colour == Blue && run.Length == length;
        });
    };
    EXPECT_EQ(hasBlueOf(14), row.weaponWordRun);
    EXPECT_EQ(hasBlueOf(12), row.itemWordRun);
}

INSTANTIATE_TEST_SUITE_P(Sections, ColourRunsSections,
                         testing::Values(SectionRow{"NoWeapons", {}, {{1, 0, "i"}}, false, true},
                                         SectionRow{"NoItems", {{1, 0, "w"}}, {}, true, false},
                                         SectionRow{
                                             "Both", {{1, 0, "w"}}, {{1, 0, "i"}}, true, true}),
                         tambrix::test::RowName());

struct OddRow {
    const char* name;
    std::string text;
    Runs runs;
};

class ColourRunsOddTexts : public testing::TestWithParam<OddRow> {};

// The grey run covers the first 28 characters or as many as there are, and an empty text has no
// run. The 28 slashes in the rows fill that header, so what follows starts at 28. In "a"b"c the
// quotes at 28 and 30 pair up, and the one at 32 has no partner.
TEST_P(ColourRunsOddTexts, ColoursWhatIsThere) {
    EXPECT_EQ(LoadoutColourRuns(GetParam().text), GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ColourRunsOddTexts,
    testing::Values(OddRow{"Empty", "", {}}, OddRow{"ShorterThanHeader", "abc", {{0, 3, Grey}}},
                    OddRow{"NoKeywordsNoBraces", std::string(30, 'x'), {{0, 28, Grey}}},
                    OddRow{"UnpairedLastQuoteStaysUncoloured",
                           std::string(28, '/') + "\"a\"b\"c",
                           {{0, 28, Grey}, {28, 3, DarkRed}}},
                    OddRow{"LoneQuote", std::string(28, '/') + "\"", {{0, 28, Grey}}},
                    OddRow{"OverlappingWordsEachFound",
                           std::string(28, '/') + "delaydelay",
                           {{0, 28, Grey}, {28, 5, Blue}, {33, 5, Blue}}}),
    tambrix::test::RowName());

/// A one-weapon loadout text of exactly `length` characters, made long by the spawn's name.
std::string TextOfLength(std::size_t length) {
    // The name occurs once in the text, so each letter added to it makes the text one character
    // longer. `length` must not be below the size of the shortest text, or the unsigned difference
    // wraps around.
    const std::string shortest = BuildLoadoutText(StateWith({{1, 1, ""}}, {}), ExamplePickLists());
    const std::string name(length - shortest.size(), 'n');
    return BuildLoadoutText(StateWith({{1, 1, name}}, {}), ExamplePickLists());
}

class ColourRunsLongTexts : public testing::TestWithParam<std::size_t> {};

TEST_P(ColourRunsLongTexts, ColoursToTheLastCharacter) {
    const std::string text = TextOfLength(GetParam());
    ASSERT_EQ(text.size(), GetParam());
    const auto colours = CharacterColours(text);
    const std::size_t end = text.size();
    EXPECT_EQ(colours[end - 1], Black); // the final "}"
    // The text ends in "}", "\r", "\n", "}", which puts the section's brace four characters from
    // the end.
    EXPECT_EQ(colours[end - 4], Black); // the "}" of the section
    // The run is 14 long: 12 letters and two quotes.
    const auto quoted = text.rfind("\"weapon_alpha\"");
    EXPECT_EQ(
        std::vector<std::uint32_t>(colours.begin() + static_cast<std::ptrdiff_t>(quoted),
                                   colours.begin() + static_cast<std::ptrdiff_t>(quoted + 14)),
        Repeat(DarkRed, 14));
    EXPECT_EQ(colours[text.rfind("delay")], Blue);
    EXPECT_EQ(colours[text.rfind("entities") + 7], Blue);
    EXPECT_EQ(colours[end - 5], Green); // a blank before the section's last "}"
}

// At 200000 characters the last positions no longer fit in 16 bits, so a position cut down to that
// size would miss the end of the text.
INSTANTIATE_TEST_SUITE_P(Lengths, ColourRunsLongTexts,
                         testing::Values(std::size_t{32766}, std::size_t{32767},
                                         std::size_t{200000}));

TEST(ColourRuns, ColoursEverySpawnBlockOfALargeMap) {
    std::vector<SpawnSlot> weapons(20000, SpawnSlot{3, 2, "w"});
    const std::string text =
        BuildLoadoutText(StateWith(std::move(weapons), {}), ExamplePickLists());
    const auto runs = LoadoutColourRuns(text);
    const auto count = [&runs](std::int32_t length, std::uint32_t colour) {
        return std::count_if(runs.begin(), runs.end(), [&](const ColourRun& run) {
            return run.Length == length && run.Colour == colour;
        });
    };
    EXPECT_EQ(count(5, Blue), 20000);                    // "delay"
    EXPECT_EQ(count(8, Blue), 20000);                    // "entities"
    // Three blocks enclose the spawn points and each spawn point opens two, its own and its
    // entities. That is 40,003 opening braces and as many closing ones.
    EXPECT_EQ(count(1, Black), 2 * (2 + 2 * 20000 + 1)); // the braces
    EXPECT_EQ(count(13, DarkRed), 20000);                // "weapon_beta" quoted
    // Quoted values are coloured last and in text order, so the final run ends at the last quote:
    // 13 characters that start 12 before it.
    EXPECT_EQ(runs.back(),
              (ColourRun{static_cast<std::int32_t>(text.rfind('"')) - 12, 13, DarkRed}));
}

/// Records every call the colouring makes on a box.
class RecordingBox : public RichTextBox {
public:
    explicit RecordingBox(std::string text) : m_text(std::move(text)) {}

    const std::string& Text() const override {
        ++textReads;
        return m_text;
    }
    void SetSelStart(std::int32_t start) override {
        calls.push_back("start " + std::to_string(start));
    }
    void SetSelLength(std::int32_t length) override {
        calls.push_back("length " + std::to_string(length));
    }
    void SetSelColor(std::uint32_t colour) override {
        calls.push_back("colour " + std::to_string(colour));
    }

    // Mutable because Text() is const and still has to count its calls.
    mutable int textReads = 0;
    // One list for all three setters, so that the order between them can be checked as well.
    std::vector<std::string> calls;

private:
    std::string m_text;
};

TEST(ColorizeLoadout, AppliesEachRunAsStartLengthColourThenPutsCaretAtStart) {
    RecordingBox box(BuildLoadoutText(test::ExampleState(), ExamplePickLists()));
    ColorizeLoadout(box);
    // Three calls for each of the 32 runs and one for the caret make 97. The check also guards the
    // indexing below.
    ASSERT_EQ(box.calls.size(), 3 * ExampleRuns.size() + 1);
    // The first run, the grey header, as the box sees it; 0x808080 is 8421504.
    EXPECT_EQ(std::vector<std::string>(box.calls.begin(), box.calls.begin() + 3),
              (std::vector<std::string>{"start 0", "length 28", "colour 8421504"}));
    for (std::size_t i = 0; i < ExampleRuns.size(); ++i) {
        const ColourRun& run = ExampleRuns[i];
        EXPECT_EQ(box.calls[3 * i], "start " + std::to_string(run.Start)) << i;
        EXPECT_EQ(box.calls[3 * i + 1], "length " + std::to_string(run.Length)) << i;
        EXPECT_EQ(box.calls[3 * i + 2], "colour " + std::to_string(run.Colour)) << i;
    }
    EXPECT_EQ(box.calls.back(), "start 0");
    // The text is fetched once for the whole colouring, not again for each run.
    EXPECT_EQ(box.textReads, 1);
}

// Without runs the final caret call remains, so no length and no colour may be set.
TEST(ColorizeLoadout, EmptyBoxOnlyGetsTheCaret) {
    RecordingBox box("");
    ColorizeLoadout(box);
    EXPECT_EQ(box.calls, std::vector<std::string>{"start 0"});
}

} // namespace
} // namespace tambrix::loadout
