// Inputs that users do get wrong, each with the outcome they should see: the exit code, one line
// on standard error naming what is wrong, and no output (file or stream) left half-made.

#include "CliTestSupport.h"
#include "System.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace tambrix::cli::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr const char* GoodSettings = "[weapons]\ncount=3\n0=None\n1=weapon_alpha\n2=weapon_beta\n"
                                     "[items]\ncount=2\n0=None\n1=item_alpha\n"
                                     "[entdelay]\nmin=1\nmax=60\n";

constexpr const char* OneSpawnerVmf = "entity\n{\n\t\"classname\" \"qm_weaponspawner\"\n"
                                      "\t\"uniquename\" \"rack\"\n\teditor\n\t{\n\t}\n}\n";

constexpr const char* OldFile = "the loadout saved yesterday\r\n";

/// A compiled-map header: "VBSP", version 20, 64 lump entries, revision; lump 0 as given.
std::string BspHeader(std::int32_t entityOffset, std::int32_t entityLength) {
    std::string header = "VBSP";
    auto put = [&header](std::int32_t value) {
        char bytes[4];
        std::memcpy(bytes, &value, 4);
        header.append(bytes, 4);
    };
    put(20);
    for (int lump = 0; lump < 64; ++lump) {
        put(lump == 0 ? entityOffset : 0);
        put(lump == 0 ? entityLength : 0);
        put(0);
        put(0);
    }
    put(1);
    return header;
}

const std::string SpawnerEntities =
    "{\n\"classname\" \"qm_weaponspawner\"\n\"uniquename\" \"rack\"\n}\n";

/// Bytes from a fixed generator: the same garbage every run, free of any map literal.
std::string Garbage(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t seed = 12345;
    for (auto& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>((seed >> 16) & 0xFF);
    }
    return bytes;
}

using Maker = std::function<std::string(const TempDir&)>;
using Check = std::function<void(const TempDir&, const CliRun&)>;

struct BadInputRow {
    const char* name;
    Maker map;                     ///< makes the map, gives its path
    Maker settings;                ///< makes the settings file; nothing: GoodSettings
    std::vector<std::string> args; ///< command and options; "{dir}" is the temporary folder
    int code;
    std::vector<std::string> errorWords; ///< each stands in the one stderr line
    Check check = {};
    core::WriteFaults faults = {};
    bool needsNonRoot = false;
    /// When set, the row is also run as the built program, whose peak resident memory beyond that
    /// of the same command on a one-spawner map must stay within this many bytes per byte of the
    /// map (not checked under the sanitizers, which keep memory of their own).
    double peakPerMapByte = 0;
    std::string warnings = {}; ///< what a run that succeeds prints on standard error
};

Maker File(const char* name, std::string bytes) {
    return [name, bytes](const TempDir& dir) { return dir.Write(name, bytes); };
}

Maker Settings(std::string bytes) {
    return File("appinfo.ini", std::move(bytes));
}

Maker Folder(const char* name) {
    return [name](const TempDir& dir) {
        fs::create_directory(dir.path() / name);
        return (dir.path() / name).string();
    };
}

Maker Missing(const char* name) {
    return [name](const TempDir& dir) { return (dir.path() / name).string(); };
}

Maker Unreadable(const char* name, std::string bytes) {
    return [name, bytes](const TempDir& dir) {
        const auto path = dir.Write(name, bytes);
        tambrix::test::MakeUnreadable(path);
        return path;
    };
}

/// A file of `size` bytes that takes no disk space where the file system allows it.
Maker Sparse(const char* name, std::uintmax_t size) {
    return [name, size](const TempDir& dir) {
        const auto path = dir.Write(name, "");
        fs::resize_file(path, size);
        return path;
    };
}

Check OutputContains(std::string part) {
    return [part](const TempDir&, const CliRun& run) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part;
    };
}

Check OldFileIntact() {
    return [](const TempDir& dir, const CliRun&) {
        EXPECT_EQ(ReadBytes(dir.path() / "saved.txt"), OldFile);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3)
            << "a temporary file was left beside the saved file";
    };
}

