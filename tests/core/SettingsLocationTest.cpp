// Which settings file a run uses: the one beside the program, else the user's own copy made from
// the installation's default, or the one named on the command line.

#include "core/SettingsLocation.h"

#include "RowName.h"
#include "System.h"
#include "TempDir.h"

#include "core/SettingsStore.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

namespace tambrix::core {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::RowName;
using test::TempDir;

// The three contents differ, so comparing bytes tells which file was copied and which was left
// alone. The default has colorize=0, which lets a test see a later change to 1.
const std::string ShippedBytes = "[weapons]\ncount=1\n0=None\n[appinfo]\ncolorize=0\n";
const std::string BesideBytes = "[appinfo]\ncolorize=1\n; beside\n";
const std::string OwnBytes = "[appinfo]\ncolorize=1\n; the user's own\n";

/// An installed tree: <root>/bin holds the program, <root>/share/tambrix the default, and
/// <root>/home/.config/tambrix is the user's folder.
struct Layout {
    TempDir root;
    SettingsPlaces places;

    // Only the program's folder is made here. The user's folder stays absent, so a first start has
    // to make it, and no state folder is set until a test needs one.
    Layout() {
        places.programFolder = root.path() / "bin";
        places.userFolder = root.path() / "home" / ".config" / "tambrix";
        places.shippedDefaults = {root.path() / "share" / "tambrix" / "appinfo.ini"};
        fs::create_directories(places.programFolder);
    }
    fs::path BesideFile() const { return places.programFolder / "appinfo.ini"; }
    fs::path UserFile() const { return places.userFolder / "appinfo.ini"; }
    fs::path ShippedFile() const { return places.shippedDefaults.front(); }
    // Binary mode keeps "\n" as one byte on Windows, which the byte comparisons rely on. The
    // stream is a temporary, so the file is closed and complete when the statement ends.
    static void Put(const fs::path& file, const std::string& bytes) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
};

// The values index the array of expected files in the test below, so both must keep the same
// order.
enum class Expect { Given, Beside, User, Shipped };

// The first six flags set the scene on disk; the rest is what must come out. The rows are filled
// by position, and many neighbours are bools, so a new field has to go into every row at the same
// place.
struct LocationRow {
    const char* name;
    bool given;
    bool beside;
    bool userCopy;
    bool shipped;
    bool userFolderKnown;
    bool userFolderBlocked; // a plain file stands where the user's folder would be made
    Expect file;
    SettingsSource source;
    bool madeCopy;
    bool problem;
};

class SettingsLocation : public testing::TestWithParam<LocationRow> {};

TEST_P(SettingsLocation, ChoosesTheFileAndMakesTheUserCopyOnce) {
    const LocationRow& row = GetParam();
    Layout layout;
    if (row.beside) {
        Layout::Put(layout.BesideFile(), BesideBytes);
    }
    if (row.userCopy) {
        Layout::Put(layout.UserFile(), OwnBytes);
    }
    if (row.shipped) {
        Layout::Put(layout.ShippedFile(), ShippedBytes);
    }
    // This has to follow the writing of the user's copy, because UserFile() is built from the
    // folder cleared here.
    if (!row.userFolderKnown) {
        layout.places.userFolder.clear();
    }
    if (row.userFolderBlocked) {
        // The parent, home/.config, becomes a plain file, so no folder can be made beneath it. A
        // row must not ask for this together with a user copy, which would already have made
        // home/.config a folder.
        Layout::Put(layout.places.userFolder.parent_path(), "not a folder");
    }
    // This file is never written. A file named on the command line is taken without a problem even
    // though it does not exist yet.
    const fs::path givenFile = layout.root.path() / "given.ini";
    const std::optional<fs::path> given =
        row.given ? std::optional<fs::path>(givenFile) : std::nullopt;

    // Choosing makes no file; preparing may make the user's copy. The checks therefore read the
    // choice that comes back from preparing, which names the file the run really uses.
    const SettingsReady ready = PrepareSettingsFile(ChooseSettingsFile(layout.places, given));

    // In the order of Expect: Given is 0, Beside 1, User 2, Shipped 3.
    const fs::path expected[] = {givenFile, layout.BesideFile(), layout.UserFile(),
                                 layout.ShippedFile()};
    EXPECT_EQ(ready.choice.file, expected[static_cast<int>(row.file)]);
    EXPECT_EQ(ready.choice.source, row.source);
    EXPECT_EQ(ready.madeCopy, row.madeCopy);
    // A row says only whether there is a problem; its text is printed when that does not match.
    EXPECT_EQ(ready.problem.empty(), !row.problem) << ready.problem;
    // The installation's default is read, never written.
    EXPECT_EQ(IsNeverWritten(ready.choice), row.file == Expect::Shipped);
    if (row.madeCopy) {
        EXPECT_EQ(ReadBytes(layout.UserFile()), ShippedBytes);
    }
    if (row.userCopy) {
        EXPECT_EQ(ReadBytes(layout.UserFile()), OwnBytes); // never replaced
    }
    if (row.shipped) {
        EXPECT_EQ(ReadBytes(layout.ShippedFile()), ShippedBytes);
    }
    // A second start finds what the first one left and makes nothing more.
    const SettingsReady again = PrepareSettingsFile(ChooseSettingsFile(layout.places, given));
    // This holds for every row, so a user folder that cannot be made leads to the installation's
    // default the second time as well.
    EXPECT_EQ(again.choice.file, ready.choice.file);
    EXPECT_FALSE(again.madeCopy);
}

using S = SettingsSource;
// Two rows end at the installation's default for different reasons. With no user folder known,
// reading it in place is normal and no problem is told; with a folder that cannot be made, it is
// the fallback and the problem is told. Without any default the user's file is still the choice,
// but nothing is copied and that is a problem.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsLocation,
    testing::Values(
        // name, given, beside, user copy, shipped, user folder known, blocked, file, source,
        // made copy, problem
        LocationRow{"BesideProgramWinsOverUserCopy", false, true, true, true, true, false,
                    Expect::Beside, S::BesideProgram, false, false},
        LocationRow{"GivenWinsOverAll", true, true, true, true, true, false, Expect::Given,
                    S::Given, false, false},
        LocationRow{"FirstStartMakesUserCopy", false, false, false, true, true, false, Expect::User,
                    S::UserCopy, true, false},
        LocationRow{"LaterStartKeepsUserCopy", false, false, true, true, true, false, Expect::User,
                    S::UserCopy, false, false},
        LocationRow{"UserCopyWithoutAnyDefault", false, false, true, false, true, false,
                    Expect::User, S::UserCopy, false, false},
        LocationRow{"NoDefaultShipped", false, false, false, false, true, false, Expect::User,
                    S::UserCopy, false, true},
        LocationRow{"NoUserFolderReadsDefaultInPlace", false, false, false, true, false, false,
                    Expect::Shipped, S::ShippedDefault, false, false},
        LocationRow{"UserFolderCannotBeMade", false, false, false, true, true, true,
                    Expect::Shipped, S::ShippedDefault, false, true}),
    RowName());

