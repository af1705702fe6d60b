// Loadout texts as the program writes them and as users edit them, read into their spawn blocks:
// the texts that are refused with their line and reason, the files that cannot be read, the line
// of every value, and texts of hostile shapes (long lines of words, many blocks on one line) read
// as any other.

#include "loadout/LoadoutReader.h"

#include "RowName.h"
#include "TempDir.h"
#include "WorkedExample.h"

#include "loadout/LoadoutWriter.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace tambrix::loadout {
namespace {

using tambrix::test::RowName;
using tambrix::test::TempDir;
using ::testing::ElementsAre;

/// The loadout the program writes for a map of the weapons "spawn hall", "yard", "yard" and the
/// item "crate", as saved, with a final line break.
std::string SavedText() {
    // Each slot gives delay, choice and name in that order. The crate has delay 5 and choice 0,
    // which is written as an empty entity, so a reading gives "5.0" and "" for it. The repeated
    // "yard" is deliberate input: both blocks must come through separately.
    const core::MapState state =
        test::StateWith({{7, 2, "spawn hall"}, {8, 0, "yard"}, {9, 2, "yard"}}, {{5, 0, "crate"}});
    return BuildLoadoutText(state, test::ExamplePickLists()) + "\r\n";
}

// One refused text. The name becomes part of the test's name, so GoogleTest needs it unique within
// the suite and free of blanks and punctuation.
struct BadRow {
    std::string name;
    std::string text;
    // Compared as a whole, so it has to include the "line N: " prefix and carry no final full
    // stop.
    std::string error;
};

class BadLoadoutFiles : public ::testing::TestWithParam<BadRow> {};

TEST_P(BadLoadoutFiles, AreRefusedWithLineAndReason) {
    const auto read = ReadLoadoutText(GetParam().text);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, GetParam().error);
}

const std::string Begins = "a loadout text begins with a \"MapLoadouts\" block";

INSTANTIATE_TEST_SUITE_P(
    Refused, BadLoadoutFiles,
    ::testing::Values(
        BadRow{"Empty", "", "line 1: " + Begins},
        BadRow{"OnlyComments", "// nothing here\r\n\r\n", "line 1: " + Begins},
        BadRow{"SectionWithoutMapLoadouts", "\r\nWeaponLoadouts\r\n{\r\n}\r\n",
               "line 2: " + Begins},
        BadRow{"TextBeforeMapLoadouts", "Tambrix\nMapLoadouts\n{\n}\n", "line 1: " + Begins},
        BadRow{"MapLoadoutsWithoutBrace", "MapLoadouts\n\"x\"\n", "line 1: " + Begins},
        BadRow{"MapsLoadouts", "MapsLoadouts\n{\n}\n", "line 1: " + Begins},
        BadRow{"MissingClosingBrace", "MapLoadouts\n{\n    WeaponLoadouts\n    {\n}\n",
               "line 2: this \"{\" has no \"}\""},
        BadRow{"MissingBraceOfSpawnBlock",
               "MapLoadouts{WeaponLoadouts{Normal{\nyard\n{\ndelay 5\n}}}",
               "line 1: this \"{\" has no \"}\""},
        BadRow{"ExtraClosingBrace", "MapLoadouts\n{\n}\n}\n", "line 4: this \"}\" has no \"{\""},
        BadRow{"UnpairedQuote", "MapLoadouts\n{\n WeaponLoadouts\n {\n  \"Normal\n  {\n  }\n }\n}",
               "line 5: this double quote has no partner on its line"},
        BadRow{"QuoteAtTheEnd", "MapLoadouts{}\r\n\"",
               "line 2: this double quote has no partner "
               "on its line"}),
    RowName());

TEST(LoadoutFile, RefusesWhatCannotBeReadAndWhatIsTooLarge) {
    TempDir dir;
    const std::string large = dir.Path("large.txt");
    dir.Write("large.txt", "MapLoadouts{}");
    // Growing the file gets it one byte past the limit without the test writing 64 MiB itself. Its
    // text begins as a valid loadout, so the refusal has to come from the size.
    std::filesystem::resize_file(large, MaxLoadoutFileSize + 1);
    const std::string folder = dir.Path("folder.txt");
    std::filesystem::create_directory(folder);
    const std::string absent = dir.Path("absent.txt");

    // The reason is matched as a part of the message, after the path has been matched at its
    // start.
    struct Case {
        std::string path;
        std::string reason;
    };
    for (const Case& bad :
         {Case{large, "the file is over 64 MiB, too large for a loadout"},
          Case{absent, "the file does not exist"}, Case{folder, "it is a folder"}}) {
        const auto read = ReadLoadoutFile(bad.path);
        ASSERT_FALSE(read) << bad.path;
        EXPECT_THAT(read.error().message, ::testing::StartsWith("Could not read \"" + bad.path));
        EXPECT_THAT(read.error().message, ::testing::HasSubstr(bad.reason));
    }
    const auto broken = ReadLoadoutFile(dir.Write("broken.txt", "MapLoadouts\n{\n"));
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().message, "Could not read \"" + dir.Path("broken.txt") +
                                          "\": line 2: this \"{\" has no \"}\".");
    const auto good = ReadLoadoutFile(dir.Write("good.txt", SavedText()));
    ASSERT_TRUE(good) << good.error().message;
    EXPECT_EQ(good.value().WeaponBlocks.size(), 3u);
}

