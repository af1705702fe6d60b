// The main window's reload of the open map, and the watch on its file: once the file has changed
// and been quiet for a moment, the status bar says so; F5 then reads it again and carries the
// values and the selection of every spawn point over by name.

#include "loadout/ReloadPairing.h"
#include "readers/BspReader.h"
#include "readers/MapCut.h"
#include "readers/VmfReader.h"
#include "ui/Dialogs.h"
#include "ui/EventPump.h"
#include "ui/FilePaths.h"
#include "ui/QtCodePage.h"
#include "ui/ScrollBar.h"
#include "ui/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>

#include <utility>

namespace tambrix::ui {

namespace {

/// How long the status bar says that a reload found the same spawn points.
constexpr int ReloadedShownMs = 5000;

/// How long the file must be left alone before the window says that it changed: compilers
/// write it in several pieces, or write a new file and rename it over the old one.
constexpr int QuietMs = 500;

/// What a reload tells of a file that cannot be the whole map, before it says that the map
/// stays as it was.
QString CutText(readers::MapCut cut) {
    switch (cut) {
    case readers::MapCut::Empty:
        return QStringLiteral("The map file is empty");
    case readers::MapCut::InsideBlock:
        return QStringLiteral("The map file ends inside an open block");
    case readers::MapCut::HeaderPastEnd:
        return QStringLiteral("The map file is cut short: it ends inside its header");
    case readers::MapCut::EntityLumpPastEnd:
        return QStringLiteral(
            "The map file is cut short: its entity lump runs past the end of the file");
    case readers::MapCut::None:
        break;
    }
    return {};
}

} // namespace

FileStamp FileStamp::Of(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return {};
    }
    return {true, info.size(), info.lastModified()};
}

void frmMain::BuildFileWatch() {
    m_watcher = new QFileSystemWatcher(this);
    m_quiet = new QTimer(this);
    m_quiet->setSingleShot(true);
    m_quiet->setInterval(QuietMs);
    connect(m_quiet, &QTimer::timeout, this, &frmMain::CheckMapFile);
    const auto changed = [this] {
        // A file renamed over the watched one, or deleted and written anew, is no longer watched.
        WatchMapFile();
        m_quiet->start();
    };
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, changed);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, changed);

    m_diskNote = new QLabel(statusBar());
    m_diskNote->setObjectName(QStringLiteral("SBDisk"));
    m_diskNote->hide();
    statusBar()->addPermanentWidget(m_diskNote);
}

void frmMain::WatchMapFile() {
    if (!m_state.IsMapOpen()) {
        if (!m_watcher->files().isEmpty() || !m_watcher->directories().isEmpty()) {
            m_watcher->removePaths(m_watcher->files() + m_watcher->directories());
        }
        return;
    }
    const QString file = PathToQt(m_state.MapPath);
    const QString folder = QFileInfo(file).absolutePath();
    QStringList stale;
    for (const QString& path : m_watcher->files() + m_watcher->directories()) {
        if (path != file && path != folder) {
            stale << path;
        }
    }
    if (!stale.isEmpty()) {
        m_watcher->removePaths(stale);
    }
    if (!m_watcher->files().contains(file) && QFileInfo::exists(file)) {
        m_watcher->addPath(file);
    }
    if (!m_watcher->directories().contains(folder) && QFileInfo::exists(folder)) {
        m_watcher->addPath(folder);
    }
}

void frmMain::FollowMapFile(const FileStamp& stamp) {
    m_readStamp = stamp;
    m_quiet->stop();
    WatchMapFile();
    CheckMapFile();
}

void frmMain::CheckMapFile() {
    QString note;
    if (m_state.IsMapOpen()) {
        const FileStamp now = FileStamp::Of(PathToQt(m_state.MapPath));
        if (!now.exists) {
            note = QStringLiteral("The map file is gone");
        } else if (now != m_readStamp) {
            note = QStringLiteral("Changed on disk: F5 reloads");
        }
    }
    m_diskNote->setText(note);
    m_diskNote->setVisible(!note.isEmpty());
}

QString frmMain::DiskNote() const {
    return m_diskNote->isVisible() ? m_diskNote->text() : QString();
}

void frmMain::UpdateReloadEnabled() {
    if (mnuReload != nullptr) {
        mnuReload->setEnabled(MapReady());
    }
}

