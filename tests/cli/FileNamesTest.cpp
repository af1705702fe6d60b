// File names outside ASCII, as mappers give them: maps, settings files, output files and the
// program's own folder, through the built program's real command line (on Windows, UTF-16).

#include "CliTestSupport.h"
#include "System.h"

#include "core/Paths.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace tambrix::cli::test {
namespace {

namespace fs = std::filesystem;

// The `rack=weapon_alpha` passed below carries no delay, and Loadout expects "4.0", the `min`
// given here, so a new `min` needs a new Loadout. `count` includes the entry "None".
constexpr const char* Settings = "[weapons]\ncount=2\n0=None\n1=weapon_alpha\n"
                                 "[items]\ncount=1\n0=None\n[entdelay]\nmin=4\nmax=9\n";

// One weapon spawner and no item spawner, which is why the scans print a weapon count of 1, the
// line "rack" and an item count of 0.
constexpr const char* Map = "entity\n{\n\t\"classname\" \"qm_weaponspawner\"\n"
                            "\t\"uniquename\" \"rack\"\n}\n";

// Serves both as expected output and as a file to read back, so it must be the exact bytes the
// program writes, CRLF line ends included.
const std::string Loadout =
    "//Created using Tambrix Beta\r\nMapLoadouts\r\n{\r\n"
    "    WeaponLoadouts\r\n    {\r\n        \"Normal\"\r\n        {\r\n"
    "            rack\r\n            {\r\n                delay  \"4.0\"\r\n"
    "                entities\r\n                {\r\n"
    "                    \"weapon_alpha\"\r\n                }\r\n"
    "            }\r\n        }\r\n    }\r\n}\r\n";

struct NameRow {
    // Plain ASCII letters, as GoogleTest wants in a test's name; the name under test, which may
    // hold other characters, stands in `text`.
    const char* name;
    std::string text; ///< UTF-8
};

class FileNames : public ::testing::TestWithParam<NameRow> {};

// Puts one name on the folder, the map, the settings file and the output: for "карта" the map is
// "карта/карта.vmf". A name damaged between the command line and the file system shows as a failed
// run or a file that cannot be read back.
TEST_P(FileNames, WorkForMapsSettingsAndOutput) {
    const std::string& text = GetParam().text;
    TempDir dir;
    // Converted from UTF-8 explicitly: on Windows a path built from a plain char string is read in
    // the system's code page, which could create a folder under another name.
    fs::create_directory(core::PathFromUtf8(dir.Path(text)));
    const auto map = dir.Write(text + "/" + text + ".vmf", Map);
    const auto settings = dir.Write(text + "/" + text + ".ini", Settings);
    const auto output = dir.Path(text + "/" + text + "-out.txt");

    const auto scan = RunProgram({"scan", map, "--settings", settings});
    EXPECT_EQ(scan.err, "");
    EXPECT_EQ(scan.code, ExitSuccess);
    EXPECT_EQ(scan.out, "WeaponSpawns - 1\nrack\nItemSpawns - 0\n");

    const auto loadout = RunProgram(
        {"loadout", map, "--settings", settings, "--set", "rack=weapon_alpha", "-o", output});
    EXPECT_EQ(loadout.err, "");
    EXPECT_EQ(loadout.code, ExitSuccess);
    EXPECT_EQ(ReadBytes(core::PathFromUtf8(output)), Loadout);
    // The top of the temporary folder still holds the one named folder, so nothing was saved
    // beside it under a garbled name.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{text});
}

// The loadout and its folder carry the name: a loadout the program read back under a name in the
// ANSI code page would not be found.
TEST_P(FileNames, ReadLoadoutsFrom) {
    const std::string& text = GetParam().text;
    TempDir dir;
    fs::create_directory(core::PathFromUtf8(dir.Path(text)));
    const auto map = dir.Write(text + "/" + text + ".vmf", Map);
    const auto settings = dir.Write(text + "/" + text + ".ini", Settings);
    const auto saved = dir.Write(text + "/" + text + " loadout.txt", Loadout);

    const auto loadout = RunProgram({"loadout", map, "--settings", settings, "--from", saved});
    EXPECT_EQ(loadout.err, "");
    EXPECT_EQ(loadout.code, ExitSuccess);
    // Without -o the text goes to standard output. Equal bytes show that reading and writing again
    // changes nothing and that CRLF stays CRLF.
    EXPECT_EQ(loadout.out, Loadout);

    const auto check = RunProgram({"check", map, "--settings", settings, "--from", saved});
    EXPECT_EQ(check.err, "");
    EXPECT_EQ(check.code, ExitSuccess);
    EXPECT_EQ(check.out, "1 weapon and 0 item spawn points, 1 set from the loadout; 0 findings\n");
}

TEST_P(FileNames, NameTheMissingLoadoutAsGiven) {
    const std::string& text = GetParam().text;
    TempDir dir;
    const auto map = dir.Write("map.vmf", Map);
    const auto settings = dir.Write("appinfo.ini", Settings);
    // Neither this folder nor the file is created, while the map and the settings exist, so the
    // error can come from the loadout alone.
    const auto saved = dir.Path(text + "/" + text + ".txt");
    for (const char* command : {"loadout", "check"}) {
        const auto run = RunProgram({command, map, "--settings", settings, "--from", saved});
        EXPECT_EQ(run.code, ExitBadInput) << command;
        EXPECT_EQ(run.err,
                  "tambrix-cli: Could not read \"" + saved + "\": the file does not exist.\n")
            << command;
    }
}

TEST_P(FileNames, NameTheMissingMapAsGiven) {
    const std::string& text = GetParam().text;
    TempDir dir;
    const auto settings = dir.Write("appinfo.ini", Settings);
    const auto map = dir.Path(text + ".vmf");
    const auto run = RunProgram({"scan", map, "--settings", settings});
    EXPECT_EQ(run.code, ExitBadInput);
    EXPECT_EQ(run.err, "tambrix-cli: map \"" + map + "\" does not exist\n");
}

// Runs a copy of the program from the named folder without --settings, so the program must work
// out its own location with the name intact. The map has a plain name and lies one folder up:
// looking beside the map would find no settings.
TEST_P(FileNames, FindTheSettingsBesideTheProgram) {
    const std::string& text = GetParam().text;
    TempDir dir;
    const fs::path folder = core::PathFromUtf8(dir.Path(text));
    fs::create_directory(folder);
    const fs::path program = folder / fs::path(TAMBRIX_CLI_PROGRAM).filename();
    // The copy takes over the file's permissions too, so it can be started where the system asks
    // for an execute bit.
    fs::copy_file(TAMBRIX_CLI_PROGRAM, program);
    dir.Write(text + "/appinfo.ini", Settings);
    const auto map = dir.Write("map.vmf", Map);
    const auto run = tambrix::test::RunProcess(program, {"scan", map});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.code, ExitSuccess);
    EXPECT_EQ(run.out, "WeaponSpawns - 1\nrack\nItemSpawns - 0\n");
}

