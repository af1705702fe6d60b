#pragma once

// What the window benchmarks share: a stand-in for the file dialogs, the main window with a map
// to open, and the maps it opens.

#include "bench/BenchRegistry.h"
#include "bench/MapGenerator.h"

#include "core/MapDocument.h"
#include "core/MapState.h"
#include "core/Result.h"
#include "ui/mainwindow/frmMain.h"
#include "ui/platform/Dialogs.h"

#include <QString>

#include <string>

namespace tambrix::bench {

/// Answers the open dialog with one map, the save dialog with nothing, and counts the messages
/// instead of showing them.
class BenchDialogs final : public ui::Dialogs {
public:
    QString mapPath;
    int messages = 0;

    QString GetOpenFileName(QWidget*, const QString&, const QString&, const QString&,
                            const QString&) override {
        return mapPath;
    }
    QString GetSaveFileName(QWidget*, const QString&, const QString&, const QString&,
                            const QString&) override {
        return {};
    }
    void Message(QWidget*, const QString&, const QString&, ui::MessageIcon) override { ++messages; }
    void Note(QWidget*, const QString&, const QString&) override {}
};

/// The main window, shown, over a map state of its own, its open dialog answering `mapPath`.
struct MapWindow {
    MapWindow(const std::string& mapPath, const std::string& settingsPath);

    /// File > Open VMF on that map; whether a map is then open.
    bool OpenMap();

    core::MapDocument document;
    const core::MapState& state = document.State();
    BenchDialogs dialogs;
    ui::frmMain window;
};

/// The standard map of `kind` and `megabytes` in the map folder, made on first use: its manifest,
/// and its path in `path`.
core::Result<MapManifest> StandardMap(const BenchOptions& options, MapKind kind, int megabytes,
                                      std::string& path);

/// An editor map of `count` weapon spawn points and nothing else, written once into the map
/// folder; its path.
std::string WeaponSpawnMap(const BenchOptions& options, int count);

} // namespace tambrix::bench