void frmMain::mnuReload_Click() {
    if (!MapReady() || QApplication::activeModalWidget() != nullptr) {
        return; // the open map is read again only while nothing else holds the window
    }
    m_history->EndRun();
    const std::filesystem::path file = m_state.MapPath;
    const core::MapKind kind = *m_state.MapReader;
    const QString path = PathToQt(file);
    const FileStamp stamp = FileStamp::Of(path);

    // The new reading goes into a state of its own: the open map stays whole until it is done.
    auto reading = std::make_unique<HeldReading>();
    core::ResetMapState(reading->State);
    const std::int16_t weaponDelay = m_weapons->Scroll->Min();
    const std::int16_t itemDelay = m_items->Scroll->Min();
    SetReading(true);
    EventPump pump(m_progress, m_yieldIntervalMs);
    const bool bsp = kind == core::MapKind::Compiled;
    const int readShare = bsp ? 1 : 2;
    const auto progress = [&pump, readShare](std::size_t done, std::size_t total) {
        pump(done, total * static_cast<std::size_t>(readShare));
    };
    core::Status status = core::Status(core::Ok{});
    if (bsp) {
        status = readers::OpenBsp(reading->State, file, weaponDelay, itemDelay, progress);
    } else {
        status = readers::OpenVmf(
            reading->State, file, weaponDelay, itemDelay,
            [&pump](std::size_t position, std::size_t total) { pump(total + position, 2 * total); },
            progress);
    }
    SetReading(false);
    if (m_exitRequested) {
        return;
    }
    if (!status) {
        const std::string& reason = status.error().message;
        m_dialogs.Message(
            this,
            QStringLiteral("The map could not be read again; it stays open as it was, with every "
                           "edit.\n\n") +
                QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size())),
            MainCaption, MessageIcon::Warning);
        return;
    }
    // A file its compiler or editor is still writing is read only in part: its spawn points
    // past the cut would lose their values, so such a reading is not taken.
    const readers::MapCut cut =
        reading->State.MapText.empty()
            ? readers::MapCut::Empty
            : (bsp ? readers::MapCut::None : readers::EditorMapCut(reading->State.MapText));
    if (cut != readers::MapCut::None) {
        m_dialogs.Message(this,
                          CutText(cut) +
                              QStringLiteral(", so it cannot be the whole map (the compiler may "
                                             "still be writing it). The map stays open as it "
                                             "was, with every edit; press F5 again once the "
                                             "compiler is done."),
                          MainCaption, MessageIcon::Warning);
        return;
    }
    if (reading->State.WeaponSpawnCount == 0 && reading->State.ItemSpawnCount == 0) {
        m_dialogs.Message(this,
                          QStringLiteral("The map file now has no qm_entites (the compiler may "
                                         "still be writing it). The map stays open as it was, "
                                         "with every edit."),
                          MainCaption, MessageIcon::Warning);
        return;
    }

    // Every spawn point takes the values of its partner by name, as the open map holds them now
    // (edits made while the file was read included), and the selection follows.
    const loadout::ReloadPairing pairing = loadout::PairReadings(m_state, reading->State);
    loadout::ApplyPairing(reading->State, pairing);
    reading->State.SetOpenMap(file, kind);
    reading->State.ColorizeFlag = m_state.ColorizeFlag;
    const SpawnSelection selected = CurrentSelection();
    SpawnSelection carried;
    carried.Weapons = loadout::PairedPositions(pairing.Weapons, selected.Weapons);
    carried.Items = loadout::PairedPositions(pairing.Items, selected.Items);
    reading->Selection = carried;
    reading->Stamp = stamp;
    SwapReading(*reading);
    m_history->PushReload(std::move(reading));

    const std::int32_t spawns = m_state.WeaponSpawnCount + m_state.ItemSpawnCount;
    const QString kept = QStringLiteral("%1 of %2 spawn points kept their values")
                             .arg(pairing.Report.SpawnPointsSet)
                             .arg(spawns);
    if (pairing.Report.Findings.empty()) {
        statusBar()->showMessage(QStringLiteral("Reloaded: ") + kept, ReloadedShownMs);
        return;
    }
    m_dialogs.Message(this,
                      QStringLiteral("Reloaded: ") + kept +
                          QStringLiteral(". The map changed since the last reading:\n\n") +
                          Cp1252Lines(loadout::GroupedFindingLines(pairing.Report, MessageLines,
                                                                   loadout::ReloadHeading)),
                      MainCaption, MessageIcon::Information);
}

} // namespace tambrix::ui
