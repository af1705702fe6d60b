// The main window's import of a saved loadout, and its check of the names of a map just opened.

#include "loadout/LoadoutImport.h"
#include "loadout/LoadoutReader.h"
#include "ui/mainwindow/UserPrefs.h"
#include "ui/mainwindow/frmMain.h"
#include "ui/platform/Dialogs.h"
#include "ui/platform/FilePaths.h"
#include "ui/platform/QtCodePage.h"
#include "ui/widgets/ScrollBar.h"

#include <QAction>
#include <QFileInfo>
#include <QListWidget>
#include <QStatusBar>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace tambrix::ui {

namespace {

/// How long the status bar says that an import applied everything.
constexpr int ImportedShownMs = 5000;

} // namespace

// The test is the one mnuImport_Click and ImportLoadout make, so the command is grey while they
// would do nothing. Nothing here watches the map, so this has to run again when a map opens or
// closes and when a reading starts or ends.
void frmMain::UpdateImportEnabled() {
    if (mnuImport == nullptr) {
        return; // the menus are still being made
    }
    mnuImport->setEnabled(MapReady());
}

// Only picks the file; ImportLoadout does the work and repeats the MapReady() test, because it can
// also be called with a path and no dialog.
void frmMain::mnuImport_Click() {
    if (!MapReady()) {
        return; // a loadout goes onto a map that is open and read
    }
    CD.DialogTitle = QStringLiteral("Import Loadout");
    CD.Filter = QStringLiteral("Text File|*.txt|All Files|*.*");
    // CD is shared with the other file dialogs and an empty name afterwards means that the user
    // cancelled, so a name left from an earlier use could otherwise pass for a choice.
    CD.FileName = QString();
    // The folder of the loadout imported or saved last, else the map's.
    const QString loadoutFolder = LoadoutFolder();
    CD.InitDir = loadoutFolder.isEmpty() ? QFileInfo(PathToQt(m_state.MapPath)).absolutePath()
                                         : loadoutFolder;
    CD.ShowOpen(this);
    if (CD.FileName.isEmpty()) {
        return;
    }
    ImportLoadout(CD.FileName);
}

// An import can fail at two points, each with its own message: here when the file's bytes cannot
// be read, and in ApplyLoadoutBytes when the bytes are not a loadout text.
void frmMain::ImportLoadout(const QString& path) {
    if (!MapReady()) {
        return;
    }
    const std::filesystem::path file = PathFromQt(path);
    const auto bytes = loadout::ReadLoadoutBytes(file);
    if (!bytes) {
        const std::string& reason = bytes.error().message;
        m_dialogs.Message(
            this,
            QStringLiteral("The loadout could not be imported; nothing was applied.\n\n") +
                QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size())),
            MainCaption, MessageIcon::Warning);
        return;
    }
    // The folder is remembered only after a loadout was applied, so a failed attempt leaves the
    // starting folder of the next dialog as it was.
    if (ApplyLoadoutBytes(bytes.value(), file, LoadoutUse::Import)) {
        RememberLoadoutFolder(path);
    }
}

// Import and restore share this path; `use` only selects the wording and the name of the undo
// step. True means that the text was read, even if some of its values were refused or did not fit.
bool frmMain::ApplyLoadoutBytes(const std::string& bytes, const std::filesystem::path& file,
                                LoadoutUse use) {
    const bool import = use == LoadoutUse::Import;
    // The bar's Min may be greater than its Max, so the bounds are sorted first: a bar from 100
    // down to 0 gives least 0 and greatest 100. The weapons group's bar supplies the range for the
    // whole loadout, items included.
    const std::int16_t least = std::min(m_weapons->Scroll->Min(), m_weapons->Scroll->Max());
    const std::int16_t greatest = std::max(m_weapons->Scroll->Min(), m_weapons->Scroll->Max());
    auto imported = loadout::ImportLoadoutText(m_document, bytes, m_lists, least, greatest);
    if (!imported) {
        const std::string reason =
            loadout::LoadoutFileError(file, imported.error().message).message;
        m_dialogs.Message(
            this,
            (import ? QStringLiteral("The loadout could not be imported; nothing was applied.")
                    : QStringLiteral("The edits could not be restored; nothing was applied.")) +
                QStringLiteral("\n\n") +
                QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size())),
            MainCaption, MessageIcon::Warning);
        return false;
    }
    loadout::ImportReport& report = imported.value();
    // The changes are moved into the history as one step, so code below must not count on
    // report.Changes.
    m_history->PushImport(std::move(report.Changes), import ? QStringLiteral("Import Loadout")
                                                            : QStringLiteral("Restore Edits"));
    MarkSaved();

    // The selected entries show their new values.
    for (SpawnEditGroup* group : {m_weapons, m_items}) {
        // A negative index means that nothing is selected in that list, and there are then no
        // shown values to refresh.
        if (group->ListIndex() >= 0) {
            group->List_Click();
        }
    }

    const QString done =
        import ? QStringLiteral("Loadout imported: ") : QStringLiteral("Edits restored: ");
    // The total covers both kinds: 12 points set on a map with 30 weapon and 10 item spawns reads
    // "12 of 40 spawn points set".
    QString set = QStringLiteral("%1 of %2 spawn points set")
                      .arg(report.SpawnPointsSet)
                      .arg(m_state.WeaponSpawnCount + m_state.ItemSpawnCount);
    if (import) {
        set += QStringLiteral(" from ") + QFileInfo(PathToQt(file)).fileName();
    }
    if (report.ValuesRefused > 0) {
        set += report.ValuesRefused == 1
                   ? QStringLiteral(", 1 value refused")
                   : QStringLiteral(", %1 values refused").arg(report.ValuesRefused);
    }
    // With no findings a line in the status bar is enough; otherwise the user gets a message that
    // has to be dismissed. The result is true either way, since the loadout was applied.
    if (report.Findings.empty()) {
        statusBar()->showMessage(done + set, ImportedShownMs);
        return true;
    }
    m_dialogs.Message(this,
                      done + set +
                          (import ? QStringLiteral(". Not applied as the file reads:\n\n")
                                  : QStringLiteral(". Not applied as the copy reads:\n\n")) +
                          Cp1252Lines(loadout::GroupedFindingLines(report, MessageLines)),
                      MainCaption, MessageIcon::Warning);
    return true;
}

void frmMain::ShowMapCheck() {
    std::vector<std::string> lines = loadout::CheckSpawnNames(m_state);
    if (lines.empty()) {
        return;
    }
    if (lines.size() > MessageLines) {
        // The closing line takes one of the MessageLines places. With 25 lines and a limit of 20,
        // rest is 25 - 19 = 6: 19 lines stay and "... and 6 more" is the twentieth. Exactly 20
        // lines are shown whole.
        const std::size_t rest = lines.size() - (MessageLines - 1);
        lines.resize(MessageLines - 1);
        lines.push_back("... and " + std::to_string(rest) + " more");
    }
    m_dialogs.Note(this,
                   QStringLiteral("Some spawn points of this map cannot be told apart in a "
                                  "loadout, which names each by its uniquename:\n\n") +
                       Cp1252Lines(lines) +
                       QStringLiteral("\n\nGive each spawn point a name of its own in the map "
                                      "editor before setting it up here."),
                   MainCaption);
}

} // namespace tambrix::ui
