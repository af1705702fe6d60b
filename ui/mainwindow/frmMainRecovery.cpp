// The main window's copies of the open map's edits: kept while the values change, offered when
// the map is opened again after Exit or a crash, restored or discarded at the user's word; and
// the status bar's note on values not saved as a loadout.

#include "loadout/Recovery.h"
#include "ui/mainwindow/RecoveryKeeper.h"
#include "ui/mainwindow/frmMain.h"
#include "ui/platform/Dialogs.h"
#include "ui/platform/FilePaths.h"
#include "ui/widgets/ScrollBar.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>

namespace tambrix::ui {

namespace {

/// How long the status bar shows a line on the copies.
constexpr int RecoveryLineMs = 20000;

// The object name by which WithdrawRecoveryOffer finds an open note; no pointer to the note is
// kept.
const QString OfferName = QStringLiteral("frmRecoveryNote");

/// The spawn points of a kind as far as its count goes.
std::vector<core::SpawnSlot> SpawnPoints(const core::MapState& state, core::SpawnKind kind) {
    // The table may hold more slots than the map has spawn points, so only the first
    // SpawnCount(kind) are copied. The count must not exceed the table's size.
    const std::vector<core::SpawnSlot>& table = state.Table(kind);
    return std::vector<core::SpawnSlot>(
        table.begin(), table.begin() + static_cast<std::ptrdiff_t>(state.SpawnCount(kind)));
}

bool SameSpawnPoints(const core::MapState& state, core::SpawnKind kind,
                     const std::vector<core::SpawnSlot>& saved) {
    const std::vector<core::SpawnSlot>& table = state.Table(kind);
    const std::size_t count = state.SpawnCount(kind);
    // The counts are compared first: with 3 points saved and 4 in the map the answer is false
    // without looking at a slot. When they agree, only that many slots of the table are read, and
    // any beyond the count play no part.
    return count == saved.size() && std::equal(saved.begin(), saved.end(), table.begin());
}

/// The note that offers the copy. Its close box closes it without an answer: the offer stays in
/// the File menu.
class RecoveryNote final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    // QMessageBox ignores a close event when it has no escape button, and Restore and Discard do
    // not give it one. Going straight to QDialog makes the close box work, and also the close() in
    // WithdrawRecoveryOffer.
    void closeEvent(QCloseEvent* event) override { QDialog::closeEvent(event); }
};

} // namespace

void frmMain::KeepRecoveryCopies(std::filesystem::path folder,
                                 std::unique_ptr<RecoveryClock> clock) {
    // A second call replaces the keeper, and the old one's connection goes with it. The new one is
    // a child of the window, which deletes it in the end.
    delete m_recovery;
    m_recovery = new RecoveryKeeper(m_state, m_lists, std::move(folder), std::move(clock), this);
    connect(m_recovery, &RecoveryKeeper::Problem, this,
            [this](const QString& line) { statusBar()->showMessage(line, RecoveryLineMs); });
}

void frmMain::AddRestoreCommand(QMenu* menu) {
    mnuRestore = menu->addAction(QStringLiteral("Re&store Last Session's Edits"));
    mnuRestore->setObjectName(QStringLiteral("mnuRestore"));
    mnuRestore->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    mnuRestore->setEnabled(false);
    connect(mnuRestore, &QAction::triggered, this, &frmMain::mnuRestore_Click);
}

void frmMain::BuildUnsavedNote() {
    m_unsavedNote = new QLabel(QStringLiteral("Not saved as a loadout"), statusBar());
    m_unsavedNote->setObjectName(QStringLiteral("SBUnsaved"));
    m_unsavedNote->setFocusPolicy(Qt::NoFocus);
    m_unsavedNote->hide();
    // A permanent widget is not covered by the temporary messages of showMessage, so the note
    // stays readable beside them.
    statusBar()->addPermanentWidget(m_unsavedNote);
}

// isVisible() also needs the window itself to be shown, so the result is empty while the window is
// hidden, whatever the values are. The label must have been built already.
QString frmMain::UnsavedNote() const {
    return m_unsavedNote->isVisible() ? m_unsavedNote->text() : QString();
}

void frmMain::ValuesChanged() {
    UpdateUnsavedNote();
    if (m_overview != nullptr) {
        m_overview->ValuesChanged(); // its colours and legend tell the values
    }
    if (m_recovery != nullptr) {
        m_recovery->ValuesChanged();
    }
}

void frmMain::MarkSaved() {
    for (const core::SpawnKind kind : {core::WeaponKind, core::ItemKind}) {
        // The kind serves as the index into m_savedTables, here and in UpdateUnsavedNote, so the
        // two kinds have to be 0 and 1.
        m_savedTables[static_cast<std::size_t>(kind)] = SpawnPoints(m_state, kind);
    }
    UpdateUnsavedNote();
}

// The note follows from comparing values, not from a flag set by edits, so undoing back to the
// saved values hides it again once this runs. With no map open it is hidden whatever was saved.
void frmMain::UpdateUnsavedNote() {
    if (m_unsavedNote == nullptr) {
        return; // the status bar is still being made
    }
    bool unsaved = false;
    if (m_state.IsMapOpen()) {
        for (const core::SpawnKind kind : {core::WeaponKind, core::ItemKind}) {
            unsaved = unsaved || !SameSpawnPoints(m_state, kind,
                                                  m_savedTables[static_cast<std::size_t>(kind)]);
        }
    }
    m_unsavedNote->setVisible(unsaved);
}