// Windows-1252 contains the letters of Accents but not those of Cyrillic, and the map sign in
// BeyondTheBasicPlane takes two UTF-16 units, which a conversion working one unit at a time would
// break.
INSTANTIATE_TEST_SUITE_P(Names, FileNames,
                         ::testing::Values(NameRow{"Ascii", "plain"},
                                           NameRow{"Accents", "José Zoë"},
                                           NameRow{"Cyrillic", "карта"},
                                           NameRow{"BeyondTheBasicPlane", "map 🗺"},
                                           // Folder and file together more than the 260
                                           // characters Windows once allowed for a path.
                                           NameRow{"LongPath",
                                                   [] {
                                                       std::string name;
                                                       // 15 times 10 characters make a name of 150, so
                                                       // folder, slash and map file come to 150 + 1 + 154 =
                                                       // 305, past 260 even without the temporary folder. A
                                                       // single name must stay below the 255 that common
                                                       // file systems allow; the longest here, with "
                                                       // loadout.txt", has 162.
                                                       for (int i = 0; i < 15; ++i) {
                                                           name += "long-name-";
                                                       }
                                                       return name;
                                                   }()}),
                         RowName());

// Picks the one argument that gets the colon; the other two keep plain names, so a refusal points
// to that file.
enum class Named { TheMap, TheSettings, TheOutput };

