/*
 * Builds the maps and states that the reader tests work on, and takes them apart again. The
 * compiled-map helpers share one header layout: the entity lump's offset is at byte 8 and its
 * length at byte 12, both as little-endian 32-bit numbers. StateWithBlocks and BlockTexts convert
 * between a list of texts and the offset and length pairs of a state. ReadWholeCompiledMap runs
 * the reading steps in order, and ExpectSameReading compares two finished states.
 */
#include "ReaderTestSupport.h"

#include "readers/BspLumps.h"
#include "readers/BspReader.h"
#include "readers/MapLoader.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <gmock/gmock.h>
#include <iterator>
#include <system_error>

namespace tambrix::readers::test {
namespace {

// 4 bytes of signature and 4 of version, 64 lump entries of 16 bytes, and one closing 32-bit
// field: 8 + 1024 + 4 = 1036.
constexpr std::size_t HeaderSize = 8 + 64 * 16 + 4;

// Written byte by byte, so the order does not depend on the machine: 20 becomes 14 00 00 00 in
// hexadecimal. The four bytes must already exist, as indexing does not grow the string.
void PutI32(std::string& bytes, std::size_t at, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((bits >> (8 * i)) & 0xFFu);
    }
}

std::int32_t GetI32(std::string_view bytes, std::size_t at) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Goes through unsigned char because a plain char may be signed; byte 0xFF would then
        // widen to 0xFFFFFFFF and set the higher bytes as well.
        bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return static_cast<std::int32_t>(bits);
}

} // namespace

std::vector<std::filesystem::path> RealMapFiles(std::string_view extension) {
    const std::filesystem::path folder = TAMBRIX_REAL_MAPS_DIR;
    std::vector<std::filesystem::path> maps;
    std::error_code error;
    // With an error code, a folder that is absent gives an empty list instead of an exception.
    if (!std::filesystem::is_directory(folder, error)) {
        return maps;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::filesystem::path& path = entry.path();
        const std::string kind = path.extension().string();
        if ((kind == ".vmf" || kind == ".bsp") && (extension.empty() || kind == extension)) {
            maps.push_back(path);
        }
    }
    // Directory iteration has no defined order, so sorting keeps the order of the tests the same
    // on each run.
    std::sort(maps.begin(), maps.end());
    return maps;
}

std::string NoRealMapsReason() {
    const std::filesystem::path folder = TAMBRIX_REAL_MAPS_DIR;
    if (!std::filesystem::is_directory(folder)) {
        return "no real maps at " + folder.string() + " (they are not part of the project)";
    }
    return "the real-map folder " + folder.string() + " holds no .vmf or .bsp";
}

core::MapState ResetState() {
    core::MapState state;
    core::ResetMapState(state);
    return state;
}

std::string MakeBsp(std::string_view entityLump) {
    std::string bsp(HeaderSize, '\0');
    bsp.replace(0, 4, "VBSP");
    PutI32(bsp, 4, 20);
    // Binary filler standing in for the geometry lumps, free of braces and quotes.
    std::string filler;
    for (int i = 0; i < 256; ++i) {
        char byte = static_cast<char>((i * 37 + 11) % 256);
        // As 37 is odd, the formula gives each of the 256 byte values once, these three included.
        // Left in, they could look like entity text to a reader that searches the whole file.
        if (byte == '{' || byte == '}' || byte == '"') {
            byte = '\x01';
        }
        filler.push_back(byte);
    }
    // Lump 1's entry starts at byte 24. It is filled in before the filler is appended, while the
    // size, 1036, is still the filler's start.
    PutI32(bsp, 8 + 16, static_cast<std::int32_t>(bsp.size()));
    PutI32(bsp, 8 + 16 + 4, static_cast<std::int32_t>(filler.size()));
    bsp += filler;
    // Same order again: 1036 + 256 = 1292 is where the entity lump will begin.
    SetEntityLumpEntry(bsp, static_cast<std::int32_t>(bsp.size()),
                       static_cast<std::int32_t>(entityLump.size()));
    bsp += entityLump;
    return bsp;
}

