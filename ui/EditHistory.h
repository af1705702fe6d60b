#pragma once

#include "core/MapState.h"
#include "ui/SpawnEditGroup.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUndoStack>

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

/// A whole reading of a map as a reload step keeps it to bring it back: the state (tables,
/// counts, text, path and reader), what was selected in it, and the file it was read from with
/// the hash of its bytes when it is known.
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
/// Every step changes the map state through MapState::Change only, and changes back exactly the
/// spawn points it changed.
class EditHistory : public QObject {
    Q_OBJECT

public:
    /// Shows the spawn points of edits that were just taken back or made again: selects them in
    /// their lists so that the editing groups show their values.
    using ShowEdits = std::function<void(const std::vector<core::SpawnEdit>& edits)>;
    /// Puts `held` in place of the reading that is open, and the open one into `held`, with the
    /// selection of each.
    using SwapReading = std::function<void(HeldReading& held)>;

    EditHistory(core::MapState& state, ShowEdits showEdits, SwapReading swapReading,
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
    /// A reload, already made: `earlier` is the reading it replaced. While the steps held a
    /// reading from before, they are all dropped first, so that no more than this one earlier
    /// reading is kept.
    void PushReload(std::unique_ptr<HeldReading> earlier);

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

    core::MapState& m_state;
    ShowEdits m_showEdits;
    SwapReading m_swapReading;
    QUndoStack m_stack;
    std::uint64_t m_run = 0;
};

} // namespace tambrix::ui
