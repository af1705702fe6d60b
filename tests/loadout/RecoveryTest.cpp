// Copies of a map's edits kept between runs: their files, their names, the folder that keeps the
// last maps' copies, and what a copy would change on the map read anew.

#include "loadout/Recovery.h"

#include "RowName.h"
#include "TempDir.h"
#include "WorkedExample.h"

#include "core/Paths.h"
#include "loadout/LoadoutReader.h"
#include "loadout/LoadoutWriter.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <vector>

namespace tambrix::loadout {
namespace {

namespace fs = std::filesystem;
using tambrix::test::RowName;
using tambrix::test::TempDir;
using test::ExamplePickLists;
using test::ExampleState;
using test::ExampleText;
using test::StateWith;

/// 2027-01-02 15:20:31 UTC.
constexpr std::int64_t SomeTime = 1798903231;

// One row of the round trip. mapPath is kept as UTF-8 text and passes through core::PathFromUtf8,
// so a row with letters beyond ASCII does not depend on the code page the test runs under.
struct CopyRow {
    const char* name;
    const char* mapPath; // UTF-8
    std::int64_t time;
};

class RecoveryFile : public testing::TestWithParam<CopyRow> {};

// Takes one copy through three readings: back into a RecoveryCopy, as a plain loadout, and cut at
// each possible length. The last shows that a file left half written is never taken for a whole
// one.
TEST_P(RecoveryFile, ReadsBackWholeAndAsALoadoutButNeverCutShort) {
    const CopyRow& row = GetParam();
    const RecoveryCopy copy{core::PathFromUtf8(row.mapPath), row.time, ExampleText};
    const auto text = RecoveryFileText(copy);
    ASSERT_TRUE(text) << text.error().message;

    const auto read = ReadRecoveryFileText(text.value());
    ASSERT_TRUE(read) << read.error().message;
    // Compares the copy as a whole, so the path, the time and the loadout text must each survive
    // the header's escaping and number formats.
    EXPECT_EQ(read.value(), copy);

    // Import Loadout's reader takes the file as it is: the lines before the text are comments.
    const auto asLoadout = ReadLoadoutText(text.value());
    const auto original = ReadLoadoutText(ExampleText);
    ASSERT_TRUE(asLoadout && original);
    // Both readings are written out again and compared as text, so a header line that leaked into
    // a block as data would show here.
    EXPECT_EQ(WriteLoadoutBlocks(asLoadout.value()), WriteLoadoutBlocks(original.value()));

    // Every file cut short is refused, wherever the cut falls, and so is one with more after it.
    for (std::size_t length = 0; length < text.value().size(); ++length) {
        // Length 0 is the empty file, and the loop stops one byte short of the whole, which is the
        // one length that must be accepted. The view spares a new string for each cut.
        EXPECT_FALSE(ReadRecoveryFileText(std::string_view(text.value()).substr(0, length)))
            << "cut to " << length << " bytes";
    }
    // Three bytes beyond the stated length are enough for a refusal, though everything before them
    // is intact.
    EXPECT_FALSE(ReadRecoveryFileText(text.value() + "\r\n}"));
}

// The header is made of lines, so a map path holding a percent sign or line breaks must be escaped
// to stay on its own line. Time 0 checks that the epoch is not mistaken for "no time", and
// 1709164800 + 86399 is the last second of 29 February 2024.
INSTANTIATE_TEST_SUITE_P(
    Rows, RecoveryFile,
    testing::Values(CopyRow{"PlainPath", "/home/ann/maps/qm_harbour.vmf", SomeTime},
                    CopyRow{"PercentAndLineBreaksInName", "/home/ann/100% done\r\n\nmaps/x.vmf",
                            SomeTime},
                    CopyRow{"LettersBeyondAscii", "/home/Zoë/карты/qm_harbour.bsp", SomeTime},
                    CopyRow{"FirstSecondOf1970", "/m.vmf", 0},
                    CopyRow{"LeapDay", "/m.vmf", 1709164800 + 86399}),
    RowName());

TEST(RecoveryFileTime, IsWrittenInUtc) {
    EXPECT_EQ(RecoveryTimeText(SomeTime), "2027-01-02T15:20:31Z");
    // 1709164800 is midnight at the start of 29 February 2024, and 86399 seconds later is one
    // second before the day ends. A slip in leap years or a local time offset would change the
    // date shown.
    EXPECT_EQ(RecoveryTimeText(1709164800 + 86399), "2024-02-29T23:59:59Z");
}

TEST(RecoveryFileText, RefusesFilesThatAreNoCopy) {
    const std::string whole = RecoveryFileText({"/m.vmf", SomeTime, ExampleText}).value();
    // Cutting ExampleText's size off the end leaves the header, which holds because the loadout
    // stands last in the file and is stored byte for byte.
    const std::string header = whole.substr(0, whole.size() - ExampleText.size());
    // Rows start from a whole file and spoil one thing, so a refusal points to that one check. The
    // lambdas run on the spot and edit their own copy of the text. In the last row the length 5
    // does match "hello", so it is the content that must be refused and not the count.
    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"a loadout alone", ExampleText},
        {"another length",
         [&] {
             std::string text = whole;
             // "//length " is 9 characters long, so this overwrites the first digit of the number:
             // 412 would become 912. The row needs an ExampleText whose length does not already
             // begin with 9.
             text.replace(text.find("//length ") + 9, 1, "9");
             return text;
         }()},
        {"a time that is none",
         [&] {
             std::string text = whole;
             // The new date has the same shape and the same 10 characters, but February has no
             // 30th day. Checking digits and dashes alone would let it through.
             text.replace(text.find("2027-01-02"), 10, "2027-02-30");
             return text;
         }()},
        {"a bad escape in the name",
         [&] {
             std::string text = whole;
             // In percent-encoding %41 would be the letter A, so the escape is well formed as hex,
             // yet the reader must still turn the file down.
             text.replace(text.find("/m.vmf"), 6, "/m%41.vmf");
             return text;
         }()},
        {"a length that holds no loadout",
         header.substr(0, header.find("//length ")) + "//length 5\r\nhello"},
    };
    for (const auto& row : rows) {
        EXPECT_FALSE(ReadRecoveryFileText(row.bytes)) << row.name;
    }
}

