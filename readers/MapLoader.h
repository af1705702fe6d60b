#pragma once

#include "core/MapState.h"
#include "core/Result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tambrix::readers {

/// Largest map file read: positions inside a map text are 32-bit signed.
inline constexpr std::uint64_t MaxMapFileSize = 0x7FFFFFFFu;

/// Told between the pieces of a long read how far it has come (bytes read, size of the file), so
/// that a window can keep handling its events while a large map is read. Handlers it runs must
/// not touch the map state.
using ReadProgress = std::function<void(std::size_t done, std::size_t total)>;

/// Bytes read between two calls of a ReadProgress.
inline constexpr std::size_t ReadPieceSize = std::size_t{8} << 20;

/// The two kinds of map, each with its own reader: MapKind::Compiled (".bsp") and
/// MapKind::Editor (".vmf").
using MapKind = core::MapKind;

/// The kind of map a file is by its extension, in any letter case: ".bsp" compiled, ".vmf"
/// editor; nothing for any other file.
std::optional<MapKind> MapKindOf(const std::filesystem::path& path);

/// A map file open for reading, of `Size` bytes.
struct MapFile {
    std::filesystem::path Path;
    std::size_t Size = 0;
    std::ifstream Stream;
    std::size_t Position = 0; ///< where the next read of Stream begins

    /// Reads the `count` bytes at `offset` into `into`. Fails, saying how much of the file could
    /// be read, when the file ends before them (it may have changed since it was opened).
    core::Status Read(std::size_t offset, char* into, std::size_t count);
    /// The error of a read that got only `done` bytes of the file.
    core::Error ShortRead(std::size_t done) const;
};

/// Opens the map file at `path` for reading, with the checks of LoadMapText and its messages.
core::Result<MapFile> OpenMapForReading(const std::filesystem::path& path);

/// Makes state.MapText the whole file at `path`, one character per byte, read straight into one
/// text sized up front and never filled before: in one read, or with `progress` in pieces of
/// ReadPieceSize bytes, calling it after each. Fails with a message naming the file and the reason
/// (missing, a folder, no permission, unreadable, 2 GiB or larger); MapText is then left empty. A
/// `stop` that can be requested makes the read go in pieces of StoppablePieceSize bytes, looking
/// at it between them: once a stop is requested it gives CancelledError.
core::Status LoadMapText(core::MapState& state, const std::filesystem::path& path,
                         const ReadProgress& progress = {}, std::stop_token stop = {});

/// Bytes read between two looks at the stop request of LoadMapText.
inline constexpr std::size_t StoppablePieceSize = std::size_t{1} << 20;

/// Most memory the spawn tables of a map with a text of `textBytes` may take: four times the
/// text, and 64 MiB more. In a real map every spawn point has an entity of its own, some hundred
/// bytes or more, for the few dozen bytes of its entry, so its tables stay far below this; only
/// the same text counted over and over (as a damaged editor map gives with many "entity" before
/// the same two braces) comes near it, and below the bound even such a map is read in full.
std::uint64_t SpawnTableBudget(std::uint64_t textBytes);

/// Sorts state.EntityBlocks, cut from a map of `kind`, into the spawn tables: a block containing
/// "qm_weaponspawner" is a weapon spawn point, else one containing "qm_itemspawner" an item spawn
/// point. Each new entry takes the block's uniquename, its editor id (EditorIdOf), the default
/// delay of its kind and choice 0. Blocks that follow
/// each other with the same stretch are looked at once and give equal entries. Fails, changing
/// nothing, when the tables would take more than SpawnTableBudget of MapText: the message says
/// that the entity text of `mapName` is damaged. The spawn points are counted first, so that such
/// a map is refused before any entry is made and each table is made once at its final size.
core::Status CollectSpawners(core::MapState& state, MapKind kind, std::int16_t weaponDefaultDelay,
                             std::int16_t itemDefaultDelay, std::string_view mapName = "the map");

/// The uniquename value of a spawner block: the text between the first two double quotes that
/// follow the "uniquename" key (or position 12 of the block when there is no key). Empty when
/// fewer than two double quotes follow.
std::string UniqueNameOf(std::string_view block);

/// The editor id of a spawner block cut from a map of `kind`: the value of its "id" key (an
/// editor map) or its "hammerid" key (a compiled map), when it is a whole decimal number that
/// core::EditorId holds. Only the entity's own keys count: the quoted pairs from the block's start
/// (past the opening brace that begins a compiled map's block) up to the first thing that is not
/// such a pair, which in an editor map is the name of the entity's first sub-block (solid, editor,
/// connections), each with ids of its own. Nothing when the entity has no such key, or its value
/// is no such number.
core::EditorId EditorIdOf(std::string_view block, MapKind kind);

} // namespace tambrix::readers