struct ColonRow {
    const char* name;
    Named named; ///< the file whose name holds the colon
};

class ColonInAName : public ::testing::TestWithParam<ColonRow> {};

// On Windows "bad:name.txt" names the data stream "name.txt" of the file "bad": refused before
// anything is read or written. Elsewhere a colon is a character like any other.
TEST_P(ColonInAName, IsRefusedOnlyOnWindows) {
    const Named named = GetParam().named;
    TempDir dir;
    // The file to read, under a name with a colon when it is the one named so; on Windows
    // nothing is written there, which would fill a stream of "bad".
    const auto input = [&](Named which, const std::string& name, const char* bytes) {
        if (named != which) {
            return dir.Write(name, bytes);
        }
#ifdef _WIN32
        return dir.Path("bad:" + name);
#else
        return dir.Write("bad:" + name, bytes);
#endif
    };
    const auto map = input(Named::TheMap, "map.vmf", Map);
    const auto settings = input(Named::TheSettings, "settings.ini", Settings);
    const auto output = dir.Path(named == Named::TheOutput ? "bad:out.txt" : "out.txt");
    // Taken after the inputs are written and before the run. In the Map row on Windows it holds
    // just "settings.ini".
    const std::vector<std::string> before = dir.Names();
    const auto run = RunProgram(
        {"loadout", map, "--settings", settings, "--set", "rack=weapon_alpha", "-o", output});
#ifdef _WIN32
    const std::string what = named == Named::TheMap        ? "map"
                             : named == Named::TheSettings ? "settings file"
                                                           : "Could not save";
    const std::string shown = named == Named::TheMap        ? map
                              : named == Named::TheSettings ? settings
                                                            : output;
    EXPECT_EQ(run.code, ExitBadInput);
    EXPECT_NE(run.err.find(what + " \"" + shown + "\""), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Windows takes the \":\" in its name for a data stream of another "
                           "file; choose a name without \":\""),
              std::string::npos)
        << run.err;
    EXPECT_EQ(dir.Names(), before); // not even the stream's file "bad"
#else
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.code, ExitSuccess);
    EXPECT_EQ(ReadBytes(core::PathFromUtf8(output)), Loadout);
    (void)before;
#endif
}

INSTANTIATE_TEST_SUITE_P(Files, ColonInAName,
                         ::testing::Values(ColonRow{"Map", Named::TheMap},
                                           ColonRow{"Settings", Named::TheSettings},
                                           ColonRow{"Output", Named::TheOutput}),
                         RowName());

// A leading "/" must be read as the start of a path and not of an option; the message about a
// missing map shows that it was. As a plain TEST this runs without a row and does not use the
// fixture class above.
TEST(FileNames, MayBeginWithASlash) {
    TempDir dir;
    const auto settings = dir.Write("appinfo.ini", Settings);
    const auto run = RunInProcess({"scan", "/no such folder/map.vmf", "--settings", settings});
    EXPECT_EQ(run.code, ExitBadInput);
#ifdef _WIN32
    // Named with the system's separators, as every message names a file.
    EXPECT_EQ(run.err, "tambrix-cli: map \"\\no such folder\\map.vmf\" does not exist\n");
#else
    EXPECT_EQ(run.err, "tambrix-cli: map \"/no such folder/map.vmf\" does not exist\n");
#endif
}

} // namespace
} // namespace tambrix::cli::test