// Two spellings of a map path, and whether they must lead to the same copy file.
struct NameRow {
    const char* name;
    const char* first;
    const char* second;
    bool same;
};

class RecoveryName : public testing::TestWithParam<NameRow> {};

TEST_P(RecoveryName, IsOnePerMapAsItsPathNamesIt) {
    const NameRow& row = GetParam();
    const std::string first = RecoveryFileName(core::PathFromUtf8(row.first));
    const std::string second = RecoveryFileName(core::PathFromUtf8(row.second));
    // The part before the ending is 16 characters whatever the length of the path, so a long map
    // path cannot make the file name too long.
    EXPECT_EQ(first.size(), 16 + RecoveryFileEnding.size());
    EXPECT_TRUE(first.ends_with(RecoveryFileEnding));
    // Comparing the equality with row.same lets one line check both directions: spellings of one
    // file must agree, and different files must differ.
    EXPECT_EQ(first == second, row.same) << first << " " << second;
}

// The rows stand in an array of their own because preprocessor directives inside the arguments of
// a macro such as INSTANTIATE_TEST_SUITE_P are undefined behaviour. Letter case and backslashes
// mean different things on Windows and elsewhere, hence the two sets. The test creates none of
// these files, so the names must come out right for paths that do not exist.
const NameRow NameRows[] = {
#ifdef _WIN32
    {"SamePath", "C:\\maps\\arena.vmf", "C:\\maps\\arena.vmf", true},
    {"OtherLetterCaseIsTheSameFile", "C:\\Maps\\Arena.VMF", "c:\\maps\\arena.vmf", true},
    {"SlashesAreSeparators", "C:/maps/arena.vmf", "C:\\maps\\arena.vmf", true},
    {"SameNameInTwoFolders", "C:\\a\\arena.vmf", "C:\\b\\arena.vmf", false},
    {"DotDotIsTheFolderAbove", "C:\\maps\\x\\..\\arena.vmf", "C:\\maps\\arena.vmf", true},
#else
    {"SamePath", "/maps/arena.vmf", "/maps/arena.vmf", true},
    {"OtherLetterCaseIsAnotherFile", "/maps/Arena.vmf", "/maps/arena.vmf", false},
    {"SameNameInTwoFolders", "/a/arena.vmf", "/b/arena.vmf", false},
    {"DotDotIsTheFolderAbove", "/maps/x/../arena.vmf", "/maps/arena.vmf", true},
#endif
    {"CompiledAndEditorMapsApart", "/maps/arena.vmf", "/maps/arena.bsp", false},
};

