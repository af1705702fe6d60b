#pragma once

#include "core/MapDocument.h"
#include "core/SettingsStore.h"
#include "loadout/LoadoutWriter.h"
#include "loadout/Recovery.h"
#include "loadout/ReloadPairing.h"
#include "readers/MapLoader.h"
#include "ui/mainwindow/EditHistory.h"
#include "ui/mainwindow/RecoveryKeeper.h"
#include "ui/mainwindow/SpawnEditGroup.h"
#include "ui/overview/MapOverview.h"
#include "ui/overview/MarkerColours.h"
#include "ui/platform/BusyCursor.h"
#include "ui/platform/Dialogs.h"

#include <QMainWindow>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QMenu;
class QFileSystemWatcher;
class QLabel;
class QProgressBar;
class QTimer;
template <typename T> class QFutureWatcher;

namespace tambrix::ui {

class PathLabel;
class frmOutput;
class frmSelectMatching;

/// The main window: the menus, the two spawn lists with their editing groups, the status bar
/// with the path of the open map, and the file dialog `CD` that opening and saving share.
///
/// It edits the one open map it is given, through that document's doors. Start-up reads the
/// settings file at `settingsPath`; the Colorized command of the output window writes it.
class frmMain : public QMainWindow {
    Q_OBJECT

public:
    frmMain(core::MapDocument& document, Dialogs& dialogs, std::filesystem::path settingsPath,
            QWidget* parent = nullptr);
    ~frmMain() override;

    /// The status bar's text: the full path of the open map, empty when none is open.
    QString StatusText() const;
    /// The output window, while it exists (made hidden at start-up, discarded when closed).
    frmOutput* OutputWindow() const { return m_output.get(); }
    /// The Map Overview window, while it is open.
    MapOverview* OverviewWindow() const { return m_overview.get(); }
    /// The Select Matching window, once Select Matching has opened it (hidden when closed).
    frmSelectMatching* SelectMatchingWindow() const { return m_select; }
    /// How often a reading of an editor map lets the window handle its events, in milliseconds.
    void SetYieldInterval(int milliseconds) { m_yieldIntervalMs = milliseconds; }
    /// Map files of up to `bytes` are hashed on the window's thread, larger ones off it; by default
    /// (DefaultInlineHashLimit) every one off it, since the hash costs about a third of a reading.
    void SetInlineHashLimit(std::uint64_t bytes) { m_inlineHashLimit = bytes; }
    static constexpr std::uint64_t DefaultInlineHashLimit = 0;
    /// The longest loadout text that Create Loadout makes (loadout::MaxLoadoutLength unless a
    /// test asks for less).
    void SetLoadoutLengthLimit(std::uint64_t bytes) { m_loadoutLengthLimit = bytes; }
    /// The Map Overview reads the shapes of maps with `reader` (by default
    /// readers::ReadMapGeometryFile).
    void SetGeometryReader(GeometryReader reader) { m_geometryReader = std::move(reader); }
    /// True while a map is being read.
    bool IsReading() const { return m_reading; }
    /// The settings file in use as the About window names it (by default its path).
    void SetSettingsDescription(const QString& text) { m_settingsDescription = text; }

    /// With `readOnly` the settings file is the installation's default, which is never written:
    /// Colorized then lasts for this run only, and the status bar says so the first time.
    void SetSettingsReadOnly(bool readOnly);

    /// Without `remember` a map opened goes neither into File > Recent Maps nor into the folder
    /// the open dialog starts in (for a run that only looks at a map).
    void RememberOpenedMaps(bool remember) { m_rememberMaps = remember; }

    /// Keeps a copy of the open map's values in `folder` while they change, and offers the copy
    /// of a map opened again; the clock (the system's unless given) times the copies.
    void KeepRecoveryCopies(std::filesystem::path folder,
                            std::unique_ptr<RecoveryClock> clock = nullptr);
    /// What keeps the copies; nothing unless KeepRecoveryCopies was called.
    RecoveryKeeper* Recovery() const { return m_recovery; }

    /// Adds a sentence to the message start-up shows once the window is up.
    void AddStartUpProblem(const QString& text);
    /// Opens the map at `path` as the open dialog would, the reader chosen by its extension in
    /// any letter case; any other file, or a reading in progress, gives a message.
    void OpenPath(const QString& path);
    /// Opens `path` (OpenPath) once start-up is done and its message, if any, was dismissed.
    void OpenAfterStartUp(const QString& path) { m_pendingOpen = path; }