/// GoodSettings with `extraWeapons` inserted at the end of its weapons section.
std::string WithWeaponLines(const std::string& extraWeapons) {
    std::string settings = GoodSettings;
    settings.insert(settings.find("[items]"), extraWeapons);
    return settings;
}

std::string ManyKeys() {
    std::string keys;
    for (int key = 3; key < 100'003; ++key) {
        keys += std::to_string(key) + "=weapon_" + std::to_string(key) + "\n";
    }
    return WithWeaponLines(keys);
}

std::string WithCrOnly() {
    std::string settings = GoodSettings;
    std::replace(settings.begin(), settings.end(), '\n', '\r');
    return settings;
}

const std::string Long749(749, 'x');

/// The damaged shapes of editor map in which many "entity" stand before one pair of braces.
enum class Crowded { LongStretch, LongUniquename, WordsFillTheMap };

/// A map of `megabytes` MiB of that shape: 3,000 "entity" before a weapon spawner "rack" whose
/// block (or, for LongUniquename, whose uniquename) runs through the rest of the file; or
/// "entity " over and over before a short spawner block.
/// The short spawner block at the end of a map of "entity " words.
const std::string RackBlock =
    "{\n\"classname\" \"qm_weaponspawner\"\n\"uniquename\" \"rack\"\n{\n}\n";

/// The "entity " words a map of `size` bytes holds before RackBlock.
std::size_t WordsBeforeRack(std::size_t size) {
    return (size - RackBlock.size()) / 7;
}

Maker CrowdedMap(Crowded shape, int megabytes) {
    return [shape, megabytes](const TempDir& dir) {
        const auto size = static_cast<std::size_t>(megabytes) << 20;
        std::string text;
        text.reserve(size);
        const std::string spawner = "{\n\"classname\" \"qm_weaponspawner\"\n\"uniquename\" \"";
        const std::string end = "\"\n{\n}\n";
        if (shape == Crowded::WordsFillTheMap) {
            while (text.size() + 7 + RackBlock.size() <= size) {
                text += "entity ";
            }
            text.append(size - text.size() - RackBlock.size(), ' ');
            text += RackBlock;
        } else {
            for (int i = 0; i < 3000; ++i) {
                text += "entity\n";
            }
            text += spawner;
            if (shape == Crowded::LongStretch) {
                text += "rack\"\n\"note\" \"";
            }
            text.append(size - text.size() - end.size(), 'n');
            text += end;
        }
        return dir.Write("map.vmf", text);
    };
}

/// Rows of a crowded shape at 1, 10 and 64 MiB.
void AddCrowded(std::vector<BadInputRow>& rows, Crowded shape) {
    for (const int megabytes : {1, 10, 64}) {
        const char* const names[3][3] = {
            {"ManyWordsBeforeALongStretch1MB", "ManyWordsBeforeALongStretch10MB",
             "ManyWordsBeforeALongStretch64MB"},
            {"ManyWordsBeforeALongUniquename1MB", "ManyWordsBeforeALongUniquename10MB",
             "ManyWordsBeforeALongUniquename64MB"},
            {"EntityWordsFillingTheMap1MB", "EntityWordsFillingTheMap10MB",
             "EntityWordsFillingTheMap64MB"}};
        const int column = megabytes == 1 ? 0 : megabytes == 10 ? 1 : 2;
        BadInputRow row{
            names[static_cast<int>(shape)][column], CrowdedMap(shape, megabytes), {}, {}, 0, {}};
        if (shape == Crowded::LongStretch) {
            // 3,000 spawn points, as many as the words, all of them the one entity.
            row.args = {"loadout"};
            row.code = 0;
            row.check = [](const TempDir&, const CliRun& run) {
                std::size_t spawns = 0;
                for (auto at = run.out.find("\r\n            rack\r\n"); at != std::string::npos;
                     at = run.out.find("\r\n            rack\r\n", at + 1)) {
                    ++spawns;
                }
                EXPECT_EQ(spawns, 3000u);
            };
        } else if (shape == Crowded::WordsFillTheMap && megabytes < 64) {
            // A spawn point for every seven bytes: tables of a few times the map, read in full.
            row.args = {"scan"};
            row.code = 0;
            const std::size_t words = WordsBeforeRack(static_cast<std::size_t>(megabytes) << 20);
            row.check = [words](const TempDir&, const CliRun& run) {
                EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
                          "WeaponSpawns - " + std::to_string(words));
            };
            row.warnings = "warning: " + std::to_string(words) +
                           " weapon spawn points share the uniquename \"rack\"\n";
        } else {
            // Thousands of names of the file's size, or a spawn point for every seven bytes of a
            // map so large that its tables would pass four times the map and 64 MiB.
            row.args = {shape == Crowded::LongUniquename ? "scan" : "loadout"};
            row.code = 2;
            row.errorWords = {"map.vmf", "damaged", "weapon"};
        }
        // Tables of 40 bytes for every seven bytes of the map, and their listing.
        row.peakPerMapByte = shape == Crowded::WordsFillTheMap && row.code == 0 ? 8 : 4;
        rows.push_back(std::move(row));
    }
}