INSTANTIATE_TEST_SUITE_P(Rows, RecoveryName, testing::ValuesIn(NameRows), RowName());

/// Sets the time the file system gives `file` as last written, `secondsAgo` before now.
void Age(const fs::path& file, int secondsAgo) {
    // The time is taken from the file clock itself, since its epoch may differ from that of
    // system_clock. A larger secondsAgo makes an older file, and a missing file throws.
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

// Joins the path and creates nothing: the recovery folder is asked about maps by path, so the map
// files need not exist.
fs::path MapIn(const TempDir& dir, const std::string& folder, const std::string& name) {
    return dir.path() / folder / name;
}

TEST(RecoveryFolderTest, KeepsTwoMapsOfOneNameInTwoFoldersApart) {
    TempDir dir;
    // Neither "state" nor "recovery" exists yet, so the first Write has to create both levels.
    const RecoveryFolder folder(dir.path() / "state" / "recovery");
    const fs::path first = MapIn(dir, "a", "arena.vmf");
    const fs::path second = MapIn(dir, "b", "arena.vmf");
    const std::string firstText = BuildLoadoutText(ExampleState(), ExamplePickLists());
    // A different state gives a different text, so a mix-up between the two copies shows in the
    // comparisons below.
    const std::string secondText =
        BuildLoadoutText(StateWith({{9, 1, "other"}}, {}), ExamplePickLists());
    ASSERT_TRUE(folder.Write({first, SomeTime, firstText}));
    ASSERT_TRUE(folder.Write({second, SomeTime + 1, secondText}));
    // The folder is made when the first copy is written; a copy is found again by its map only.
    ASSERT_TRUE(fs::is_directory(folder.Path()));
    EXPECT_NE(folder.FileOf(first), folder.FileOf(second));
    const auto lookFirst = folder.Find(first, SomeTime);
    const auto lookSecond = folder.Find(second, SomeTime);
    ASSERT_TRUE(lookFirst.Copy && lookSecond.Copy);
    EXPECT_EQ(lookFirst.Copy->Loadout, firstText);
    EXPECT_EQ(lookSecond.Copy->Loadout, secondText);
    // The same file name in a third folder finds nothing, which shows that the lookup goes by the
    // full path.
    EXPECT_FALSE(folder.Find(MapIn(dir, "c", "arena.vmf"), SomeTime).Copy);
}

// 52 maps are two more than the folder keeps. Map 0 is written again and so becomes the newest,
// which leaves maps 1 and 2 as the ones to go: map 0 and maps 3 to 51 make fifty.
TEST(RecoveryFolderTest, KeepsTheLastFiftyMapsAndNothingElseOfItsOwn) {
    TempDir dir;
    const RecoveryFolder folder(dir.path() / "recovery");
    std::vector<fs::path> maps;
    for (int i = 0; i < 52; ++i) {
        maps.push_back(MapIn(dir, "maps", "map" + std::to_string(i) + ".vmf"));
        ASSERT_TRUE(folder.Write({maps.back(), SomeTime + i, "text"}));
        // The writes follow so closely that their file times could tie, so the order is set by
        // hand: map 0 is 1000 seconds old and map 51 is 949.
        Age(folder.FileOf(maps.back()), 1000 - i); // written one after the other
    }
    // Files that are not copies stay, however old.
    const fs::path setAside =
        folder.Path() / "0123456789abcdef.recovery.unreadable-20270101T000000Z";
    // The temporary stream is closed at the end of this statement, before Age sets the time. A
    // stream still open could write later and make the file new again.
    std::ofstream(setAside) << "cut";
    // Far older than any copy, so trimming by age without looking at the ending would take this
    // file first.
    Age(setAside, 100000);
    // Map 0 is written again: it is the newest now, and maps 1 and 2 are the oldest.
    ASSERT_TRUE(folder.Write({maps[0], SomeTime + 100, "again"}));
    Age(folder.FileOf(maps[0]), 0);
    // One more write after the ages are settled, of a map that already has a copy, so the number
    // of copies must not grow.
    ASSERT_TRUE(folder.Write({maps[51], SomeTime + 101, "text"}));

    std::set<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        // extension() gives the part from the last dot, which for the file set aside is
        // ".unreadable-20270101T000000Z", so it is not counted.
        if (entry.path().extension() == RecoveryFileEnding) {
            copies.insert(entry.path());
        }
    }
    EXPECT_EQ(copies.size(), RecoveryMapsKept);
    EXPECT_TRUE(copies.count(folder.FileOf(maps[0])));
    EXPECT_FALSE(copies.count(folder.FileOf(maps[1])));
    EXPECT_FALSE(copies.count(folder.FileOf(maps[2])));
    EXPECT_TRUE(copies.count(folder.FileOf(maps[3])));
    EXPECT_TRUE(fs::exists(setAside));
}

