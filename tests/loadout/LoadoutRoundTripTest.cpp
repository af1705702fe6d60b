// A loadout saved from a map, imported onto the same map freshly opened, saves again to the same
// bytes: over the example maps, the maps of the golden cases, and the real maps beside the
// project with spawn points added here, each with random delays and choices.

#include "TempDir.h"

#include "core/MapState.h"
#include "loadout/LoadoutImport.h"
#include "loadout/LoadoutReader.h"
#include "loadout/LoadoutWriter.h"
#include "readers/BspReader.h"
#include "readers/VmfReader.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace tambrix::loadout {
namespace {

namespace fs = std::filesystem;
using tambrix::test::ReadBytes;
using tambrix::test::TempDir;

constexpr std::int16_t MinDelay = -3;
constexpr std::int16_t MaxDelay = 60;

/// Pick lists with entries that differ only in letter case, blanks and code-page bytes, and a
/// repeated entry.
core::PickLists Lists() {
    core::PickLists lists;
    lists.WeaponChoices = {"None",         "weapon_alpha", "weapon_beta", "WEAPON_ALPHA",
                           "weapon blank", "w\xE9\xFF",    "weapon_beta"};
    lists.ItemChoices = {"None", "item_alpha", "Item_Alpha", "item \x80"};
    return lists;
}

core::Status Open(core::MapState& state, const fs::path& path) {
    core::ResetMapState(state);
    return path.extension() == ".bsp" ? readers::OpenBsp(state, path.string(), MinDelay, MinDelay)
                                      : readers::OpenVmf(state, path.string(), MinDelay, MinDelay);
}

/// A name the loadout text carries unchanged: no double quote, brace, line break or "//", no
/// blank at either end. The empty name reads back as well.
bool Carried(const std::string& name) {
    if (!name.empty() && (name.front() == ' ' || name.front() == '\t' || name.back() == ' ' ||
                          name.back() == '\t')) {
        return false;
    }
    return name.find_first_of("\"{}\r\n") == std::string::npos &&
           name.find("//") == std::string::npos;
}

bool AllCarried(const core::MapState& state) {
    const auto carried = [](const std::vector<core::SpawnSlot>& table, std::int32_t count) {
        return std::all_of(table.begin(), table.begin() + count,
                           [](const core::SpawnSlot& slot) { return Carried(slot.UniqueName); });
    };
    return carried(state.WeaponSpawns, state.WeaponSpawnCount) &&
           carried(state.ItemSpawns, state.ItemSpawnCount);
}

void Randomise(core::MapState& state, const core::PickLists& lists, std::mt19937& random) {
    std::uniform_int_distribution<int> delay(MinDelay, MaxDelay);
    const auto set = [&](std::vector<core::SpawnSlot>& table, std::int32_t count,
                         const std::vector<std::string>& choices) {
        std::uniform_int_distribution<int> choice(0, static_cast<int>(choices.size()) - 1);
        for (std::int32_t i = 0; i < count; ++i) {
            auto& slot = table[static_cast<std::size_t>(i)];
            slot.Delay = static_cast<std::int16_t>(delay(random));
            slot.Choice = static_cast<std::int16_t>(choice(random));
        }
    };
    set(state.WeaponSpawns, state.WeaponSpawnCount, lists.WeaponChoices);
    set(state.ItemSpawns, state.ItemSpawnCount, lists.ItemChoices);
}

/// Saves the map's loadout with random values, imports it onto the map opened afresh and saves
/// again. Only names given more than once may be reported.
void ExpectRoundTrip(const fs::path& map, std::uint32_t seed) {
    SCOPED_TRACE(map.string());
    const core::PickLists lists = Lists();
    std::mt19937 random(seed);
    for (int round = 0; round < 3; ++round) {
        core::MapState edited;
        ASSERT_TRUE(Open(edited, map));
        ASSERT_GT(edited.WeaponSpawnCount + edited.ItemSpawnCount, 0);
        Randomise(edited, lists, random);
        const std::string saved = BuildLoadoutText(edited, lists) + "\r\n";

        core::MapState fresh;
        ASSERT_TRUE(Open(fresh, map));
        const auto read = ReadLoadoutText(saved);
        ASSERT_TRUE(read) << read.error().message;
        const ImportReport report = ApplyLoadout(fresh, read.value(), lists, MinDelay, MaxDelay);
        for (const ImportFinding& finding : report.Findings) {
            EXPECT_EQ(finding.Kind, FindingKind::RepeatedName) << FindingLine(finding);
        }
        EXPECT_EQ(report.SpawnPointsSet, fresh.WeaponSpawnCount + fresh.ItemSpawnCount);
        EXPECT_EQ(BuildLoadoutText(fresh, lists) + "\r\n", saved);
        EXPECT_EQ(WriteLoadoutBlocks(read.value()) + "\r\n", saved);
    }
}

std::vector<fs::path> MapsIn(const fs::path& folder, bool recursive) {
    std::vector<fs::path> maps;
    if (!fs::is_directory(folder)) {
        return maps;
    }
    const auto add = [&maps](const fs::path& path) {
        if (path.extension() == ".vmf" || path.extension() == ".bsp") {
            maps.push_back(path);
        }
    };
    if (recursive) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            add(entry.path());
        }
    } else {
        for (const auto& entry : fs::directory_iterator(folder)) {
            add(entry.path());
        }
    }
    std::sort(maps.begin(), maps.end());
    return maps;
}

