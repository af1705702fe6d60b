/*
 * Shrinks a map state to the text its spawn points need, and adds up the memory a state takes.
 * KeepSpawnText goes through the block runs twice, first to total the bytes to keep, then to copy
 * them and record their new places. The state is replaced only after both passes, because
 * BlockText reads the old text and blocks through it.
 */
#include "readers/SpawnText.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tambrix::readers {
namespace {

constexpr std::string_view WeaponLiteral = "qm_weaponspawner";
constexpr std::string_view ItemLiteral = "qm_itemspawner";

bool IsSpawnBlock(std::string_view text) {
    return text.find(WeaponLiteral) != std::string_view::npos ||
           text.find(ItemLiteral) != std::string_view::npos;
}

std::size_t TableBytes(const std::vector<core::SpawnSlot>& table) {
    std::size_t bytes = table.capacity() * sizeof(core::SpawnSlot);
    for (const core::SpawnSlot& slot : table) {
        // A name longer than the string's own room has a block of its own.
        if (slot.UniqueName.capacity() > std::string().capacity()) {
            // The extra byte is for the terminating null, which capacity leaves out.
            bytes += slot.UniqueName.capacity() + 1;
        }
    }
    return bytes;
}

} // namespace

void KeepSpawnText(core::MapState& state) {
    std::size_t kept = 0;
    for (const core::EntityBlockList::Run& run : state.EntityBlocks.Runs()) {
        const std::string_view text = core::BlockText(state, run.Block);
        if (IsSpawnBlock(text)) {
            kept += text.size();
        }
    }
    core::TextBuffer text;
    char* out = text.Overwrite(kept);
    core::EntityBlockList blocks;
    std::uint32_t start = 0;
    std::uint32_t at = 0;
    for (const core::EntityBlockList::Run& run : state.EntityBlocks.Runs()) {
        const std::uint32_t count = run.End - start;
        start = run.End;
        const std::string_view block = core::BlockText(state, run.Block);
        if (!IsSpawnBlock(block)) {
            continue;
        }
        block.copy(out + at, block.size());
        // The bytes are stored once however long the run is: a 300-byte block repeated 3 times
        // takes 300 bytes of text and is still listed with a count of 3.
        blocks.Append(core::EntityBlock{at, static_cast<std::uint32_t>(block.size())}, count);
        at += static_cast<std::uint32_t>(block.size());
    }
    state.MapText = std::move(text);
    state.EntityBlocks = std::move(blocks);
    state.WeaponSpawns.shrink_to_fit();
    state.ItemSpawns.shrink_to_fit();
}

std::size_t ReadingBytes(const core::MapState& state) {
    // The tables and the path count by capacity, spare room included, the text and the runs by
    // their size.
    return sizeof(core::MapState) + TableBytes(state.WeaponSpawns) + TableBytes(state.ItemSpawns) +
           state.MapText.size() +
           state.EntityBlocks.Runs().size() * sizeof(core::EntityBlockList::Run) +
           state.MapPath.native().capacity() * sizeof(std::filesystem::path::value_type);
}

} // namespace tambrix::readers