TEST(RecoveryFolderTest, WhereTheFolderCannotBeMadeSaysSo) {
    TempDir dir;
    // A plain file named "state" blocks the path: no directory can be created beneath it, whatever
    // rights the test runs with.
    std::ofstream(dir.path() / "state") << "a file where the folder would go";
    const RecoveryFolder folder(dir.path() / "state" / "recovery");
    const core::Status written = folder.Write({dir.path() / "m.vmf", SomeTime, "text"});
    ASSERT_FALSE(written);
    // The message must name the folder, so that a user can tell which path failed.
    EXPECT_NE(written.error().message.find("recovery"), std::string::npos)
        << written.error().message;
}

TEST(RecoveryFolderTest, SetsAsideWhatItCannotReadAndDeletesADiscardedCopy) {
    TempDir dir;
    const RecoveryFolder folder(dir.path() / "recovery");
    const fs::path map = MapIn(dir, "maps", "arena.vmf");
    ASSERT_TRUE(folder.Write({map, SomeTime, ExampleText}));
    const std::string whole = tambrix::test::ReadBytes(folder.FileOf(map));
    // Cut short, as a disk that filled up or a copy by hand leaves it.
    std::ofstream(folder.FileOf(map), std::ios::binary | std::ios::trunc)
        << whole.substr(0, whole.size() - 10);

    // The second argument is the time of the lookup and ends up in the new file name: 15:20:31
    // plus 60 seconds gives 152131.
    const RecoveryLookup cut = folder.Find(map, SomeTime + 60);
    EXPECT_FALSE(cut.Copy);
    EXPECT_NE(cut.Problem.find("cut short"), std::string::npos) << cut.Problem;
    // The unreadable file is moved, not copied, so the next Find does not meet it again.
    EXPECT_FALSE(fs::exists(folder.FileOf(map)));
    ASSERT_FALSE(cut.SetAside.empty());
    EXPECT_EQ(cut.SetAside.filename().string(),
              RecoveryFileName(map) + ".unreadable-20270102T152131Z");
    // What was left of the copy is kept byte for byte and can still be rescued by hand.
    EXPECT_EQ(tambrix::test::ReadBytes(cut.SetAside), whole.substr(0, whole.size() - 10));

    // The next one cut at the same second is put beside it, not over it.
    ASSERT_TRUE(folder.Write({map, SomeTime, ExampleText}));
    std::ofstream(folder.FileOf(map), std::ios::binary | std::ios::trunc) << "//Tambrix";
    // Same map and same second as before, so the plain name for setting aside is already taken and
    // another must be chosen.
    const RecoveryLookup again = folder.Find(map, SomeTime + 60);
    EXPECT_NE(again.SetAside, cut.SetAside);
    EXPECT_TRUE(fs::exists(cut.SetAside));
    EXPECT_TRUE(fs::exists(again.SetAside));

    // A whole copy, found and then discarded.
    ASSERT_TRUE(folder.Write({map, SomeTime, ExampleText}));
    EXPECT_TRUE(folder.Find(map, SomeTime).Copy);
    EXPECT_TRUE(folder.Discard(map));
    EXPECT_FALSE(fs::exists(folder.FileOf(map)));
    EXPECT_FALSE(folder.Find(map, SomeTime).Copy);
    EXPECT_TRUE(folder.Discard(map)); // nothing left to discard is no error
}

