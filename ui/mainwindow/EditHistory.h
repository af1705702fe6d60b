#pragma once

#include "core/MapDocument.h"
#include "ui/mainwindow/SpawnEditGroup.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUndoStack>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tambrix::ui {

/// The selected table positions of both kinds.
struct SpawnSelection {
    std::vector<std::uint32_t> Weapons;
    std::vector<std::uint32_t> Items;
};

/// What a map file was when it was read: whether it was there, its size and when it was last
/// written.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;

    /// The file at `path` as it is now.
    static FileStamp Of(const QString& path);
    bool operator==(const FileStamp&) const = default;
};

/// A file as it was at `Stamp`, with the hash of its bytes then when it is known.
struct HashedFile {
    QString Path;
    FileStamp Stamp;
    std::optional<std::uint64_t> Hash;
};

/// A whole reading of a map as a reload step keeps it to bring it back: the state (tables with
/// their names and editor ids, counts, path and reader; of its text only the blocks of its spawn
/// points, from which their positions are read), what was selected in it, and the file it was
/// read from with the hash of its bytes when it is known.
struct HeldReading {
    core::MapState State;
    SpawnSelection Selection;
    FileStamp Stamp;
    std::optional<std::uint64_t> Hash;
};

/// The steps of the user's edits of the open map, to be taken back and made again (QUndoStack).
///
/// A change of the editing groups is one step; changes made one after the other to the same
/// spawn points with the same control (a drag of a delay bar, a run of arrow keys) make one step
/// while the run lasts. A run ends with EndRun (the window calls it when the selection changes or
/// an editing control loses the focus), with every other step, and with every undo and redo.
///
/// Every step changes the open map through the document's two doors only: a step of values
/// through MapDocument::Change, changing back exactly the spawn points it changed; a reload
/// through MapDocument::SwapReading.
///
/// No reload empties the history. The steps together may hold up to a budget of memory (256 MiB
/// unless set otherwise): each counts what it holds, its changed entries or the reading before a
/// reload. Once a new step takes the whole over the budget, the oldest steps are let go, one by
/// one, until it fits again; the newest step is always kept. Opening and closing a map start
/// with no steps.
class EditHistory : public QObject {
    Q_OBJECT

public:
    /// Shows the spawn points of edits that were just taken back or made again: selects them in
    /// their lists so that the editing groups show their values.
    using ShowEdits = std::function<void(const std::vector<core::SpawnEdit>& edits)>;
    /// Shows the reading that the document has just put in place of the one now in `held.State`:
    /// trades the window's own record of each reading (its selection, its file's stamp and hash)
    /// with `held`, and shows the lists.
    using ShowReading = std::function<void(HeldReading& held)>;

    /// What the steps may hold together unless SetBudget says otherwise.
    static constexpr std::size_t DefaultBudget = std::size_t{256} << 20;

    EditHistory(core::MapDocument& document, ShowEdits showEdits, ShowReading showReading,
                QObject* parent = nullptr);
    ~EditHistory() override;

    QUndoStack& Stack() { return m_stack; }

    /// A change the user made with `control` of an editing group, already in the map state.
    /// `what` names it: "Delay 30", "Weapon weapon_beta". Nothing is pushed for an empty edit.
    void PushEdit(core::SpawnEdit edit, SpawnControl control, const QString& what);
    /// The changes of an import, already in the map state, as the step `what`; nothing is pushed
    /// when there are none.
    void PushImport(std::vector<core::SpawnEdit> edits,
                    const QString& what = QStringLiteral("Import Loadout"));
    /// A reload, already made: `earlier` is the reading it replaced. The steps before it stay;
    /// of the earlier reading's text only its spawn points' blocks are kept.
    void PushReload(std::unique_ptr<HeldReading> earlier);

    /// The most memory the steps may hold together, in bytes; applied from the next step on.
    void SetBudget(std::size_t bytes) { m_budget = bytes; }
    std::size_t Budget() const { return m_budget; }
    /// The memory the steps hold now, in bytes, as they count it against the budget.
    std::size_t HeldBytes() const;

    /// Ends the run of changes that merge into one step.
    void EndRun() { ++m_run; }
    /// Drops every step (a map was opened or closed).
    void Clear();
    void Undo();
    void Redo();

    /// "Undo " or "Redo " and the step, as the Edit menu shows it.
    QString UndoText() const;
    QString RedoText() const;

private:
    friend class SpawnEditStep;
    friend class ReloadStep;

    /// Lets the oldest steps go while the whole holds more than the budget.
    void KeepWithinBudget();

    core::MapDocument& m_document;
    ShowEdits m_showEdits;
    ShowReading m_showReading;
    QUndoStack m_stack;
    std::uint64_t m_run = 0;
    std::size_t m_budget = DefaultBudget;
    bool m_remaking = false; ///< while the steps kept are pushed anew
};

} // namespace tambrix::ui
