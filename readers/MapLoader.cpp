#include "readers/MapLoader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tambrix::readers {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view WeaponLiteral = "qm_weaponspawner";
constexpr std::string_view ItemLiteral = "qm_itemspawner";
constexpr std::string_view UniqueNameKey = "\"uniquename\"";

core::Error MapError(const std::string& path, const std::string& reason) {
    return core::Error{"The map file \"" + path + "\" cannot be read: " + reason + "."};
}

fs::path PathOf(const std::string& path) {
    // Paths arrive as UTF-8 from the window and the command line.
    return fs::path(std::u8string(path.begin(), path.end()));
}

void MakeEntry(std::vector<core::SpawnSlot>& table, std::int32_t& count, std::int16_t delay,
               std::string_view block) {
    const auto index = static_cast<std::size_t>(count);
    table.resize(index + 1);
    table[index] = core::SpawnSlot{delay, 0, UniqueNameOf(block)};
    ++count;
}

} // namespace

std::optional<MapKind> MapKindOf(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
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

core::Status LoadMapText(core::MapState& state, const std::string& path,
                         const ReadProgress& progress) {
    state.MapText.clear();
    const fs::path file = PathOf(path);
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
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        const int cause = errno;
        if (cause == EACCES || cause == EPERM) {
            return MapError(path, "permission denied");
        }
        return MapError(path, cause != 0 ? std::strerror(cause) : "the file cannot be opened");
    }
    const auto total = static_cast<std::size_t>(size);
    const auto shortRead = [&](std::size_t done) {
        return MapError(path, "only " + std::to_string(done) + " of its " + std::to_string(size) +
                                  " bytes could be read (the file may have changed meanwhile)");
    };
    std::string text;
    if (!progress) {
        // One read of the whole file into the text.
        text.resize(total);
        stream.read(text.data(), static_cast<std::streamsize>(total));
        if (static_cast<std::size_t>(stream.gcount()) != total) {
            return shortRead(static_cast<std::size_t>(stream.gcount()));
        }
    } else {
        // Piece by piece through a small buffer into the reserved text, which is then never
        // zero-filled in one go: the caller hears of the progress every ReadPieceSize bytes.
        text.reserve(total);
        std::string piece(std::min(ReadPieceSize, total), '\0');
        while (text.size() < total) {
            const std::size_t wanted = std::min(piece.size(), total - text.size());
            stream.read(piece.data(), static_cast<std::streamsize>(wanted));
            const auto got = static_cast<std::size_t>(stream.gcount());
            text.append(piece, 0, got);
            if (got != wanted) {
                return shortRead(text.size());
            }
            progress(text.size(), total);
        }
    }
    state.MapText = std::move(text);
    ++state.Revision;
    return core::Ok{};
}

void CollectSpawners(core::MapState& state, std::int16_t weaponDefaultDelay,
                     std::int16_t itemDefaultDelay) {
    for (const std::string& block : state.EntityBlocks) {
        const std::string_view text = block;
        if (text.find(WeaponLiteral) != std::string_view::npos) {
            MakeEntry(state.WeaponSpawns, state.WeaponSpawnCount, weaponDefaultDelay, text);
        } else if (text.find(ItemLiteral) != std::string_view::npos) {
            MakeEntry(state.ItemSpawns, state.ItemSpawnCount, itemDefaultDelay, text);
        }
    }
}

std::string UniqueNameOf(std::string_view block) {
    // Without the key the search starts where it would behind a key at the block's start.
    const std::size_t key = block.find(UniqueNameKey);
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
    return std::string(block.substr(open + 1, close - open - 1));
}

} // namespace tambrix::readers