    // Menu handlers.
    void mnuBSPorVMF_Click(int index); ///< 0: Open BSP, any other: Open VMF
    void mnuImport_Click();            ///< Import Loadout...: applies a saved loadout
    /// Applies the loadout file at `path` to the open map as Import Loadout does once a file is
    /// chosen; nothing while no map is open and read.
    void ImportLoadout(const QString& path);
    void mnuReload_Click(); ///< Reload: reads the open map again, keeping its values
    /// Restore Last Session's Edits: applies the copy offered for the open map.
    void mnuRestore_Click();
    void mnuClose_Click(); ///< Close Current
    void mnuUndo_Click();  ///< Edit > Undo: takes the last step back
    void mnuRedo_Click();  ///< Edit > Redo: makes the step taken back again
    /// Edit > Select Matching...: opens the window that selects spawn points by name.
    void mnuSelectMatching_Click();
    void mnuExit_Click();
    void mnuOutput_Click();   ///< the Output menu opens
    void mnuCreate_Click();   ///< Create Loadout
    void mnuOverview_Click(); ///< View > Map Overview: shows the open map from above
    /// View > Colour By: what the colours of the overview's markers tell, from now on and in
    /// later runs.
    void mnuColourBy_Click(ColourBy by);
    /// The choice of View > Colour By.
    ColourBy ColouredBy() const { return m_colourBy; }
    void mnuAbout_Click();

    SpawnEditGroup* Weapons() const { return m_weapons; }
    SpawnEditGroup* Items() const { return m_items; }
    /// What the status bar says of the open map's file: "Changed on disk: F5 reloads", "The map
    /// file is gone", or nothing.
    QString DiskNote() const;
    /// "Not saved as a loadout" while the open map's values differ from those last saved in the
    /// output window or applied from a file; nothing otherwise.
    QString UnsavedNote() const;
    /// True while a map file is hashed off the window's thread.
    bool IsHashingMapFile() const;
    /// The steps that Undo and Redo take back and make again.
    EditHistory& History() { return *m_history; }

signals:
    /// An opening has ended: `opened` when the map is open with its spawn points.
    void OpeningDone(bool opened);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    /// The most lines a message of findings shows, the last saying how many more there are.
    static constexpr std::size_t MessageLines = 20;

    void AfterStartUp();
    bool TakesDrops(const QMimeData* mime) const;
    void OpenDropped(const QStringList& files);
    void OpenMap(const QString& path, readers::MapKind kind);
    void SetStatusText(const QString& text);
    /// A map is open and no reading runs: what Create Loadout and Import Loadout need.
    bool MapReady() const;
    /// Create Loadout, Import Loadout and Reload follow MapReady().
    void UpdateMapCommands();
    void UpdateReloadEnabled();
    /// Reload, step 1: whether the file at `stamp` holds the bytes the open reading came from;
    /// `hash` becomes the hash of its bytes when it is known.
    bool SameBytesAsRead(const FileStamp& stamp, std::optional<std::uint64_t>& hash);
    /// Reload, step 2: the open map's file, found at `stamp`, read into a reading of its own;
    /// nothing, once the user is told why, when it cannot take the open one's place.
    std::unique_ptr<HeldReading> ReadAgain(const FileStamp& stamp);
    /// Reload, step 3: gives `reading` the values and the selection of its partners in the open
    /// reading.
    loadout::ReloadPairing PairWithOpen(HeldReading& reading);
    /// Reload, step 5: what the reload kept and found.
    void ReportReload(const loadout::ReloadPairing& pairing);
    /// The watch on the open map's file and the status bar's note on it.
    void BuildFileWatch();
    /// Watches the open map's file and its folder; nothing when no map is open.
    void WatchMapFile();
    /// Watches the open map, read from its file as `stamp` says, whose bytes had `hash` when it
    /// is known (it is then found), and shows the note on it.
    void FollowMapFile(const FileStamp& stamp, std::optional<std::uint64_t> hash);
    /// The hash of the file at `path` as it is at `stamp`, when it is known.
    std::optional<std::uint64_t> KnownHash(const QString& path, const FileStamp& stamp) const;
    /// Hashes the file at `path`, which is at `stamp`: at once while it is small, else off the
    /// window's thread, which tells the result to TakeHash.
    void RequestHash(const QString& path, const FileStamp& stamp);
    /// Keeps the hash of a file and, when it is the open map's file as read, of the reading.
    void TakeHash(const HashedFile& hashed);
    /// Shows whether the open map's file is gone or differs from the one read.
    void CheckMapFile();
    /// Undo and Redo: enabled while there is a step to take back or make again and no map is
    /// being read, their text naming the step.
    void UpdateEditCommands();
    SpawnEditGroup* Group(core::SpawnKind kind) const {
        return kind == core::WeaponKind ? m_weapons : m_items;
    }
    /// A change made with an editing group, as one step.
    void PushGroupEdit(SpawnEditGroup* group, core::SpawnEdit edit, SpawnControl control);
    /// Selects the spawn points of edits taken back or made again, and shows their values.
    void ShowEdits(const std::vector<core::SpawnEdit>& edits);
    /// Shows the reading the document has just put in place of the one now in `held`, trading
    /// the window's record of each (selection, file stamp and hash) with `held`.
    void ShowSwappedReading(HeldReading& held);
    SpawnSelection CurrentSelection() const;
    /// Lists, captions and status bar for the reading in the map state, with `selection`; the
    /// list of a kind whose entry in `sameNames` is true (by SpawnKind) already shows its names.
    void ShowReading(const SpawnSelection& selection, std::array<bool, 2> sameNames = {});
    void FillRecentMenu();
    void BuildMenus();
    void BuildStatusBar();
    void StartUp();
    void SetReading(bool reading);
    /// Import Loadout is offered only while a map is open and no reading runs.
    void UpdateImportEnabled();
    /// Tells, without stopping the user, of spawn points a loadout cannot tell apart.
    void ShowMapCheck();
    /// How a loadout text comes to be applied to the open map.
    enum class LoadoutUse { Import, Restore };
    /// Applies `bytes`, the loadout text of `file`, to the open map as one step, and tells what
    /// did not fit; false when the text does not read and nothing was applied.
    bool ApplyLoadoutBytes(const std::string& bytes, const std::filesystem::path& file,
                           LoadoutUse use);
    void AddRestoreCommand(QMenu* menu);
    void BuildUnsavedNote();
    /// The values of the open map changed: the copy follows them, and the unsaved note.
    void ValuesChanged();
    /// The open map's values are now those of a loadout file.
    void MarkSaved();
    void UpdateUnsavedNote();
    /// Looks for the copy of the map just opened and offers it where it differs.
    void OfferRecovery();
    void ShowRecoveryOffer(const std::filesystem::path& map, loadout::RecoveryLookup lookup);
    void DiscardRecovery();
    /// Takes the offer back: the map closes, or the user has answered it.
    void WithdrawRecoveryOffer();
    frmOutput& Output();