// Neither number is checked against the file, so a test can also write an entry that does not fit.
void SetEntityLumpEntry(std::string& bsp, std::int32_t offset, std::int32_t length) {
    PutI32(bsp, 8, offset);
    PutI32(bsp, 12, length);
}

std::string EntityLumpOf(std::string_view bsp) {
    const auto offset = static_cast<std::size_t>(GetI32(bsp, 8));
    const auto length = static_cast<std::size_t>(GetI32(bsp, 12));
    return std::string(bsp.substr(offset, length));
}

std::string WithEntityLump(std::string_view bsp, std::string_view lump) {
    std::string out(bsp);
    // The old lump is blanked so that nothing of its text is left anywhere in the file.
    const auto offset = static_cast<std::size_t>(GetI32(bsp, 8));
    const auto length = static_cast<std::size_t>(GetI32(bsp, 12));
    // Overwritten at equal length, so no other lump moves and its header entry stays right.
    out.replace(offset, length, length, '\0');
    SetEntityLumpEntry(out, static_cast<std::int32_t>(out.size()),
                       static_cast<std::int32_t>(lump.size()));
    out += lump;
    return out;
}

std::vector<std::string> BlockTexts(const core::MapState& state) {
    std::vector<std::string> texts;
    for (const core::EntityBlock& block : state.EntityBlocks) {
        texts.emplace_back(core::BlockText(state, block));
    }
    return texts;
}

core::MapState StateWithBlocks(const std::vector<std::string>& blocks) {
    core::MapState state = ResetState();
    // Drops whatever blocks a reset state holds, so that entry i is blocks[i].
    state.EntityBlocks.clear();
    for (const std::string& block : blocks) {
        // The offset is taken before the text is added: "ab" and "cde" give {0, 2} and {2, 3}.
        state.EntityBlocks.push_back(
            core::EntityBlock{static_cast<std::uint32_t>(state.MapText.size()),
                              static_cast<std::uint32_t>(block.size())});
        state.MapText += block;
    }
    return state;
}

std::vector<std::string> Names(const std::vector<core::SpawnSlot>& table, std::int32_t count) {
    std::vector<std::string> names;
    // Bounded by the table as well, so a count that is too large shortens the list instead of
    // reading past the end.
    for (std::int32_t i = 0; i < count && static_cast<std::size_t>(i) < table.size(); ++i) {
        names.push_back(table[static_cast<std::size_t>(i)].UniqueName);
    }
    return names;
}

bool ReadWholeCompiledMap(const std::string& path, core::MapState& state) {
    state = ResetState();
    bool read = static_cast<bool>(LoadMapText(state, path));
    if (read) {
        core::Result<std::optional<std::string>> decoded = DecodedEntityLump(state.MapText);
        read = static_cast<bool>(decoded);
        // The inner optional is empty when the lump is stored as plain text; MapText then stays
        // the whole file.
        if (read && decoded.value()) {
            state.MapText = *decoded.value();
        }
    }
    // Each step needs the result of the one before, so the first failure skips the rest.
    read = read && ExtractBspEntities(state) && CollectSpawners(state, MapKind::Compiled, 3, 8);
    if (!read) {
        core::ResetMapState(state);
    }
    return read;
}

void ExpectSameReading(const core::MapState& state, const core::MapState& expected) {
    EXPECT_EQ(state.MapText, expected.MapText);
    EXPECT_THAT(BlockTexts(state), ::testing::ElementsAreArray(BlockTexts(expected)));
    EXPECT_EQ(state.EntityBlockCount, expected.EntityBlockCount);
    EXPECT_EQ(state.WeaponSpawnCount, expected.WeaponSpawnCount);
    EXPECT_EQ(state.ItemSpawnCount, expected.ItemSpawnCount);
    EXPECT_EQ(state.WeaponSpawns, expected.WeaponSpawns);
    EXPECT_EQ(state.ItemSpawns, expected.ItemSpawns);
}

} // namespace tambrix::readers::test