void frmMain::OfferRecovery() {
    if (m_recovery == nullptr || !m_state.IsMapOpen()) {
        return;
    }
    // The answer may arrive after this method has returned, so the callback is handed the map that
    // was asked about, for ShowRecoveryOffer to compare with the one open by then.
    m_recovery->LookFor(m_state.MapPath,
                        [this](const std::filesystem::path& map, loadout::RecoveryLookup lookup) {
                            ShowRecoveryOffer(map, std::move(lookup));
                        });
}

// Ends in one of three ways: a status bar line when the copy could not be read, nothing when there
// is no copy or it would change nothing, or an offer kept in m_offered and shown as a note.
void frmMain::ShowRecoveryOffer(const std::filesystem::path& map, loadout::RecoveryLookup lookup) {
    // The answer comes once the disk was looked at: the map may have been closed meanwhile.
    if (!MapReady() || loadout::RecoveryKey(m_state.MapPath) != loadout::RecoveryKey(map)) {
        return;
    }
    const QString name = QFileInfo(PathToQt(map)).fileName();
    if (!lookup.Problem.empty()) {
        const QString problem = QString::fromStdString(lookup.Problem);
        statusBar()->showMessage(
            lookup.SetAside.empty()
                ? QStringLiteral("The copy of the last session's edits on %1 cannot be read: %2")
                      .arg(name, problem)
                : QStringLiteral("The copy of the last session's edits on %1 was set aside as %2: "
                                 "%3")
                      .arg(name, NameForWindow(lookup.SetAside), problem),
            RecoveryLineMs);
        return;
    }
    if (!lookup.Copy) {
        return;
    }
    const std::int16_t least = std::min(m_weapons->Scroll->Min(), m_weapons->Scroll->Max());
    const std::int16_t greatest = std::max(m_weapons->Scroll->Min(), m_weapons->Scroll->Max());
    // A trial only: m_state is read and nothing is applied. The bounds are worked out as in
    // ApplyLoadoutBytes, so the offer and a later restore go by the same range.
    const auto changes = loadout::RecoveryChanges(m_state, *lookup.Copy, m_lists, least, greatest);
    if (!changes || changes.value().Changes.empty()) {
        return; // the map holds those values already
    }
    // The copy moves out of `lookup`, so everything below reads it from m_offered. It has to be in
    // place before the commands are updated.
    m_offered = std::make_unique<loadout::RecoveryCopy>(std::move(*lookup.Copy));
    UpdateMapCommands();

    // Time counts seconds since the epoch and is shown in the user's local time.
    const QString time =
        QDateTime::fromSecsSinceEpoch(m_offered->Time).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    const std::size_t count = loadout::ChangedSpawnPoints(changes.value().Changes);
    // The note is shown with show() and is not modal, so this method returns at once and the user
    // can go on working; the answer comes through buttonClicked. The note deletes itself when
    // closed.
    auto* note = new RecoveryNote(
        QMessageBox::Information, MainCaption,
        QStringLiteral("Edits of your last session on %1 can be restored (%2 spawn point%3, %4)")
            .arg(name)
            .arg(count)
            .arg(count == 1 ? QString() : QStringLiteral("s"))
            .arg(time),
        QMessageBox::NoButton, this);
    note->setObjectName(OfferName);
    note->setAttribute(Qt::WA_DeleteOnClose);
    note->setWindowModality(Qt::NonModal);
    QPushButton* restore = note->addButton(QStringLiteral("&Restore"), QMessageBox::AcceptRole);
    restore->setObjectName(QStringLiteral("cmdRestore"));
    QPushButton* discard =
        note->addButton(QStringLiteral("&Discard"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("cmdDiscard"));
    note->setDefaultButton(restore);
    // There are just two buttons, so any button other than Restore means Discard. The close box
    // does not send this signal, which leaves m_offered in place for the File menu.
    connect(note, &QMessageBox::buttonClicked, this, [this, restore](QAbstractButton* button) {
        if (button == restore) {
            mnuRestore_Click();
        } else {
            DiscardRecovery();
        }
    });
    note->show();
    PlaceBeside(*note, this);
}

// Serves both the menu command and the note's button. While a map is being read it does nothing
// and the offer is kept.
void frmMain::mnuRestore_Click() {
    if (!MapReady() || m_offered == nullptr) {
        return;
    }
    m_history->EndRun();
    // Taken out of m_offered first, because WithdrawRecoveryOffer resets that member and the
    // loadout text is still needed below.
    const std::unique_ptr<loadout::RecoveryCopy> copy = std::move(m_offered);
    WithdrawRecoveryOffer();
    ApplyLoadoutBytes(copy->Loadout,
                      loadout::RecoveryFolder(m_recovery->Folder()).FileOf(copy->Map),
                      LoadoutUse::Restore);
}

// Unlike a restore, this also has the keeper discard the copy of the open map, so the edits cannot
// be offered from it again.
void frmMain::DiscardRecovery() {
    if (!MapReady() || m_offered == nullptr) {
        return;
    }
    WithdrawRecoveryOffer();
    m_recovery->Discard(m_state.MapPath);
}

void frmMain::WithdrawRecoveryOffer() {
    m_offered.reset();
    UpdateMapCommands();
    for (QMessageBox* note : findChildren<QMessageBox*>(OfferName, Qt::FindDirectChildrenOnly)) {
        // A note closed here is deleted only later, from the event loop. Without its name it is no
        // longer found as an open offer, should this run again before then.
        note->setObjectName(QString());
        note->close();
    }
}

} // namespace tambrix::ui
