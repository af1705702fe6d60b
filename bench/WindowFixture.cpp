/*
 * Writes a VMF text map on first request and reuses it afterwards, with the count in its name
 * keeping sizes apart.
 */
#include "bench/WindowFixture.h"

#include <filesystem>
#include <fstream>

namespace tambrix::bench {

std::string WeaponSpawnMap(const BenchOptions& options, int count) {
    const std::filesystem::path path = std::filesystem::path(options.mapFolder) /
                                       ("window_" + std::to_string(count) + "_weapons.vmf");
    // Existence alone decides, so changed text below takes effect only once old files are deleted.
    if (!std::filesystem::exists(path)) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << "world\r\n{\r\n\t\"id\" \"1\"\r\n\t\"classname\" \"worldspawn\"\r\n}\r\n";
        for (int i = 0; i < count; ++i) {
            // The world has id 1, so 5000 entities take ids 2 to 5001.
            out << "entity\r\n{\r\n\t\"id\" \"" << i + 2
                << "\"\r\n\t\"classname\" \"qm_weaponspawner\"\r\n\t\"uniquename\" \"weapon_spawn_"
                << i << "\"\r\n}\r\n";
        }
    }
    return path.string();
}

} // namespace tambrix::bench
