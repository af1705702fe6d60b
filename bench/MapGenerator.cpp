/*
 * Keeps synthetic maps on disk and makes them only when needed. StandardShape turns a map kind and
 * a size in megabytes into target counts and a seed, and EnsureMap turns such a shape into a file.
 * EnsureMap first checks the stamp beside the map; if that does not fit, it generates the text in
 * memory, puts the map in place and writes the stamp last. A stamp therefore stands for a finished
 * map, and the manifest read from it spares later runs the generating.
 */
#include "bench/MapGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tambrix::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t Megabyte = 1'000'000;

/// The stamp beside a map: generator version, shape and what the map holds, one "key=value" a line.
std::string StampText(const MapShape& shape, const MapManifest& manifest) {
    std::ostringstream out;
    out << "version=" << GeneratorVersion << '\n'
        << "seed=" << shape.seed << '\n'
        << "fileBytes=" << manifest.fileBytes << '\n'
        << "entityWords=" << manifest.entityWords << '\n'
        << "weaponSpawns=" << manifest.weaponSpawns << '\n'
        << "itemSpawns=" << manifest.itemSpawns << '\n'
        << "firstWeapon=" << manifest.firstWeapon << '\n'
        << "lastItem=" << manifest.lastItem << '\n'
        << "brushes=" << manifest.brushes << '\n';
    return out.str();
}

// Fills the manifest while reading, so a false result can leave it partly filled. Only version,
// seed and a non-zero size decide here: if the generator's output changes under the same seed,
// GeneratorVersion must change too, or the old map is still accepted.
bool ReadStamp(const fs::path& stampPath, const MapShape& shape, MapManifest& manifest) {
    std::ifstream in(stampPath);
    if (!in) {
        return false;
    }
    std::string line;
    bool versionMatches = false;
    bool seedMatches = false;
    while (std::getline(in, line)) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "version") {
            versionMatches = value == std::to_string(GeneratorVersion);
        } else if (key == "seed") {
            seedMatches = value == std::to_string(shape.seed);
        } else if (key == "fileBytes") {
            manifest.fileBytes = std::stoull(value);
        } else if (key == "entityWords") {
            manifest.entityWords = std::stoi(value);
        } else if (key == "weaponSpawns") {
            manifest.weaponSpawns = std::stoi(value);
        } else if (key == "itemSpawns") {
            manifest.itemSpawns = std::stoi(value);
        } else if (key == "firstWeapon") {
            manifest.firstWeapon = value;
        } else if (key == "lastItem") {
            manifest.lastItem = value;
        } else if (key == "brushes") {
            manifest.brushes = std::stoll(value);
        }
    }
    return versionMatches && seedMatches && manifest.fileBytes != 0;
}

core::Status WriteWhole(const fs::path& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (file == nullptr) {
        return core::Error{"Cannot create " + path.string()};
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only on closing, so a full disk can show up here first.
    // The file is closed even after a short write.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        return core::Error{"Cannot write " + path.string() + " (disk full?)"};
    }
    return core::Ok{};
}

} // namespace

MapShape StandardShape(MapKind kind, int megabytes) {
    MapShape shape;
    shape.kind = kind;
    shape.megabytes = megabytes;
    const auto size = static_cast<std::uint64_t>(megabytes);
    shape.fileBytes = size * Megabyte;
    // 25 spawn points per MB: 5,000 in the 200 MB maps, three weapons to every two items.
    const auto spawners = static_cast<std::int32_t>(megabytes * 25);
    // The spawner count is a multiple of 25, so the division is exact: 200 MB gives 5,000
    // spawners, 3,000 of them weapons and 2,000 items.
    shape.weaponSpawns = spawners * 3 / 5;
    shape.itemSpawns = spawners - shape.weaponSpawns;
    if (kind == MapKind::Vmf) {
        // VmfWriter offers one spawner slot in every eight entities, so 200 entities per MB give
        // exactly the 25 slots per MB that the spawn points need.
        shape.entities = static_cast<std::int32_t>(megabytes * 200); // 40,000 at 200 MB
        shape.seed = 0x7A3B0000ull + size;
    } else {
        shape.entityTextBytes = size * Megabyte / 10; // 2, 8 and 20 MB
        shape.seed = 0x7A3B8000ull + size;
    }
    return shape;
}

// The seed is not part of the name: shapes that differ only in their seed share one file, and the
// stamp's seed check makes it anew.
std::string MapFileName(const MapShape& shape) {
    const bool vmf = shape.kind == MapKind::Vmf;
    return std::string("synthetic_") + (vmf ? "vmf_" : "bsp_") + std::to_string(shape.megabytes) +
           (vmf ? "MB.vmf" : "MB.bsp");
}

std::string DefaultMapFolder() {
    if (const char* folder = std::getenv("TAMBRIX_BENCH_MAPS"); folder != nullptr && *folder != 0) {
        return folder;
    }
#ifdef TAMBRIX_BENCH_MAPS_DIR
    return TAMBRIX_BENCH_MAPS_DIR;
#else
    const char* tmp = std::getenv("TMPDIR");
    return (fs::path(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") / "tambrix-bench-maps").string();
#endif
}

core::Result<MapManifest> EnsureMap(const MapShape& shape, const std::string& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        return core::Error{"Cannot create the map folder " + folder + ": " + error.message()};
    }
    const fs::path mapPath = fs::path(folder) / MapFileName(shape);
    fs::path stampPath = mapPath;
    stampPath += ".stamp";

    MapManifest manifest;
    if (ReadStamp(stampPath, shape, manifest)) {
        const auto size = fs::file_size(mapPath, error);
        // The size catches a map that was cut short or replaced after its stamp was written; the
        // contents are not compared.
        if (!error && size == manifest.fileBytes) {
            return manifest;
        }
    }

    fs::remove(stampPath, error); // a map being made again is never taken for the old one
    const std::string bytes =
        shape.kind == MapKind::Vmf ? GenerateVmf(shape, manifest) : GenerateBsp(shape, manifest);
    // The text goes to a side file first, so a write that fails midway leaves no partial map under
    // the final name.
    fs::path partPath = mapPath;
    partPath += ".part";
    if (auto written = WriteWhole(partPath, bytes); !written) {
        return written.error();
    }
    fs::rename(partPath, mapPath, error);
    if (error) {
        return core::Error{"Cannot rename " + partPath.string() + ": " + error.message()};
    }
    // The stamp follows the map: a run stopped between the two renames leaves a map without a
    // stamp, which the next call makes again.
    fs::path stampPart = stampPath;
    stampPart += ".part";
    if (auto written = WriteWhole(stampPart, StampText(shape, manifest)); !written) {
        return written.error();
    }
    fs::rename(stampPart, stampPath, error);
    if (error) {
        return core::Error{"Cannot rename " + stampPart.string() + ": " + error.message()};
    }
    return manifest;
}

} // namespace tambrix::bench
