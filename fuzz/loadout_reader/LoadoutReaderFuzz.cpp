// Feeds arbitrary bytes to the loadout reader and applies what it reads to a small map. A text
// that reads without error must write back (in the program's layout) to a text that reads again
// to the same blocks, and writing that again must give the same bytes; a refused text must say
// on which line and why. Applying must leave every delay inside the settings' range or as it
// was, every choice a position of its pick list or as it was.

#include "core/MapState.h"
#include "core/SettingsStore.h"
#include "loadout/LoadoutImport.h"
#include "loadout/LoadoutReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tambrix;

constexpr std::int16_t MinDelay = -5;
constexpr std::int16_t MaxDelay = 60;
constexpr std::int16_t Untouched = 1000; // outside the range: a delay no import can give

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

/// The same blocks, the lines where they stand aside.
bool SameBlocks(const std::vector<loadout::LoadoutBlock>& a,
                const std::vector<loadout::LoadoutBlock>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].Name != b[i].Name || a[i].Delay != b[i].Delay ||
            a[i].HasEntities != b[i].HasEntities || a[i].Entity != b[i].Entity) {
            return false;
        }
    }
    return true;
}

/// A map whose spawn points carry the names of the blocks read, twice for every third, and one
/// name of its own.
core::MapState MapFor(const loadout::LoadoutFile& file) {
    core::MapState state;
    core::ResetMapState(state);
    const auto fill = [](std::vector<core::SpawnSlot>& table, std::int32_t& count,
                         const std::vector<loadout::LoadoutBlock>& blocks) {
        table.clear();
        for (std::size_t i = 0; i < blocks.size() && i < 64; ++i) {
            table.push_back({Untouched, -1, blocks[i].Name});
            if (i % 3 == 0) {
                table.push_back({Untouched, -1, blocks[i].Name});
            }
        }
        table.push_back({Untouched, -1, "only_in_the_map"});
        count = static_cast<std::int32_t>(table.size());
    };
    fill(state.WeaponSpawns, state.WeaponSpawnCount, file.WeaponBlocks);
    fill(state.ItemSpawns, state.ItemSpawnCount, file.ItemBlocks);
    return state;
}

void CheckApplied(const std::vector<core::SpawnSlot>& table, const std::vector<std::string>& list) {
    for (const core::SpawnSlot& slot : table) {
        Require(slot.Delay == Untouched || (slot.Delay >= MinDelay && slot.Delay <= MaxDelay),
                "a delay outside the range was applied");
        Require(slot.Choice == -1 ||
                    (slot.Choice >= 0 && static_cast<std::size_t>(slot.Choice) < list.size()),
                "a choice outside the pick list was applied");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto read = loadout::ReadLoadoutText(text);
    if (!read) {
        Require(read.error().message.rfind("line ", 0) == 0, "an error without its line");
        return 0;
    }
    const loadout::LoadoutFile& file = read.value();
    const std::string written = loadout::WriteLoadoutBlocks(file);
    const auto again = loadout::ReadLoadoutText(written);
    Require(again.ok(), "the written blocks do not read back");
    Require(SameBlocks(again.value().WeaponBlocks, file.WeaponBlocks) &&
                SameBlocks(again.value().ItemBlocks, file.ItemBlocks),
            "the written blocks read back otherwise");
    Require(again.value().Ignored.empty(), "the written blocks have parts that are ignored");
    Require(loadout::WriteLoadoutBlocks(again.value()) == written, "writing twice differs");

    core::PickLists lists;
    lists.WeaponChoices = {"None", "weapon_alpha", "WEAPON_ALPHA", "weapon beta"};
    lists.ItemChoices = {"None", "item_alpha"};
    core::MapState state = MapFor(file);
    const auto report = loadout::ApplyLoadout(state, file, lists, MaxDelay, MinDelay);
    CheckApplied(state.WeaponSpawns, lists.WeaponChoices);
    CheckApplied(state.ItemSpawns, lists.ItemChoices);
    Require(report.SpawnPointsSet <= state.WeaponSpawnCount + state.ItemSpawnCount,
            "more spawn points set than the map has");
    for (std::size_t i = 1; i < report.Findings.size(); ++i) {
        Require(report.Findings[i - 1].Kind <= report.Findings[i].Kind, "findings out of order");
    }
    return 0;
}