TEST(LoadoutRoundTrip, ExampleAndGoldenMapsSaveTheSameBytesAfterImport) {
    std::vector<fs::path> maps = MapsIn(TAMBRIX_EXAMPLES_DIR, false);
    const auto golden = MapsIn(fs::path(TAMBRIX_TEST_DATA_DIR) / "golden", true);
    maps.insert(maps.end(), golden.begin(), golden.end());
    int checked = 0;
    for (const fs::path& map : maps) {
        core::MapState state;
        ASSERT_TRUE(Open(state, map)) << map;
        // A map without spawn points has no loadout to carry.
        const bool hasSpawnPoints = state.WeaponSpawnCount + state.ItemSpawnCount > 0;
        if (hasSpawnPoints && AllCarried(state)) {
            ExpectRoundTrip(map, static_cast<std::uint32_t>(checked) + 1);
            ++checked;
        }
    }
    EXPECT_GE(checked, 10); // both examples and nearly every golden map
}

/// A name drawn from letters, digits, inner blanks, code-page bytes and NUL, some drawn again
/// so that spawn points share them. Never the word the editor-map splitter looks for.
std::string RandomName(std::mt19937& random, std::vector<std::string>& drawn) {
    if (!drawn.empty() && random() % 5 == 0) {
        return drawn[random() % drawn.size()];
    }
    static constexpr char Inner[] = {'a',  'b', 'c',  'k',    'q',    'x',    'z',
                                     'A',  'Z', '0',  '7',    '_',    ' ',    ' ',
                                     '\t', '/', '\0', '\x80', '\xE9', '\xFF', '-'};
    static constexpr char Ends[] = {'a', 'b', 'k', 'Z', '9', '\xE9', '\0', '_'};
    std::string name(1, Ends[random() % sizeof Ends]);
    const std::size_t length = random() % 12;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = Inner[random() % sizeof Inner];
        if (c == '/' && name.back() == '/') {
            continue;
        }
        name += c;
    }
    if (name.size() > 1 || random() % 2 == 0) {
        name += Ends[random() % sizeof Ends];
    }
    drawn.push_back(name);
    return name;
}

/// The real map with weapon and item spawners added at its end: editor entities after the last
/// block of an editor map, an entity text after the lumps of a compiled map.
std::string WithSpawners(const fs::path& map, std::mt19937& random) {
    const bool compiled = map.extension() == ".bsp";
    std::string bytes = ReadBytes(map);
    std::vector<std::string> drawn;
    const int spawners = 5 + static_cast<int>(random() % 40);
    for (int i = 0; i < spawners; ++i) {
        const std::string classname = random() % 3 == 0 ? "qm_itemspawner" : "qm_weaponspawner";
        const std::string name = RandomName(random, drawn);
        if (compiled) {
            bytes += "{\n\"origin\" \"0 0 0\"\n\"uniquename\" \"" + name + "\"\n\"classname\" \"" +
                     classname + "\"\n}\n";
        } else {
            bytes += "entity\r\n{\r\n\t\"id\" \"9" + std::to_string(i) +
                     "\"\r\n\t\"classname\" \"" + classname + "\"\r\n\t\"uniquename\" \"" + name +
                     "\"\r\n}\r\n";
        }
    }
    return bytes;
}

TEST(LoadoutRoundTrip, RealMapsWithAddedSpawnPointsSaveTheSameBytesAfterImport) {
    const fs::path real = TAMBRIX_REAL_MAPS_DIR;
    const auto maps = MapsIn(real, false);
    if (maps.empty()) {
        GTEST_SKIP() << "no real maps at " << real << " (they are not part of the project)";
    }
    TempDir dir;
    std::uint32_t seed = 100;
    for (const fs::path& map : maps) {
        std::mt19937 random(seed++);
        const fs::path copy = dir.Write(map.filename().string(), WithSpawners(map, random));
        ExpectRoundTrip(copy, seed);
    }
}

} // namespace
} // namespace tambrix::loadout
