#pragma once

// What the window benchmarks share: a stand-in for the file dialogs and a map to open.

#include "bench/BenchRegistry.h"

#include "ui/Dialogs.h"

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

/// An editor map of `count` weapon spawn points and nothing else, written once into the map
/// folder; its path.
std::string WeaponSpawnMap(const BenchOptions& options, int count);

} // namespace tambrix::bench