TEST(LoadoutReader, KeepsTheLineOfEveryValue) {
    const auto read = ReadLoadoutText(SavedText());
    ASSERT_TRUE(read);
    const LoadoutBlock& crate = read.value().ItemBlocks.at(0);
    EXPECT_EQ(crate.Name, "crate");
    EXPECT_EQ(crate.Line, 38);
    // The delay stays text exactly as written, not a number.
    EXPECT_EQ(crate.Delay, "5.0");
    EXPECT_EQ(crate.DelayLine, 40);
    EXPECT_TRUE(crate.HasEntities);
    // The entity is present but empty, which differs from a block that gives none.
    EXPECT_EQ(crate.Entity, "");
    EXPECT_EQ(crate.EntityLine, 43);
}

/// Keeps what a reading hands over, as lines that say what came in which order.
class Recorder final : public LoadoutSink {
public:
    // A delay or entity that the block does not have adds nothing to the event, so the expected
    // strings also show which values were absent.
    void Block(LoadoutSection section, const LoadoutBlock& block) override {
        events.push_back(std::string(section == LoadoutSection::Weapons ? "weapon " : "item ") +
                         block.Name + " at " + std::to_string(block.Line) +
                         (block.Delay ? " delay " + *block.Delay : std::string()) +
                         (block.Entity ? " entity " + *block.Entity : std::string()));
    }
    void Ignored(std::int32_t line, std::string what) override {
        events.push_back("ignored at " + std::to_string(line) + ": " + what);
    }
    std::vector<std::string> events;
};

// The events follow the order of the text, so the item comes first here although the writer puts
// weapons first. A block is handed over at its "}", which is why the ignored "color" arrives
// before "hall", the block that holds it.
TEST(LoadoutReader, HandsOverEachBlockOnceItIsClosed) {
    Recorder sink;
    const auto read = ReadLoadoutText("MapLoadouts{\n"
                                      "ItemLoadouts{Normal{crate{delay 5 entities{item_alpha}}}}\n"
                                      "WeaponLoadouts{Normal{\n"
                                      "hall{delay 7 color red}\n"
                                      "yard{entities{weapon_beta}}\n"
                                      "}}}\n",
                                      sink);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_THAT(sink.events,
                ElementsAre("item crate at 2 delay 5 entity item_alpha",
                            "ignored at 4: key \"color\" in \"hall\"", "weapon hall at 4 delay 7",
                            "weapon yard at 5 entity weapon_beta"));
}

TEST(LoadoutReader, FailingReadingHasHandedOverOnlyWhatCameBefore) {
    Recorder sink;
    const auto read = ReadLoadoutText(
        "MapLoadouts{WeaponLoadouts{Normal{\nhall{delay 7}\nyard{delay \"8}\n}}}", sink);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, "line 3: this double quote has no partner on its line");
    EXPECT_THAT(sink.events, ElementsAre("weapon hall at 2 delay 7"));
}

/// One spawn block "hall" whose line holds its delay and then `words` more words, as a user or a
/// broken tool might write them.
std::string LongLineOfWords(int words) {
    std::string text = "MapLoadouts{WeaponLoadouts{Normal{\nhall{delay 7";
    for (int i = 0; i < words; ++i) {
        text += " w" + std::to_string(i);
    }
    return text + "\n}}}}";
}

TEST(LoadoutReader, CutsALongLineOfWordsIntoKeysAndValues) {
    // An even number, so that every word has a partner: w0 is a key with the value w1, and the
    // last key is w199998. That gives 100,000 ignored keys.
    constexpr int Words = 200'000;
    const auto read = ReadLoadoutText(LongLineOfWords(Words));
    ASSERT_TRUE(read) << read.error().message;
    ASSERT_EQ(read.value().WeaponBlocks.size(), 1u);
    EXPECT_EQ(read.value().WeaponBlocks[0].Delay, "7");
    // The words after the delay pair up as keys and values, each key passed over.
    const auto& ignored = read.value().Ignored;
    ASSERT_EQ(ignored.size(), static_cast<std::size_t>(Words / 2));
    EXPECT_EQ(ignored.front(), (LoadoutIgnored{2, "key \"w0\" in \"hall\""}));
    EXPECT_EQ(ignored.back(), (LoadoutIgnored{2, "key \"w199998\" in \"hall\""}));
}

TEST(LoadoutReader, ReadsManyBlocksOnOneLine) {
    constexpr int Blocks = 50'000;
    std::string text = "MapLoadouts{WeaponLoadouts{Normal{";
    for (int i = 0; i < Blocks; ++i) {
        text += "s" + std::to_string(i) + "{delay " + std::to_string(i % 60) + " entities{e}}";
    }
    text += "}}}";
    const auto read = ReadLoadoutText(text);
    ASSERT_TRUE(read) << read.error().message;
    const auto& blocks = read.value().WeaponBlocks;
    ASSERT_EQ(blocks.size(), static_cast<std::size_t>(Blocks));
    EXPECT_EQ(blocks.back().Name, "s49999");
    EXPECT_EQ(blocks.back().Delay, "19");
    EXPECT_EQ(blocks.back().Entity, "e");
    EXPECT_EQ(blocks.back().Line, 1);
    EXPECT_TRUE(read.value().Ignored.empty());
}

} // namespace
} // namespace tambrix::loadout