TEST(SettingsLocationWrite, ColourChoiceLandsInUserCopyAndDefaultStaysAsShipped) {
    Layout layout;
    Layout::Put(layout.ShippedFile(), ShippedBytes);
    const SettingsReady ready =
        PrepareSettingsFile(ChooseSettingsFile(layout.places, std::nullopt));
    // The next line writes to the chosen file, so the test stops here if that is not the user's
    // copy.
    ASSERT_EQ(ready.choice.file, layout.UserFile());
    ASSERT_TRUE(WriteSetting("appinfo", "colorize", "1", PathText(ready.choice.file)));
    EXPECT_EQ(ReadSetting("appinfo", "colorize", PathText(layout.UserFile())), "1");
    EXPECT_EQ(ReadBytes(layout.ShippedFile()), ShippedBytes);
    // A new choice, as at the next start, must lead to the changed copy and not make a fresh one
    // from the default.
    const SettingsReady next = PrepareSettingsFile(ChooseSettingsFile(layout.places, std::nullopt));
    EXPECT_EQ(ReadSetting("appinfo", "colorize", PathText(next.choice.file)), "1");
}

// One layout is taken through three states in turn, each built on the files the one before left.
// The file beside the program alone decides which places are used.
TEST(SettingsLocationPortable, KeepsRecentMapsAndEditCopiesBesideOnlyWhereSettingsLieBeside) {
    Layout layout;
    layout.places.stateFolder = layout.root.path() / "home" / ".local" / "state" / "tambrix";
    Layout::Put(layout.ShippedFile(), ShippedBytes);
    Layout::Put(layout.UserFile(), OwnBytes);
    // Installed: the user's own places, whatever settings file the user has.
    EXPECT_EQ(PortablePrefsFile(layout.places), fs::path());
    EXPECT_EQ(RecoveryFolder(layout.places), layout.places.stateFolder / "recovery");
    // Unpacked with its settings beside it: tambrix.ini and the copies beside the program,
    // nothing made yet.
    Layout::Put(layout.BesideFile(), BesideBytes);
    EXPECT_EQ(PortablePrefsFile(layout.places), layout.places.programFolder / "tambrix.ini");
    EXPECT_EQ(RecoveryFolder(layout.places), layout.places.programFolder / "recovery");
    EXPECT_FALSE(fs::exists(layout.places.programFolder / "tambrix.ini"));
    EXPECT_FALSE(fs::exists(layout.places.programFolder / "recovery"));
    // Installed on a system that names no state folder: no copies.
    fs::remove(layout.BesideFile());
    // An empty state folder must give an empty path. Appending "recovery" to it would give a
    // relative path, and the copies would land in whatever folder is current.
    layout.places.stateFolder.clear();
    EXPECT_EQ(RecoveryFolder(layout.places), fs::path());
}

