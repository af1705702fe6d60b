#include "readers/MapLoader.h"

#include "core/Paths.h"
#include "readers/Cancellation.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace tambrix::readers {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view WeaponLiteral = "qm_weaponspawner";
constexpr std::string_view ItemLiteral = "qm_itemspawner";
constexpr std::string_view UniqueNameKey = "\"uniquename\"";
constexpr std::string_view EditorIdKey = "\"id\"";
constexpr std::string_view CompiledIdKey = "\"hammerid\"";

core::Error MapError(const fs::path& path, const std::string& reason) {
    return core::Error{"The map file \"" + core::ShownFileName(path) +
                       "\" cannot be read: " + reason + "."};
}

enum class Kind : std::uint8_t { None, Weapon, Item };

Kind KindOf(std::string_view block) {
    if (block.find(WeaponLiteral) != std::string_view::npos) {
        return Kind::Weapon;
    }
    if (block.find(ItemLiteral) != std::string_view::npos) {
        return Kind::Item;
    }
    return Kind::None;
}

/// The uniquename of a spawner block, as a view into the block.
std::string_view NameIn(std::string_view block) {
    const std::size_t key = block.find(UniqueNameKey);
    // Without the key the search starts where it would behind a key at the block's start.
    const std::size_t from =
        key == std::string_view::npos ? UniqueNameKey.size() - 1 : key + UniqueNameKey.size();
    const std::size_t open = block.find('"', from);
    if (open == std::string_view::npos) {
        return {};
    }
    const std::size_t close = block.find('"', open + 1);
    if (close == std::string_view::npos) {
        return {};
    }
    return block.substr(open + 1, close - open - 1);
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/// A whole decimal number, optionally negative, that fills `text` exactly.
core::EditorId WholeId(std::string_view text) {
    std::int32_t value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        return {};
    }
    return value;
}

/// The value of the entity's own key `key` (quotes included) in `block`, as a view into it.
std::optional<std::string_view> OwnValue(std::string_view block, std::string_view key,
                                         bool openingBrace) {
    std::size_t at = 0;
    const auto skipSpace = [&] {
        while (at < block.size() && IsSpace(block[at])) {
            ++at;
        }
    };
    const auto quoted = [&]() -> std::optional<std::string_view> {
        // `at` stands on an opening quote.
        const std::size_t close = block.find('"', at + 1);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view text = block.substr(at, close + 1 - at);
        at = close + 1;
        return text;
    };
    skipSpace();
    if (openingBrace && at < block.size() && block[at] == '{') {
        ++at;
        skipSpace();
    }
    while (at < block.size() && block[at] == '"') {
        const std::optional<std::string_view> name = quoted();
        skipSpace();
        if (!name || at == block.size() || block[at] != '"') {
            return std::nullopt;
        }
        const std::optional<std::string_view> value = quoted();
        if (!value) {
            return std::nullopt;
        }
        if (*name == key) {
            return value->substr(1, value->size() - 2);
        }
        skipSpace();
    }
    return std::nullopt;
}

/// What one entry with a name of `length` bytes takes: the slot, and the name's own memory once
/// it is too long to live inside the string (with what the allocator adds to it).
std::uint64_t EntryBytes(std::size_t length) {
    constexpr std::size_t inPlace = 15;
    const std::uint64_t heap = length > inPlace ? (length + 1 + 8 + 15) / 16 * 16 : 0;
    return sizeof(core::SpawnSlot) + heap;
}

/// Goes through the runs of equal blocks, looking at the text of each run once, and calls
/// `take(kind, text, count)` for every run of spawner blocks.
template <class Take> void ForEachSpawnerRun(const core::MapState& state, Take take) {
    std::uint32_t start = 0;
    for (const core::EntityBlockList::Run& run : state.EntityBlocks.Runs()) {
        const std::string_view text = core::BlockText(state, run.Block);
        const Kind kind = KindOf(text);
        if (kind != Kind::None) {
            take(kind, text, std::size_t{run.End - start});
        }
        start = run.End;
    }
}

std::string MiB(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
    return text;
}

/// Makes the table ready for `added` more entries behind its first `count`.
void Prepare(std::vector<core::SpawnSlot>& table, std::int32_t count, std::size_t added) {
    if (added > 0) {
        table.resize(static_cast<std::size_t>(count));
        table.reserve(table.size() + added);
    }
}

} // namespace

std::optional<MapKind> MapKindOf(const std::filesystem::path& path) {
    std::string extension = core::ShownFileName(path.extension());
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    if (extension == ".bsp") {
        return MapKind::Compiled;
    }
    if (extension == ".vmf") {
        return MapKind::Editor;
    }
    return std::nullopt;
}

std::uint64_t SpawnTableBudget(std::uint64_t textBytes) {
    return 4 * textBytes + (std::uint64_t{64} << 20);
}

