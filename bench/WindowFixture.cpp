/*
 * Gets the window benchmarks their maps and opens one through the real window. The map functions
 * give back a path, writing the file when it is missing; MapWindow hands that path to its dialogs,
 * and OpenMap runs the menu handler that asks them for it.
 */
#include "bench/WindowFixture.h"

#include <filesystem>
#include <fstream>

namespace tambrix::bench {
namespace {

/// The state the window is made over: reset before the window first looks at it.
core::MapDocument& Reset(core::MapDocument& document) {
    document.Close();
    return document;
}

} // namespace

// Members are built in the order the struct declares them, so document and dialogs exist before
// window takes them. The path is in place before the window is shown.
MapWindow::MapWindow(const std::string& mapPath, const std::string& settingsPath)
    : window(Reset(document), dialogs, settingsPath) {
    dialogs.mapPath = QString::fromStdString(mapPath);
    window.show();
}

bool MapWindow::OpenMap() {
    window.mnuBSPorVMF_Click(1);
    return state.IsMapOpen();
}

core::Result<MapManifest> StandardMap(const BenchOptions& options, MapKind kind, int megabytes,
                                      std::string& path) {
    const MapShape shape = StandardShape(kind, megabytes);
    path = (std::filesystem::path(options.mapFolder) / MapFileName(shape)).string();
    return EnsureMap(shape, options.mapFolder);
}

std::string WeaponSpawnMap(const BenchOptions& options, int count) {
    const std::filesystem::path path = std::filesystem::path(options.mapFolder) /
                                       ("window_" + std::to_string(count) + "_weapons.vmf");
    if (!std::filesystem::exists(path)) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << "world\r\n{\r\n\t\"id\" \"1\"\r\n\t\"classname\" \"worldspawn\"\r\n}\r\n";
        // Ids start at 2 because the world entity holds 1: a count of 3 gives ids 2 to 4 and names
        // weapon_spawn_0 to weapon_spawn_2.
        for (int i = 0; i < count; ++i) {
            out << "entity\r\n{\r\n\t\"id\" \"" << i + 2
                << "\"\r\n\t\"classname\" \"qm_weaponspawner\"\r\n\t\"uniquename\" \"weapon_spawn_"
                << i << "\"\r\n}\r\n";
        }
    }
    return path.string();
}

} // namespace tambrix::bench