// Only the choice is made here, without preparing it, so the text speaks of a copy that does not
// exist yet.
TEST(SettingsLocationDescribe, NamesTheFileAndWhyItIsThatOne) {
    Layout layout;
    Layout::Put(layout.ShippedFile(), ShippedBytes);
    const SettingsChoice choice = ChooseSettingsFile(layout.places, std::nullopt);
    const std::string text = DescribeSettings(choice);
    EXPECT_NE(text.find(PathText(layout.UserFile())), std::string::npos) << text;
    EXPECT_NE(text.find("made from " + PathText(layout.ShippedFile())), std::string::npos) << text;
    // Describing makes nothing.
    EXPECT_FALSE(fs::exists(layout.UserFile()));
}

/// Sets an environment variable for the scope, then puts back what was there.
class ScopedEnv {
public:
    // The old value is copied before the variable is set, because the pointer from getenv may no
    // longer hold once the environment changes.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        test::SetEnvironment(name, value);
    }
    // An empty m_old means the variable was not set before, which is passed on as null. Several
    // guards in one scope are undone in reverse order.
    ~ScopedEnv() { test::SetEnvironment(m_name, m_old ? m_old->c_str() : nullptr); }
    // A copy would put the old value back a second time, perhaps after another guard had set a new
    // one.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* m_name;
    std::optional<std::string> m_old;
};

// A null variable is one that is not set, while an empty folder is an expected result: no such
// place is known.
struct PlacesRow {
    const char* name;
    const char* xdgConfigHome;
    const char* xdgStateHome;
    const char* home;
    const char* userFolder;  // empty: none
    const char* stateFolder; // empty: none
};

class SettingsPlacesOfProgram : public testing::TestWithParam<PlacesRow> {};

TEST_P(SettingsPlacesOfProgram, FollowTheEnvironmentAndTheProgramFolder) {
#if defined(_WIN32) || defined(__APPLE__)
    GTEST_SKIP() << "XDG_CONFIG_HOME and HOME name the user's folder on Linux only";
#endif
    const PlacesRow& row = GetParam();
    // All three guards must stand before the places are asked for, or the tester's own environment
    // would decide the result. They last to the end of the test.
    const ScopedEnv xdg("XDG_CONFIG_HOME", row.xdgConfigHome);
    const ScopedEnv state("XDG_STATE_HOME", row.xdgStateHome);
    const ScopedEnv home("HOME", row.home);
    const SettingsPlaces places = PlacesOfThisProgram();
    EXPECT_EQ(places.programFolder, test::RunningProgram().parent_path());
    EXPECT_EQ(places.userFolder, fs::path(row.userFolder));
    EXPECT_EQ(places.stateFolder, fs::path(row.stateFolder));
    ASSERT_EQ(places.shippedDefaults.size(), 1u);
    // The ".." is resolved in the text alone, without looking at the disk: "/opt/bin/../share"
    // becomes "/opt/share".
    EXPECT_EQ(
        places.shippedDefaults.front(),
        (places.programFolder / ".." / "share" / "tambrix" / "appinfo.ini").lexically_normal());
}

// Each XDG variable wins over HOME when it holds an absolute path. A relative one such as "conf"
// counts as not set, as the XDG base directory rules ask. With none of the three set, both folders
// stay empty.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsPlacesOfProgram,
    testing::Values(
        // name, XDG_CONFIG_HOME, XDG_STATE_HOME, HOME, user folder, state folder
        PlacesRow{"Home", nullptr, nullptr, "/home/ann", "/home/ann/.config/tambrix",
                  "/home/ann/.local/state/tambrix"},
        PlacesRow{"XdgHomes", "/srv/conf", "/srv/state", "/home/ann", "/srv/conf/tambrix",
                  "/srv/state/tambrix"},
        PlacesRow{"RelativeXdgIgnored", "conf", "state", "/home/ann", "/home/ann/.config/tambrix",
                  "/home/ann/.local/state/tambrix"},
        PlacesRow{"XdgWithoutHome", "/srv/conf", "/srv/state", nullptr, "/srv/conf/tambrix",
                  "/srv/state/tambrix"},
        PlacesRow{"NoHome", nullptr, nullptr, nullptr, "", ""}),
    RowName());

#ifdef _WIN32
TEST(SettingsPlacesOfProgram, TakeTheUserFolderFromAppDataInAnyLetters) {
    // The folder names hold Cyrillic and accented letters together. The results are compared as
    // wide native text, so a letter lost on the way from the environment shows.
    const ScopedEnv appData("APPDATA", "C:\\Users\\Иван Zoë\\AppData\\Roaming");
    const ScopedEnv localAppData("LOCALAPPDATA", "C:\\Users\\Иван Zoë\\AppData\\Local");
    const SettingsPlaces places = PlacesOfThisProgram();
    EXPECT_EQ(places.userFolder.native(), L"C:\\Users\\Иван Zoë\\AppData\\Roaming\\tambrix");
    EXPECT_EQ(places.stateFolder.native(), L"C:\\Users\\Иван Zoë\\AppData\\Local\\tambrix");
    EXPECT_EQ(places.programFolder, test::RunningProgram().parent_path());
}
#endif

} // namespace
} // namespace tambrix::core