TEST(RecoveryFolderTest, PassesOverTheCopyOfAnotherMapUnderTheSameName) {
    TempDir dir;
    const RecoveryFolder folder(dir.path() / "recovery");
    const fs::path map = MapIn(dir, "maps", "arena.vmf");
    const fs::path other = MapIn(dir, "maps", "other.vmf");
    // The folder is otherwise made by the first Write, which this test does not use, so it must be
    // created here before the stream can open a file in it.
    fs::create_directories(folder.Path());
    // Puts a whole, readable copy of other.vmf under the file name that belongs to arena.vmf, as
    // would happen if two paths came to the same short name. The path stored inside the file has
    // to decide.
    std::ofstream(folder.FileOf(map), std::ios::binary)
        << RecoveryFileText({other, SomeTime, ExampleText}).value();
    const RecoveryLookup lookup = folder.Find(map, SomeTime);
    EXPECT_FALSE(lookup.Copy);
    // The file is sound and belongs to another map, so it must not be treated like an unreadable
    // one.
    EXPECT_TRUE(lookup.SetAside.empty());
}

struct ChangeRow {
    const char* name;
    core::MapState edited;  // the values when the copy was made
    core::MapState reading; // the map read anew
    std::size_t changed;
    std::vector<FindingKind> findings;
};

class RecoveryDifference : public testing::TestWithParam<ChangeRow> {};

TEST_P(RecoveryDifference, IsWhatApplyingTheCopyByNameWouldChange) {
    const ChangeRow& row = GetParam();
    const core::PickLists lists = ExamplePickLists();
    const RecoveryCopy copy{"/m.vmf", SomeTime, BuildLoadoutText(row.edited, lists)};
    const core::MapState before = row.reading;
    const auto changes = RecoveryChanges(row.reading, copy, lists, 1, 60);
    ASSERT_TRUE(changes) << changes.error().message;
    // Counts spawn points, not values: in EditedDelayAndChoice, "a" changes both delay and choice
    // but counts once, and with "b" that makes 2.
    EXPECT_EQ(ChangedSpawnPoints(changes.value().Changes), row.changed);
    std::vector<FindingKind> kinds;
    for (const ImportFinding& finding : changes.value().Findings) {
        kinds.push_back(finding.Kind);
    }
    // Compares the kinds in order, so a missing, extra or reordered finding fails the row.
    EXPECT_EQ(kinds, row.findings);
    // Worked out on the side: the map is as it was.
    EXPECT_EQ(row.reading.WeaponSpawns, before.WeaponSpawns);
    EXPECT_EQ(row.reading.ItemSpawns, before.ItemSpawns);
}