core::Result<MapFile> OpenMapForReading(const fs::path& file) {
    const fs::path& path = file;
    if (const auto why = core::WhyNotAFileName(file)) {
        return MapError(path, *why);
    }
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (status.type() == fs::file_type::not_found) {
        return MapError(path, "the file does not exist");
    }
    if (error) {
        return MapError(path, error.message());
    }
    if (status.type() == fs::file_type::directory) {
        return MapError(path, "it is a folder, not a file");
    }
    if (status.type() != fs::file_type::regular) {
        return MapError(path, "it is not a regular file");
    }
    const std::uintmax_t size = fs::file_size(file, error);
    if (error) {
        return MapError(path, error.message());
    }
    if (size > MaxMapFileSize) {
        return MapError(path, "it is " + std::to_string(size) +
                                  " bytes long; maps of 2 GiB or more are not supported");
    }

    errno = 0;
    MapFile opened;
    opened.Path = file;
    opened.Size = static_cast<std::size_t>(size);
    opened.Stream.open(file, std::ios::binary);
    if (!opened.Stream) {
        const int cause = errno;
        if (cause == EACCES || cause == EPERM) {
            return MapError(path, "permission denied");
        }
        return MapError(path, cause != 0 ? std::strerror(cause) : "the file cannot be opened");
    }
    return opened;
}

core::Status MapFile::Read(std::size_t offset, char* into, std::size_t count) {
    if (offset > Size || count > Size - offset) {
        return ShortRead(std::min(offset, Size));
    }
    if (offset != Position) {
        // Reads that follow each other need no seek, which would drop what the stream holds.
        Stream.clear();
        Stream.seekg(static_cast<std::streamoff>(offset));
    }
    Stream.read(into, static_cast<std::streamsize>(count));
    const auto got = static_cast<std::size_t>(std::max<std::streamsize>(Stream.gcount(), 0));
    Position = got == count ? offset + count : Size + 1; // after a short read: seek again
    if (got != count) {
        return ShortRead(offset + got);
    }
    return core::Ok{};
}

core::Error MapFile::ShortRead(std::size_t done) const {
    return MapError(Path, "only " + std::to_string(done) + " of its " + std::to_string(Size) +
                              " bytes could be read (the file may have changed meanwhile)");
}

core::Status LoadMapText(core::MapState& state, const fs::path& file, const ReadProgress& progress,
                         std::stop_token stop) {
    state.MapText.clear();
    core::Result<MapFile> opened = OpenMapForReading(file);
    if (!opened) {
        return opened.error();
    }
    MapFile& map = opened.value();
    const std::size_t total = map.Size;
    // Read straight into the text, whose bytes are never set before: no zero-filling of the
    // whole map, no copy through a buffer. In one read, or in pieces: of ReadPieceSize bytes with
    // `progress`, of StoppablePieceSize bytes when a stop can be requested, so that it is soon
    // seen.
    core::TextBuffer text;
    char* const bytes = text.Overwrite(total);
    const std::size_t piece = progress               ? ReadPieceSize
                              : stop.stop_possible() ? StoppablePieceSize
                                                     : total;
    std::size_t done = 0;
    while (done < total) {
        if (stop.stop_requested()) {
            return CancelledError();
        }
        const std::size_t wanted = std::min(piece, total - done);
        if (core::Status read = map.Read(done, bytes + done, wanted); !read) {
            return read;
        }
        done += wanted;
        if (progress) {
            if (stop.stop_requested()) {
                return CancelledError();
            }
            progress(done, total);
        }
    }
    if (stop.stop_requested()) {
        return CancelledError();
    }
    state.MapText = std::move(text);
    ++state.Revision;
    return core::Ok{};
}

core::Status CollectSpawners(core::MapState& state, MapKind mapKind,
                             std::int16_t weaponDefaultDelay, std::int16_t itemDefaultDelay,
                             std::string_view mapName) {
    // Counted first, so that a damaged map is refused before its tables are made, and each table
    // is made once at its final size.
    std::size_t weapons = 0;
    std::size_t items = 0;
    std::uint64_t bytes = 0;
    ForEachSpawnerRun(state, [&](Kind kind, std::string_view text, std::size_t count) {
        (kind == Kind::Weapon ? weapons : items) += count;
        bytes += count * EntryBytes(NameIn(text).size());
    });
    const std::uint64_t budget = SpawnTableBudget(state.MapText.size());
    if (bytes > budget) {
        return core::Error{"The entity text of " + std::string(mapName) + " is damaged: its " +
                           std::to_string(weapons) + " weapon and " + std::to_string(items) +
                           " item spawn points would take " + MiB(bytes) +
                           " of memory, far more than the " + MiB(state.MapText.size()) +
                           " of the map itself."};
    }
    Prepare(state.WeaponSpawns, state.WeaponSpawnCount, weapons);
    Prepare(state.ItemSpawns, state.ItemSpawnCount, items);
    ForEachSpawnerRun(state, [&](Kind kind, std::string_view text, std::size_t count) {
        const bool weapon = kind == Kind::Weapon;
        auto& table = weapon ? state.WeaponSpawns : state.ItemSpawns;
        const core::SpawnSlot slot{weapon ? weaponDefaultDelay : itemDefaultDelay, 0,
                                   std::string(NameIn(text)), EditorIdOf(text, mapKind)};
        table.insert(table.end(), count, slot);
        (weapon ? state.WeaponSpawnCount : state.ItemSpawnCount) +=
            static_cast<std::int32_t>(count);
    });
    return core::Ok{};
}

std::string UniqueNameOf(std::string_view block) {
    return std::string(NameIn(block));
}

core::EditorId EditorIdOf(std::string_view block, MapKind kind) {
    const bool compiled = kind == MapKind::Compiled;
    const std::optional<std::string_view> value =
        OwnValue(block, compiled ? CompiledIdKey : EditorIdKey, compiled);
    return value ? WholeId(*value) : core::EditorId();
}

} // namespace tambrix::readers
