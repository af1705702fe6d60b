/*
 * Keeps spawn point edits, imports and reloads as steps on a QUndoStack. A caller makes its change
 * first and pushes it afterwards, so the redo that the push triggers does nothing the first time.
 * Later undos and redos write the stored values to the map state or swap whole readings, and
 * callbacks bring the window up to date. Successive group edits can share one step while the
 * history's run number stays the same, so imports, reloads, undo, redo and clearing move that
 * number on.
 */
#include "ui/EditHistory.h"

#include <QUndoCommand>

#include <algorithm>
#include <utility>

namespace tambrix::ui {

namespace {

/// Step ids: the changes of an editing group may merge; imports and reloads never do.
constexpr int GroupChangeId = 1;

/// "(12 item spawn points)", "(1 weapon spawn point)".
QString SpawnPoints(std::size_t count, core::SpawnKind kind) {
    const QString noun =
        kind == core::WeaponKind ? QStringLiteral("weapon") : QStringLiteral("item");
    // The three-argument arg fills all places in one pass; a count of 1 drops the s, while 0 keeps
    // it.
    return QStringLiteral("(%1 %2 spawn point%3)")
        .arg(QString::number(count), noun, count == 1 ? QString() : QStringLiteral("s"));
}

/// Applies the values before or after of every edit through the one change function.
void Apply(core::MapState& state, const std::vector<core::SpawnEdit>& edits, bool after) {
    for (const core::SpawnEdit& edit : edits) {
        const std::vector<core::SpawnValues>& values = after ? edit.After : edit.Before;
        const std::vector<core::SpawnUpdate> updates(values.begin(), values.end());
        state.Change(edit.Kind, edit.Positions, updates);
    }
}

/// `later` folded into `earlier`, both of one kind: each position keeps its first value before
/// and takes its last value after; positions that end where they began are left out.
core::SpawnEdit Merged(const core::SpawnEdit& earlier, const core::SpawnEdit& later) {
    // Walks both lists side by side, so each needs ascending positions without duplicates. With
    // earlier positions 2, 5 and later ones 5, 7, position 2 comes from the earlier edit, 7 from
    // the later, and 5 pairs the earlier value before with the later value after.
    core::SpawnEdit merged;
    merged.Kind = earlier.Kind;
    const std::size_t most = earlier.size() + later.size();
    merged.Positions.reserve(most);
    merged.Before.reserve(most);
    merged.After.reserve(most);
    const auto add = [&merged](std::uint32_t position, core::SpawnValues before,
                               core::SpawnValues after) {
        if (before != after) {
            merged.Positions.push_back(position);
            merged.Before.push_back(before);
            merged.After.push_back(after);
        }
    };
    std::size_t a = 0;
    std::size_t b = 0;
    while (a < earlier.size() || b < later.size()) {
        // An exhausted list is tested before its element is read, so neither index runs past its
        // end.
        if (b == later.size() ||
            (a < earlier.size() && earlier.Positions[a] < later.Positions[b])) {
            add(earlier.Positions[a], earlier.Before[a], earlier.After[a]);
            ++a;
        } else if (a == earlier.size() || later.Positions[b] < earlier.Positions[a]) {
            add(later.Positions[b], later.Before[b], later.After[b]);
            ++b;
        } else {
            add(earlier.Positions[a], earlier.Before[a], later.After[b]);
            ++a;
            ++b;
        }
    }
    merged.Positions.shrink_to_fit();
    merged.Before.shrink_to_fit();
    merged.After.shrink_to_fit();
    return merged;
}

} // namespace

/// A step of spawn point changes: one edit of an editing group, or the edits of an import.
class SpawnEditStep : public QUndoCommand {
public:
    SpawnEditStep(EditHistory& history, std::vector<core::SpawnEdit> edits, QString what,
                  int mergeId, SpawnControl control)
        : m_history(history), m_edits(std::move(edits)), m_what(std::move(what)),
          m_mergeId(mergeId), m_control(control), m_run(history.m_run) {
        UpdateText();
    }

    // QUndoStack calls mergeWith only for equal ids other than -1, so the -1 of an import keeps it
    // a step of its own.
    int id() const override { return m_mergeId; }