// Slots are written as delay, choice, name. In MapChangedSince, "a" and "b" differ from the map
// and give 2 changes. "gone" is in the copy alone and is reported as NotInMap, while "new" is in
// the map alone and is reported as NewInMap; neither counts as a change.
INSTANTIATE_TEST_SUITE_P(
    Rows, RecoveryDifference,
    testing::Values(ChangeRow{"NoEditsNoChange",
                              StateWith({{1, 0, "a"}}, {{1, 0, "b"}}),
                              StateWith({{1, 0, "a"}}, {{1, 0, "b"}}),
                              0,
                              {}},
                    ChangeRow{"EditedDelayAndChoice",
                              StateWith({{5, 2, "a"}, {1, 0, "c"}}, {{1, 1, "b"}}),
                              StateWith({{1, 0, "a"}, {1, 0, "c"}}, {{1, 0, "b"}}),
                              2,
                              {}},
                    ChangeRow{"MapChangedSince",
                              StateWith({{5, 2, "a"}, {7, 1, "gone"}}, {{1, 1, "b"}}),
                              StateWith({{1, 0, "a"}, {1, 0, "new"}}, {{1, 0, "b"}}),
                              2,
                              {FindingKind::NotInMap, FindingKind::NewInMap}},
                    ChangeRow{"ValuesAlreadyThere", ExampleState(), ExampleState(), 0, {}}),
    RowName());

/// Waits for the worker's answers, which come on its own thread.
template <class Outcome> class Answers {
public:
    // The callback holds a bare pointer to this object and runs on the worker's thread, so the
    // object must outlive the worker it is given to.
    std::function<void(Outcome)> Take() {
        return [this](Outcome outcome) {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_outcomes.push_back(std::move(outcome));
            m_wake.notify_all();
        };
    }
    // count is the total since the start, not the number still to come, so a second call asks for
    // 2. The condition covers answers that came before the wait and wakeups without cause. There
    // is no time limit, so ask for no more answers than are sure to arrive. The result is a copy
    // made under the lock.
    std::vector<Outcome> WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_wake.wait(lock, [&] { return m_outcomes.size() >= count; });
        return m_outcomes;
    }

private:
    // Guards m_outcomes, which the worker's thread fills while the test's thread reads.
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<Outcome> m_outcomes;
};

TEST(RecoveryWorkerTest, DoesItsJobsInOrderOnItsOwnThread) {
    TempDir dir;
    const RecoveryFolder folder(dir.path() / "recovery");
    const fs::path map = MapIn(dir, "maps", "arena.vmf");
    // The three collectors are declared outside the worker's block so that they are destroyed
    // after it, as its thread calls into them.
    Answers<core::Status> writes;
    Answers<RecoveryLookup> finds;
    Answers<core::Status> discards;
    {
        RecoveryWorker worker(folder);
        worker.Write({map, SomeTime, "one"}, writes.Take());
        worker.Write({map, SomeTime + 1, ExampleText}, writes.Take());
        worker.Find(map, SomeTime, finds.Take());
        const std::vector<RecoveryLookup> found = finds.WaitFor(1);
        ASSERT_TRUE(found.front().Copy);
        // The lookup was queued after both writes, so it must see the second text, whether or not
        // the first write was carried out.
        EXPECT_EQ(found.front().Copy->Loadout, ExampleText);
        worker.Discard(map, discards.Take());
        worker.Find(map, SomeTime, finds.Take());
        EXPECT_TRUE(discards.WaitFor(1).front());
        // Waits for two answers in all and takes the later one. Jobs run in order, so this is the
        // lookup queued after the discard, and it finds nothing.
        EXPECT_FALSE(finds.WaitFor(2).back().Copy);
        // A write that waited behind another of the same map may have been dropped for it, never
        // the newest.
        const std::vector<core::Status> written = writes.WaitFor(1);
        // May hold one or two answers, so the loop checks what came and does not expect a number.
        for (const core::Status& status : written) {
            EXPECT_TRUE(status);
        }
        // Going while jobs wait: the window that owns it does not wait for the disk.
        for (int i = 0; i < 100; ++i) {
            // The maps all differ, so no write can replace another and the queue stays long. The
            // empty callback means that no answer is wanted, and the worker is destroyed right
            // after the loop.
            worker.Write({MapIn(dir, "maps", std::to_string(i) + ".vmf"), SomeTime, "x"}, {});
        }
    }
}

} // namespace
} // namespace tambrix::loadout