const BadInputRow FixedRows[] = {
    // Maps that cannot be read.
    {"EmptyEditorMap", File("map.vmf", ""), {}, {"scan"}, 1, {"No qm_entites found."}},
    // A .bsp without spawn points that does not begin as a compiled map is most likely none:
    // the user is told so, as an error, rather than only that it holds no spawn point.
    {"EmptyCompiledMap",
     File("map.bsp", ""),
     {},
     {"scan"},
     2,
     {"tambrix-cli: \"", "map.bsp\" does not start as a compiled map does."}},
    {"FourByteCompiledMap",
     File("map.bsp", "\x01\x02\x03\x04"),
     {},
     {"loadout"},
     2,
     {"map.bsp\" does not start as a compiled map does."}},
    {"TextFileAsCompiledMap",
     File("notes.bsp", "version https://git-lfs.github.com/spec/v1\noid sha256:0\n"),
     {},
     {"check"},
     2,
     {"notes.bsp\" does not start as a compiled map does."}},
    {"SpawnersInAFileWithoutTheHeader",
     File("map.bsp", SpawnerEntities),
     {},
     {"scan"},
     0,
     {},
     OutputContains("WeaponSpawns - 1\nrack\n")},
    {"FolderAsMap", Folder("maps.vmf"), {}, {"scan"}, 2, {"maps.vmf", "folder"}},
    {"MissingMap", Missing("absent.bsp"), {}, {"scan"}, 2, {"absent.bsp", "does not exist"}},
    {"MapWithoutReadPermission",
     Unreadable("locked.vmf", OneSpawnerVmf),
     {},
     {"scan"},
     2,
     {"locked.vmf"},
     {},
     {},
     true},
    {"UnknownExtension",
     File("map.txt", OneSpawnerVmf),
     {},
     {"scan"},
     2,
     {"map.txt", ".bsp", ".vmf"}},
    {"MapOf2GiB",
     Sparse("huge.bsp", std::uintmax_t{1} << 31),
     {},
     {"scan"},
     2,
     {"huge.bsp", "too large"}},
    // Damaged compiled maps: the entity text is searched whatever the header says. Without a
    // spawn point, a header or entity lump that runs past the end of the file says that the
    // compiler has not finished it.
    {"TruncatedCompiledHeader",
     File("map.bsp", "VBSP\x14\0\0\0\x04\x04"s),
     {},
     {"scan"},
     2,
     {"tambrix-cli: \"", "map.bsp\" is cut short: it ends inside its header."}},
    {"EntityLumpPastTheEndWithoutSpawnPoint",
     File("map.bsp", BspHeader(1036, 4096) + "{\n\"classname\" \"worldspawn\"\n}\n"),
     {},
     {"loadout"},
     2,
     {"map.bsp\" is cut short: its entity lump runs past the end of the file."}},
    {"EntityLumpPastTheEnd",
     File("map.bsp", BspHeader(0x7FFFFF00, 4096) + SpawnerEntities),
     {},
     {"scan"},
     0,
     {},
     OutputContains("WeaponSpawns - 1\nrack\n")},
    {"EntityLumpWithNegativeLength",
     File("map.bsp", BspHeader(1036, -64) + SpawnerEntities),
     {},
     {"scan"},
     0,
     {},
     OutputContains("WeaponSpawns - 1\nrack\n")},
    {"CompressedLumpRunningPastTheEnd",
     File("lzma.bsp",
          BspHeader(1036, 64) + "LZMA\xe8\x03\0\0\xff\xff\xff\x7f]\0\0\x01\0"s + Garbage(47)),
     {},
     {"scan"},
     2,
     {"lzma.bsp"}},
    {"BinaryGarbageCompiled",
     File("map.bsp", Garbage(65536)),
     {},
     {"scan", "--json"},
     2,
     {"map.bsp\" does not start as a compiled map does."}},
    {"BinaryGarbageEditor",
     File("map.vmf", Garbage(65536)),
     {},
     {"scan"},
     1,
     {"No qm_entites found."}},
    {"EditorMapOfOnlyTheWordEntity",
     File("map.vmf", "entity"),
     {},
     {"scan"},
     1,
     {"No qm_entites found."}},
    {"NulInsideUniquename",
     File("map.vmf", "entity\n{\n\"classname\" \"qm_weaponspawner\"\n"
                     "\"uniquename\" \"a\0b\"\neditor\n{\n}\n}\n"s),
     {},
     {"loadout"},
     0,
     {},
     OutputContains("\r\n            a\0b\r\n"s)},
    // Settings files.
    {"SettingsWith100000Keys",
     File("map.vmf", OneSpawnerVmf),
     Settings(ManyKeys()),
     {"loadout", "--set", "rack=weapon_beta"},
     0,
     {},
     OutputContains("\"weapon_beta\"")},
    {"SettingsLineOf1MB",
     File("map.vmf", OneSpawnerVmf),
     Settings([] {
         auto settings = WithWeaponLines("3=" + std::string(1 << 20, 'x') + "\n");
         settings.replace(settings.find("count=3"), 7, "count=4");
         return settings;
     }()),
     {"loadout", "--set", "rack=" + Long749},
     0,
     {},
     OutputContains("\"" + Long749 + "\"")},
    {"SettingsWithoutFinalLineBreak",
     File("map.vmf", OneSpawnerVmf),
     Settings("[weapons]\ncount=2\n0=None\n1=weapon_alpha\n[items]\ncount=0\n[entdelay]\n"
              "min=1\nmax=60"),
     {"loadout", "--set", "rack=weapon_alpha@60"},
     0,
     {},
     OutputContains("delay  \"60.0\"")},
    {"SettingsWithCrOnlyLineBreaks",
     File("map.vmf", OneSpawnerVmf),
     Settings(WithCrOnly()),
     {"loadout", "--set", "rack=weapon_alpha@60"},
     0,
     {},
     OutputContains("delay  \"60.0\"")},
    {"SettingsCount32767WithoutKeys",
     File("map.vmf", OneSpawnerVmf),
     Settings("[weapons]\ncount=32767\n[items]\ncount=32767\n[entdelay]\nmin=0\nmax=1\n"),
     {"loadout", "--set", "rack=@1"},
     0,
     {},
     OutputContains("delay  \"1.0\"")},
    {"SettingsCountNotANumber",
     File("map.vmf", OneSpawnerVmf),
     Settings("[weapons]\ncount=lots\n[items]\ncount=0\n[entdelay]\nmin=1\nmax=60\n"),
     {"scan"},
     2,
     {"appinfo.ini", "count", "weapons", "not a whole number"}},
    {"SettingsWithoutMin",
     File("map.vmf", OneSpawnerVmf),
     Settings("[weapons]\ncount=0\n[items]\ncount=0\n[entdelay]\nmax=60\n"),
     {"scan"},
     2,
     {"appinfo.ini", "min", "missing"}},
    {"SettingsMaxOutOfRange",
     File("map.vmf", OneSpawnerVmf),
     Settings("[weapons]\ncount=0\n[items]\ncount=0\n[entdelay]\nmin=1\nmax=40000\n"),
     {"scan"},
     2,
     {"max", "40000", "not a whole number"}},
    {"SettingsFileMissing",
     File("map.vmf", OneSpawnerVmf),
     Missing("nowhere.ini"),
     {"scan"},
     2,
     {"nowhere.ini", "does not exist"}},
    {"SettingsFileIsAFolder",
     File("map.vmf", OneSpawnerVmf),
     Folder("settings.ini"),
     {"scan"},
     2,
     {"settings.ini", "folder"}},
    // Output files that cannot be written.
    {"OutputUnderMissingFolder",
     File("map.vmf", OneSpawnerVmf),
     {},
     {"loadout", "-o", "{dir}/no-such-folder/out.txt"},
     2,
     {"out.txt"},
     [](const TempDir& dir, const CliRun&) {
         EXPECT_FALSE(fs::exists(dir.path() / "no-such-folder"));
     }},
    {"OutputIsAFolder",
     File("map.vmf", OneSpawnerVmf),
     {},
     {"loadout", "-o", "{dir}/a-folder"},
     2,
     {"a-folder"},
     [](const TempDir& dir, const CliRun&) {
         EXPECT_TRUE(fs::is_directory(dir.path() / "a-folder"));
         EXPECT_TRUE(fs::is_empty(dir.path() / "a-folder"));
     }},
    {"OutputWriteFailsMidway",
     File("map.vmf", OneSpawnerVmf),
     {},
     {"loadout", "-o", "{dir}/saved.txt"},
     2,
     {"saved.txt"},
     OldFileIntact(),
     core::WriteFaults{std::size_t{40}, false}},
    {"OutputRenameFails",
     File("map.vmf", OneSpawnerVmf),
     {},
     {"loadout", "-o", "{dir}/saved.txt"},
     2,
     {"saved.txt"},
     OldFileIntact(),
     core::WriteFaults{std::nullopt, true}},
    // Refused for everyone, the super-user included: the file has no write permission.
    {"OutputFileIsReadOnly",
     File("map.vmf", OneSpawnerVmf),
     {},
     {"loadout", "-o", "{dir}/locked.txt"},
     2,
     {"locked.txt", "read-only"},
     [](const TempDir& dir, const CliRun&) {
         EXPECT_EQ(ReadBytes(dir.path() / "locked.txt"), OldFile);
         EXPECT_EQ(fs::status(dir.path() / "locked.txt").permissions(),
                   fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     }},
    {"OutputKeptWhenSetNamesNoSpawnPoint",
     File("map.vmf", OneSpawnerVmf),
     {},
     {"loadout", "--set", "nosuch=weapon_alpha", "-o", "{dir}/saved.txt"},
     2,
     {"nosuch"},
     OldFileIntact()},
    // Arguments.
    {"NoCommand", File("map.vmf", OneSpawnerVmf), {}, {}, 2, {"subcommand"}},
    {"UnknownOption",
     File("map.vmf", OneSpawnerVmf),
     {},
     {"scan", "--frobnicate"},
     2,
     {"--frobnicate"}},
    {"UnknownColourMode",
     File("map.vmf", OneSpawnerVmf),
     {},
     {"loadout", "--color=sometimes"},
     2,
     {"sometimes"}},
    {"SetWithoutEquals",
     File("map.vmf", OneSpawnerVmf),
     {},
     {"loadout", "--set", "rack"},
     2,
     {"rack", "NAME=ENTITY"}},
    {"SetOfUnknownEntity",
     File("map.vmf", OneSpawnerVmf),
     {},
     {"loadout", "--set", "rack=weapon_gamma"},
     2,
     {"weapon_gamma", "weapon pick list"}},
    {"SetDelayOutOfRange",
     File("map.vmf", OneSpawnerVmf),
     {},
     {"loadout", "--set", "rack=weapon_alpha@61"},
     2,
     {"61", "1 to 60"}},
    {"SetMatchingMatchesNothing",
     File("map.vmf", OneSpawnerVmf),
     {},
     {"loadout", "--set-matching", "rock*=weapon_alpha", "-o", "{dir}/saved.txt"},
     2,
     {"--set-matching", "no weapon or item spawn point matching \"rock*\""},
     OldFileIntact()},
    {"SetMatchingEmptyPattern",
     File("map.vmf", OneSpawnerVmf),
     {},
     {"loadout", "--set-matching", "=weapon_alpha"},
     2,
     {"--set-matching", "the pattern is empty"}},
    {"SetDelayNotWhole",
     File("map.vmf", OneSpawnerVmf),
     {},
     {"loadout", "--set", "rack=weapon_alpha@2.5"},
     2,
     {"2.5", "not a whole number"}},
};

std::vector<BadInputRow> AllRows() {
    std::vector<BadInputRow> rows(std::begin(FixedRows), std::end(FixedRows));
    for (const Crowded shape :
         {Crowded::LongStretch, Crowded::LongUniquename, Crowded::WordsFillTheMap}) {
        AddCrowded(rows, shape);
    }
    return rows;
}

void PrintTo(const BadInputRow& row, std::ostream* out) {
    *out << row.name;
}

class BadInputTest : public ::testing::TestWithParam<BadInputRow> {};

TEST_P(BadInputTest, EndsWithTheOutcomeAUserCanActOn) {
    const auto& row = GetParam();
    if (const auto why = tambrix::test::WhyFilesStayReadable(); row.needsNonRoot && why) {
        GTEST_SKIP() << *why;
    }
    TempDir dir;
    const auto map = row.map(dir);
    const auto settings = row.settings ? row.settings(dir) : dir.Write("good.ini", GoodSettings);
    std::vector<std::string> args;
    for (auto arg : row.args) {
        if (arg == "{dir}/saved.txt") {
            dir.Write("saved.txt", OldFile);
        } else if (arg == "{dir}/locked.txt") {
            chmod(dir.Write("locked.txt", OldFile).c_str(), 0444);
        } else if (arg == "{dir}/a-folder") {
            fs::create_directory(dir.path() / "a-folder");
        }
        if (const auto at = arg.find("{dir}"); at != std::string::npos) {
            arg.replace(at, 5, dir.path().string());
        }
        args.push_back(arg);
    }
    if (!args.empty()) {
        args.insert(args.begin() + 1, {map, "--settings", settings});
    }
    const auto run = RunInProcess(args, false, row.faults);

    EXPECT_EQ(run.code, row.code) << run.err;
    if (row.code == ExitSuccess) {
        EXPECT_EQ(run.err, row.warnings);
    } else {
        EXPECT_EQ(run.out, "") << "no output may be printed when the run fails";
        const auto lines = Lines(run.err);
        ASSERT_EQ(lines.size(), 1u) << run.err;
        for (const auto& word : row.errorWords) {
            EXPECT_NE(lines[0].find(word), std::string::npos) << word << " in: " << lines[0];
        }
    }
    if (row.check) {
        row.check(dir, run);
    }
    // Windows gives a finished child's peak memory unreliably (under Wine often none at all).
#if !defined(__SANITIZE_ADDRESS__) && !defined(_WIN32)
    if (row.peakPerMapByte > 0) {
        std::vector<std::string> small = args;
        small[1] = dir.Write("small.vmf", OneSpawnerVmf);
        const CliRun base = RunProgram(small);
        const CliRun measured = RunProgram(args);
        EXPECT_EQ(measured.code, row.code) << measured.err;
        const double extra =
            static_cast<double>(measured.peakKilobytes - base.peakKilobytes) * 1024;
        const auto mapBytes = static_cast<double>(fs::file_size(map));
        EXPECT_LE(extra, row.peakPerMapByte * mapBytes)
            << measured.peakKilobytes << " kB at the peak, " << base.peakKilobytes
            << " kB on a one-spawner map";
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Cli, BadInputTest, ::testing::ValuesIn(AllRows()), RowName());

} // namespace
} // namespace tambrix::cli::test
