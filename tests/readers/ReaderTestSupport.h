#pragma once

#include "RowName.h"
#include "TempDir.h"

#include "core/MapState.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix::readers::test {

using tambrix::test::ReadBytes;
using tambrix::test::RowName;
using tambrix::test::TempDir;

/// The editor and compiled maps (".vmf", ".bsp") in the folder of maps that users made, read in
/// place (they are not part of the project), in the order of their names; only those ending in
/// `extension` when one is given. Empty when the folder is absent or holds none.
std::vector<std::filesystem::path> RealMapFiles(std::string_view extension = {});

/// Why RealMapFiles is empty, for a test that skips.
std::string NoRealMapsReason();

/// A map state as the window's close command leaves it before every reading.
core::MapState ResetState();

/// A compiled map: version 20 header, 64 lump entries, a lump of binary filler, then
/// `entityLump` as lump 0 (stored as given: plain text or an already compressed lump).
std::string MakeBsp(std::string_view entityLump);

/// Overwrites the offset and length of lump 0 in the header of `bsp`.
void SetEntityLumpEntry(std::string& bsp, std::int32_t offset, std::int32_t length);

/// The entity lump (lump 0) of a compiled map, by its header entry.
std::string EntityLumpOf(std::string_view bsp);

/// `bsp` with its entity lump replaced by `lump`, appended at the end of the file; the old
/// lump's bytes are zeroed.
std::string WithEntityLump(std::string_view bsp, std::string_view lump);

/// The text of every entry of state.EntityBlocks, in order.
std::vector<std::string> BlockTexts(const core::MapState& state);

/// A reset state whose EntityBlocks hold `blocks`, each its own stretch of MapText, which is their
/// texts one after another.
core::MapState StateWithBlocks(const std::vector<std::string>& blocks);

/// The names of the entries below the count of a spawn table.
std::vector<std::string> Names(const std::vector<core::SpawnSlot>& table, std::int32_t count);

/// What the compiled-map reader gives by reading the whole file: LoadMapText, the decoded entity
/// lump in the file's place when it is stored compressed, ExtractBspEntities, then
/// CollectSpawners with the delays 3 and 8; the state reset on failure. Gives whether it read.
bool ReadWholeCompiledMap(const std::string& path, core::MapState& state);

/// Expects `state` to hold what `expected` holds: the map text, the entity blocks, both tables
/// (blank entries included) and the counts.
void ExpectSameReading(const core::MapState& state, const core::MapState& expected);

} // namespace tambrix::readers::test