    core::MapDocument& m_document;
    const core::MapState& m_state; ///< the document's state, to read
    Dialogs& m_dialogs;
    std::filesystem::path m_settingsPath;
    core::PickLists m_lists;
    CommonDialog CD;

    SpawnEditGroup* m_weapons = nullptr;
    SpawnEditGroup* m_items = nullptr;
    EditHistory* m_history = nullptr;
    QMetaObject::Connection m_focusWatch;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_quiet = nullptr; ///< runs while the watched file has changed but not yet settled
    QLabel* m_diskNote = nullptr;
    QLabel* m_unsavedNote = nullptr; ///< "Not saved as a loadout"
    /// The spawn points as last saved or applied from a file, weapons and items.
    std::array<std::vector<core::SpawnSlot>, 2> m_savedTables;
    RecoveryKeeper* m_recovery = nullptr;
    /// The copy offered for the open map, until it is restored or discarded or the map closes.
    std::unique_ptr<loadout::RecoveryCopy> m_offered;
    FileStamp m_readStamp;                           ///< the open map's file as it was read
    std::optional<std::uint64_t> m_readHash;         ///< the hash of the bytes it was read from
    HashedFile m_hashed;                             ///< the last file hashed
    QFutureWatcher<HashedFile>* m_hashing = nullptr; ///< a hashing off the window's thread
    bool m_hashRunning = false;                      ///< from its start until its result was taken
    bool m_hashAgain = false; ///< a hashing was asked for while another one ran
    std::uint64_t m_inlineHashLimit = DefaultInlineHashLimit;
    PathLabel* m_statusText = nullptr;
    QProgressBar* m_progress = nullptr;
    std::array<QAction*, 2> mnuBSPorVMF{};
    QMenu* mnuRecent = nullptr;
    QAction* mnuImport = nullptr;
    QAction* mnuReload = nullptr;
    QAction* mnuRestore = nullptr;
    QAction* mnuClose = nullptr;
    QAction* mnuUndo = nullptr;
    QAction* mnuRedo = nullptr;
    QAction* mnuSelectMatching = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuOverview = nullptr;
    std::array<QAction*, 3> mnuColourByChoice{}; ///< Kind, Weapon or item, Delay
    QMenu* mnuOutput = nullptr;
    QAction* mnuCreate = nullptr;
    QAction* mnuAbout = nullptr;

    std::unique_ptr<frmOutput> m_output;
    std::unique_ptr<MapOverview> m_overview;
    frmSelectMatching* m_select = nullptr; ///< a child of this window, made when first opened
    GeometryReader m_geometryReader;
    QString m_startUpMessage;
    QString m_pendingOpen;
    QString m_settingsDescription;
    int m_yieldIntervalMs = 30;
    std::uint64_t m_loadoutLengthLimit = loadout::MaxLoadoutLength;
    bool m_reading = false;
    std::optional<BusyCursor> m_busy; ///< while a map is read
    bool m_exitRequested = false;
    bool m_settingsReadOnly = false;
    bool m_rememberMaps = true; ///< see RememberOpenedMaps
    bool m_toldColouringForRunOnly = false;
    ColourBy m_colourBy = ColourBy::Kind;
};

} // namespace tambrix::ui