    bool mergeWith(const QUndoCommand* other) override {
        const auto* later = dynamic_cast<const SpawnEditStep*>(other);
        if (later == nullptr || later->m_mergeId != GroupChangeId || later->m_run != m_run ||
            later->m_control != m_control || m_edits.size() != 1 || later->m_edits.size() != 1 ||
            later->m_edits.front().Kind != m_edits.front().Kind) {
            return false;
        }
        m_edits.front() = Merged(m_edits.front(), later->m_edits.front());
        // The label follows the last change: Delay 30 and then Delay 45 leave one step named Delay
        // 45, with the count of the merged positions.
        m_what = later->m_what;
        UpdateText();
        // Back where the run began: no step is left.
        setObsolete(m_edits.front().empty());
        // True makes the stack delete the pushed step, whose changes are now held here; if this
        // step became obsolete, the stack deletes it too.
        return true;
    }

    void undo() override {
        Apply(m_history.m_state, m_edits, false);
        m_history.m_showEdits(m_edits);
    }

    void redo() override {
        if (std::exchange(m_made, false)) {
            return; // pushed after the change was made
        }
        Apply(m_history.m_state, m_edits, true);
        m_history.m_showEdits(m_edits);
    }

private:
    void UpdateText() {
        if (m_mergeId == GroupChangeId && m_edits.size() == 1) {
            setText(m_what + QLatin1Char(' ') +
                    SpawnPoints(m_edits.front().size(), m_edits.front().Kind));
        } else {
            setText(m_what);
        }
    }

    EditHistory& m_history;
    std::vector<core::SpawnEdit> m_edits;
    QString m_what;
    int m_mergeId;
    SpawnControl m_control;
    std::uint64_t m_run;
    bool m_made = true;
};

/// A reload: the open reading and the one it replaced trade places.
class ReloadStep : public QUndoCommand {
public:
    ReloadStep(EditHistory& history, std::unique_ptr<HeldReading> earlier)
        : QUndoCommand(QStringLiteral("Reload")), m_history(history), m_held(std::move(earlier)) {}

    // Undo and redo are the same swap: m_held has the earlier reading after a redo and the
    // reloaded one after an undo. The two must therefore alternate, as the stack makes them do.
    void undo() override { m_history.m_swapReading(*m_held); }

    void redo() override {
        if (std::exchange(m_made, false)) {
            return;
        }
        m_history.m_swapReading(*m_held);
    }

private:
    EditHistory& m_history;
    std::unique_ptr<HeldReading> m_held;
    bool m_made = true;
};

EditHistory::EditHistory(core::MapState& state, ShowEdits showEdits, SwapReading swapReading,
                         QObject* parent)
    : QObject(parent), m_state(state), m_showEdits(std::move(showEdits)),
      m_swapReading(std::move(swapReading)) {}

EditHistory::~EditHistory() = default;

void EditHistory::PushEdit(core::SpawnEdit edit, SpawnControl control, const QString& what) {
    if (edit.empty()) {
        return;
    }
    std::vector<core::SpawnEdit> edits;
    edits.push_back(std::move(edit));
    // The stack owns the step from here and may delete it during the push, by merging it into the
    // one below.
    m_stack.push(new SpawnEditStep(*this, std::move(edits), what, GroupChangeId, control));
}

void EditHistory::PushImport(std::vector<core::SpawnEdit> edits, const QString& what) {
    std::erase_if(edits, [](const core::SpawnEdit& edit) { return edit.empty(); });
    if (edits.empty()) {
        return;
    }
    EndRun();
    // With id -1 the step never gets to mergeWith, so the control given here has no effect.
    m_stack.push(new SpawnEditStep(*this, std::move(edits), what, -1, SpawnControl::Delay));
    EndRun();
}

void EditHistory::PushReload(std::unique_ptr<HeldReading> earlier) {
    EndRun();
    // Searching the steps below the index is enough, because push deletes the undone ones above
    // it, with any reading they hold.
    for (int i = 0; i < m_stack.index(); ++i) {
        if (dynamic_cast<const ReloadStep*>(m_stack.command(i)) != nullptr) {
            m_stack.clear();
            break;
        }
    }
    m_stack.push(new ReloadStep(*this, std::move(earlier)));
    EndRun();
}

void EditHistory::Clear() {
    EndRun();
    m_stack.clear();
}

void EditHistory::Undo() {
    EndRun();
    m_stack.undo();
    EndRun();
}

void EditHistory::Redo() {
    EndRun();
    m_stack.redo();
    EndRun();
}

QString EditHistory::UndoText() const {
    // With nothing to undo the stack's text is empty, and the bare word avoids a trailing space.
    return m_stack.canUndo() ? QStringLiteral("Undo ") + m_stack.undoText()
                             : QStringLiteral("Undo");
}

QString EditHistory::RedoText() const {
    return m_stack.canRedo() ? QStringLiteral("Redo ") + m_stack.redoText()
                             : QStringLiteral("Redo");
}

} // namespace tambrix::ui
