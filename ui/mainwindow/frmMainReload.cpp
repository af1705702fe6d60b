// The main window's reload of the open map, and the watch on its file: once the file has changed
// and been quiet for a moment, the status bar says so; F5 then reads it again and carries the
// values and the selection of every spawn point over: by name, or for one renamed in the editor by
// its entity's id or its place (loadout::PairReadings).

#include "core/ContentHash.h"
#include "loadout/ReloadPairing.h"
#include "readers/BspReader.h"
#include "readers/MapCut.h"
#include "readers/VmfReader.h"
#include "ui/mainwindow/frmMain.h"
#include "ui/platform/Dialogs.h"
#include "ui/platform/EventPump.h"
#include "ui/platform/FilePaths.h"
#include "ui/platform/QtCodePage.h"
#include "ui/widgets/ScrollBar.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QLabel>
#include <QPromise>
#include <QStatusBar>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <memory>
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
    case readers::MapCut::EntityLumpPastEnd:
        return QStringLiteral("The map file is cut short: ") +
               QString::fromStdString(readers::CutShortReason(cut));
    case readers::MapCut::None:
        break;
    }
    return {};
}

/// The file at `path` hashed, when it is still at `stamp` once all its bytes are read: its
/// writer has then not touched it since `stamp` was taken. `progress` may stop the hashing.
HashedFile HashAt(const QString& path, const FileStamp& stamp,
                  const core::HashProgress& progress = {}) {
    HashedFile hashed{path, stamp, std::nullopt};
    const std::optional<core::FileContent> content = core::HashFile(PathFromQt(path), progress);
    if (content && static_cast<qint64>(content->Size) == stamp.size &&
        FileStamp::Of(path) == stamp) {
        hashed.Hash = content->Hash;
    }
    return hashed;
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

    m_hashing = new QFutureWatcher<HashedFile>(this);
    connect(m_hashing, &QFutureWatcher<HashedFile>::finished, this, [this] {
        m_hashRunning = false;
        if (m_hashing->future().resultCount() > 0) {
            TakeHash(m_hashing->result());
        }
        if (std::exchange(m_hashAgain, false) || m_hashing->future().resultCount() > 0) {
            CheckMapFile();
        }
    });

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

void frmMain::FollowMapFile(const FileStamp& stamp, std::optional<std::uint64_t> hash) {
    m_readStamp = stamp;
    m_quiet->stop();
    WatchMapFile();
    if (m_state.IsMapOpen()) {
        const QString path = PathToQt(m_state.MapPath);
        m_readHash = hash ? hash : KnownHash(path, stamp);
        if (!m_readHash && stamp.exists) {
            RequestHash(path, stamp);
        }
    } else {
        m_readHash.reset();
    }
    CheckMapFile();
}

std::optional<std::uint64_t> frmMain::KnownHash(const QString& path, const FileStamp& stamp) const {
    if (m_hashed.Hash && m_hashed.Path == path && m_hashed.Stamp == stamp) {
        return m_hashed.Hash;
    }
    return std::nullopt;
}

void frmMain::RequestHash(const QString& path, const FileStamp& stamp) {
    if (static_cast<std::uint64_t>(stamp.size) <= m_inlineHashLimit) {
        TakeHash(HashAt(path, stamp));
        return;
    }
    if (m_hashRunning) {
        m_hashAgain = true; // asked again once the one running is done
        return;
    }
    // The window goes on while a worker reads the file; the watcher hands its result back here.
    auto promise = std::make_shared<QPromise<HashedFile>>();
    m_hashing->setFuture(promise->future());
    m_hashRunning = true;
    QThreadPool::globalInstance()->start([promise, path, stamp] {
        promise->start();
        promise->addResult(HashAt(path, stamp, [&promise](std::uint64_t, std::uint64_t) {
            return !promise->isCanceled();
        }));
        promise->finish();
    });
}

void frmMain::TakeHash(const HashedFile& hashed) {
    if (!hashed.Hash) {
        return; // the file changed while it was hashed: it is hashed again as it is now
    }
    m_hashed = hashed;
    if (!m_readHash && m_state.IsMapOpen() && hashed.Path == PathToQt(m_state.MapPath) &&
        hashed.Stamp == m_readStamp) {
        m_readHash = hashed.Hash;
    }
}

void frmMain::CheckMapFile() {
    QString note = DiskNote();
    const QString changed = QStringLiteral("Changed on disk: F5 reloads");
    if (!m_state.IsMapOpen()) {
        note.clear();
    } else {
        const QString path = PathToQt(m_state.MapPath);
        const FileStamp now = FileStamp::Of(path);
        if (!now.exists) {
            note = QStringLiteral("The map file is gone");
        } else if (now == m_readStamp) {
            note.clear();
            if (!m_readHash && !m_hashRunning) {
                RequestHash(path, now); // asked for while another file was hashed
            }
        } else if (now.size != m_readStamp.size) {
            note = changed;
        } else if (!m_readHash) {
            // The bytes that were read are not known (yet): the file counts as changed, unless
            // their hashing still runs, which checks again once it is done.
            if (!m_hashRunning) {
                note = changed;
            } else {
                m_hashAgain = true;
            }
        } else {
            // A file written again with the same bytes, or only touched, has not changed.
            std::optional<std::uint64_t> hash = KnownHash(path, now);
            if (!hash) {
                RequestHash(path, now);
                hash = KnownHash(path, now);
            }
            if (hash) {
                note = *hash == *m_readHash ? QString() : changed;
            }
        }
    }
    m_diskNote->setText(note);
    m_diskNote->setVisible(!note.isEmpty());
}

bool frmMain::IsHashingMapFile() const {
    return m_hashRunning;
}

QString frmMain::DiskNote() const {
    return m_diskNote->isVisible() ? m_diskNote->text() : QString();
}

void frmMain::UpdateReloadEnabled() {
    if (mnuReload != nullptr) {
        mnuReload->setEnabled(MapReady());
    }
}

// What happens on F5, top to bottom:
//   1. The file is compared with the bytes the open reading came from: the same bytes need no
//      reading and make no step.
//   2. The file is read into a reading of its own; the open map stays whole until it is done, and
//      stays as it was when the file cannot be the whole map.
//   3. The new reading is paired with the open one (by name, then by editor id, then by place):
//      each spawn point takes its partner's values, and the selection follows.
//   4. The document puts the new reading in place of the open one, which goes into the history
//      as the step "Reload": Undo brings it back with its values, and every step before it stays.
//   5. The status bar, or a message, says what the reload kept and what it found.
void frmMain::mnuReload_Click() {
    if (!MapReady() || QApplication::activeModalWidget() != nullptr) {
        return; // the open map is read again only while nothing else holds the window
    }
    m_history->EndRun();
    const FileStamp stamp = FileStamp::Of(PathToQt(m_state.MapPath));

    std::optional<std::uint64_t> hash;
    const bool same = SameBytesAsRead(stamp, hash);
    if (m_exitRequested) {
        return;
    }
    if (same) {
        CheckMapFile();
        statusBar()->showMessage(QStringLiteral("Reloaded: nothing changed"), ReloadedShownMs);
        return;
    }

    std::unique_ptr<HeldReading> reading = ReadAgain(stamp);
    if (reading == nullptr) {
        return; // told why, or the program is leaving
    }
    reading->Stamp = stamp;
    reading->Hash = hash;

    const loadout::ReloadPairing pairing = PairWithOpen(*reading);

    m_document.SwapReading(reading->State);
    ShowSwappedReading(*reading);
    m_history->PushReload(std::move(reading));

    ReportReload(pairing);
}

bool frmMain::SameBytesAsRead(const FileStamp& stamp, std::optional<std::uint64_t>& hash) {
    const QString path = PathToQt(m_state.MapPath);
    hash = stamp == m_readStamp ? m_readHash : KnownHash(path, stamp);
    if (m_readHash && stamp.exists && stamp.size == m_readStamp.size && !hash) {
        // Of the same size but not known: hashed now, the window going on meanwhile.
        SetReading(true);
        EventPump pump(m_progress, m_yieldIntervalMs);
        const HashedFile hashed =
            HashAt(path, stamp, [this, &pump](std::uint64_t done, std::uint64_t total) {
                pump(static_cast<std::size_t>(done), static_cast<std::size_t>(total));
                return !m_exitRequested;
            });
        SetReading(false);
        if (m_exitRequested) {
            return false;
        }
        TakeHash(hashed);
        hash = hashed.Hash;
    }
    return m_readHash && hash == m_readHash;
}

std::unique_ptr<HeldReading> frmMain::ReadAgain(const FileStamp& stamp) {
    const std::filesystem::path file = m_state.MapPath;
    const QString path = PathToQt(file);
    const core::MapKind kind = *m_state.MapReader;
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
        return nullptr;
    }
    // A file its compiler or editor is still writing is read only in part: its spawn points
    // past the cut would lose their values, so such a reading is not taken. A compiled map is
    // cut down to its spawn points as it is read: its header and entity text are looked at in
    // the file (also when the reading failed, most likely for the same cut), which must then
    // still be the one read.
    const readers::MapCut cut = [&] {
        if (bsp) {
            return readers::CompiledFileCut(file);
        }
        return status ? readers::EditorMapCut(reading->State.MapText) : readers::MapCut::None;
    }();
    const bool changedMeanwhile = status && FileStamp::Of(path) != stamp;
    if (cut != readers::MapCut::None || changedMeanwhile) {
        m_dialogs.Message(this,
                          (cut != readers::MapCut::None
                               ? CutText(cut)
                               : QStringLiteral("The map file changed while it was read")) +
                              QStringLiteral(", so it cannot be the whole map (the compiler may "
                                             "still be writing it). The map stays open as it "
                                             "was, with every edit; press F5 again once the "
                                             "compiler is done."),
                          MainCaption, MessageIcon::Warning);
        return nullptr;
    }
    if (!status) {
        const std::string& reason = status.error().message;
        m_dialogs.Message(
            this,
            QStringLiteral("The map could not be read again; it stays open as it was, with every "
                           "edit.\n\n") +
                QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size())),
            MainCaption, MessageIcon::Warning);
        return nullptr;
    }
    if (reading->State.WeaponSpawnCount == 0 && reading->State.ItemSpawnCount == 0) {
        m_dialogs.Message(this,
                          QStringLiteral("The map file now has no qm_entites (the compiler may "
                                         "still be writing it). The map stays open as it was, "
                                         "with every edit."),
                          MainCaption, MessageIcon::Warning);
        return nullptr;
    }
    reading->State.SetOpenMap(file, kind);
    return reading;
}

loadout::ReloadPairing frmMain::PairWithOpen(HeldReading& reading) {
    // The values as the open map holds them now, edits made while the file was read included.
    loadout::ReloadPairing pairing = loadout::PairReadings(m_state, reading.State);
    loadout::ApplyPairing(reading.State, pairing);
    const SpawnSelection selected = CurrentSelection();
    reading.Selection.Weapons = loadout::PairedPositions(pairing.Weapons, selected.Weapons);
    reading.Selection.Items = loadout::PairedPositions(pairing.Items, selected.Items);
    return pairing;
}

void frmMain::ReportReload(const loadout::ReloadPairing& pairing) {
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
