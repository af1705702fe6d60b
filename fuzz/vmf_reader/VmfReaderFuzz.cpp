// Feeds arbitrary bytes to the editor-map steps as if they were a .vmf file: splitting into
// entity blocks, sorting the blocks into spawn points, and reading uniquenames. Besides the
// sanitizers, it checks what the later steps rely on: the counts agree with the tables, which hold
// exactly the spawn points of the blocks in block order, a block never holds the brace that ends
// it, and a uniquename never holds a double quote; a collection is only refused, leaving the state
// alone, when its tables would be larger than the map. A second
// splitting has a window handler close the map or open another one during a yield, as the user
// can while a large map is read; the splitting must then leave the state as the handler made it.

#include "core/MapState.h"
#include "readers/MapLoader.h"
#include "readers/VmfReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tambrix;

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

std::size_t CountOf(std::string_view text, std::string_view word) {
    std::size_t count = 0;
    for (auto at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        ++count;
    }
    return count;
}

void CheckSpawns(const std::vector<core::SpawnSlot>& spawns, std::int32_t count,
                 std::int16_t delay) {
    Require(count >= 0, "negative spawn count");
    Require(static_cast<std::size_t>(count) <= spawns.size(), "spawn count beyond its table");
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        Require(spawns[i].Delay == delay, "new spawn point without the default delay");
        Require(spawns[i].Choice == 0, "new spawn point with a choice");
        Require(spawns[i].UniqueName.find('"') == std::string::npos, "uniquename holds a quote");
    }
}

bool SameState(const core::MapState& a, const core::MapState& b) {
    return a.MapText == b.MapText && a.EntityBlocks == b.EntityBlocks &&
           a.EntityBlockCount == b.EntityBlockCount && a.WeaponSpawnCount == b.WeaponSpawnCount &&
           a.ItemSpawnCount == b.ItemSpawnCount && a.WeaponSpawns == b.WeaponSpawns &&
           a.ItemSpawns == b.ItemSpawns;
}

/// Splits `text` again with a handler that, at one yield chosen from the input's size, closes the
/// map or opens another (the input turned by one byte, or a map of the same size without
/// entities) the way the window does: reset, read, split, collect.
void SplitWithInterruption(const std::string& text) {
    core::MapState state;
    core::ResetMapState(state);
    state.MapText = text;
    const std::size_t when = 1 + text.size() % 3;
    const std::size_t action = (text.size() / 3) % 3;
    std::size_t yields = 0;
    bool interrupted = false;
    core::MapState made;
    readers::SplitVmfEntities(state, [&](std::size_t, std::size_t) {
        if (++yields != when) {
            return;
        }
        interrupted = true;
        core::ResetMapState(state);
        if (action == 1) {
            state.MapText = text.substr(1) + text.front();
        } else if (action == 2) {
            state.MapText.assign(text.size(), 'x');
        }
        if (action != 0) {
            readers::SplitVmfEntities(state);
            static_cast<void>(readers::CollectSpawners(state, readers::MapKind::Editor, 1, 1));
        }
        made = state;
    });
    if (interrupted) {
        Require(SameState(state, made), "splitting went on over the state a handler made");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::int16_t weaponDelay = 7;
    constexpr std::int16_t itemDelay = -3;

    core::MapState state;
    core::ResetMapState(state);
    state.MapText.assign(reinterpret_cast<const char*>(data), size);
    const std::string original(state.MapText.View());

    std::size_t yields = 0;
    readers::SplitVmfEntities(state, [&](std::size_t position, std::size_t total) {
        Require(position < total && total == original.size(), "yield outside the map text");
        ++yields;
    });

    Require(state.MapText == original, "splitting changed the map text");
    Require(state.EntityBlockCount >= 0, "negative block count");
    const auto blocks = static_cast<std::size_t>(state.EntityBlockCount);
    Require(blocks <= state.EntityBlocks.size(), "block count beyond the block list");
    Require(blocks <= CountOf(original, "entity"), "more blocks than occurrences of the word");
    // One yield per occurrence reached: each block's, and one more when the splitting stops at an
    // occurrence with no "{" after it.
    Require(yields == blocks || yields == blocks + 1, "one yield per block");

    // What the tables must hold, worked out from each run of equal blocks (the same stretch for
    // several occurrences) once, so that this stays linear in the input like the reader.
    struct Spawner {
        bool weapon;
        std::string name;
        std::size_t repeats;
        core::EditorId id;
    };
    std::vector<Spawner> spawners;
    std::size_t weapons = 0;
    std::size_t items = 0;
    std::uint64_t tableBytes = 0;
    std::size_t start = 0;
    for (const core::EntityBlockList::Run& run : state.EntityBlocks.Runs()) {
        Require(run.End > start, "an empty run of blocks");
        Require(std::uint64_t{run.Block.Start} + run.Block.Length <= original.size(),
                "block outside the map text");
        const std::size_t repeats = run.End - start;
        const std::string_view text = core::BlockText(state, run.Block);
        if (start < blocks) {
            Require(text.find('{') == std::string_view::npos, "block holds a brace");
            Require(text.size() < original.size(), "block longer than the map");
        }
        start = run.End;
        const bool weapon = text.find("qm_weaponspawner") != std::string_view::npos;
        if (!weapon && text.find("qm_itemspawner") == std::string_view::npos) {
            continue;
        }
        std::string name = readers::UniqueNameOf(text);
        Require(name.find('"') == std::string::npos, "uniquename holds a quote");
        Require(name.size() < text.size() || name.empty(), "uniquename longer than its block");
        (weapon ? weapons : items) += repeats;
        tableBytes += repeats * (sizeof(core::SpawnSlot) + name.size());
        spawners.push_back(Spawner{weapon, std::move(name), repeats,
                                   readers::EditorIdOf(text, readers::MapKind::Editor)});
    }
    Require(start == state.EntityBlocks.size(), "runs do not make up the block list");

    const core::MapState split = state;
    const core::Status collected =
        readers::CollectSpawners(state, readers::MapKind::Editor, weaponDelay, itemDelay);
    if (!collected) {
        // Only tables far larger than the map are refused, and the state then stays as it was.
        Require(collected.error().message.find("damaged") != std::string::npos,
                "refusal without saying the entity text is damaged");
        Require(SameState(state, split), "a refused collection changed the state");
        Require(tableBytes > original.size() / 2, "tables smaller than the map refused");
    } else {
        CheckSpawns(state.WeaponSpawns, state.WeaponSpawnCount, weaponDelay);
        CheckSpawns(state.ItemSpawns, state.ItemSpawnCount, itemDelay);
        Require(state.WeaponSpawnCount == static_cast<std::int32_t>(weapons) &&
                    state.ItemSpawnCount == static_cast<std::int32_t>(items),
                "spawn counts differ from the blocks");
        std::size_t weapon = 0;
        std::size_t item = 0;
        for (const Spawner& spawner : spawners) {
            for (std::size_t k = 0; k < spawner.repeats; ++k) {
                const auto& slot =
                    spawner.weapon ? state.WeaponSpawns[weapon++] : state.ItemSpawns[item++];
                Require(slot.UniqueName == spawner.name, "uniquename differs from its block's");
                Require(slot.EditorId == spawner.id, "editor id differs from its block's");
            }
        }
    }

    if (yields > 0) {
        SplitWithInterruption(original);
    }
    return 0;
}
