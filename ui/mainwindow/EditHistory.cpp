#include "ui/mainwindow/EditHistory.h"

#include "readers/SpawnText.h"

#include <QSignalBlocker>
#include <QUndoCommand>

#include <algorithm>
#include <optional>
#include <utility>

namespace tambrix::ui {

namespace {

/// Step ids: the changes of an editing group may merge; imports and reloads never do.
constexpr int GroupChangeId = 1;

/// "(12 item spawn points)", "(1 weapon spawn point)".
QString SpawnPoints(std::size_t count, core::SpawnKind kind) {
    const QString noun =
        kind == core::WeaponKind ? QStringLiteral("weapon") : QStringLiteral("item");
    return QStringLiteral("(%1 %2 spawn point%3)")
        .arg(QString::number(count), noun, count == 1 ? QString() : QStringLiteral("s"));
}

/// Applies the values before or after of every edit through the document's one change function.
void Apply(core::MapDocument& document, const std::vector<core::SpawnEdit>& edits, bool after) {
    for (const core::SpawnEdit& edit : edits) {
        const std::vector<core::SpawnValues>& values = after ? edit.After : edit.Before;
        const std::vector<core::SpawnUpdate> updates(values.begin(), values.end());
        document.Change(edit.Kind, edit.Positions, updates);
    }
}

/// A list as a step keeps it: as runs where that takes less room, else as it is. A run stands for
/// the entries from the end of the one before up to its `End`, the first of them `First` and each
/// further one the one before it, plus one when `Counting` (positions that follow each other, as
/// a selection of a whole stretch gives) or the same (values that all spawn points of a change
/// share).
template <class T, bool Counting> class Packed {
public:
    Packed() = default;
    explicit Packed(const std::vector<T>& values) : m_size(values.size()) {
        std::vector<Run> runs;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (runs.empty() || values[i] != Next(runs.back(), i)) {
                runs.push_back(Run{values[i], static_cast<std::uint32_t>(i), 0});
            }
            runs.back().End = static_cast<std::uint32_t>(i + 1);
        }
        if (runs.size() * sizeof(Run) < values.size() * sizeof(T)) {
            runs.shrink_to_fit();
            m_runs = std::move(runs);
        } else {
            m_plain = values; // runs would take more room than the list
        }
    }

    std::vector<T> Values() const {
        if (m_runs.empty()) {
            return m_plain;
        }
        std::vector<T> values;
        values.reserve(m_size);
        for (const Run& run : m_runs) {
            for (std::size_t i = run.Begin; i < run.End; ++i) {
                values.push_back(Next(run, i));
            }
        }
        return values;
    }

    std::size_t size() const { return m_size; }
    std::size_t Bytes() const {
        return m_runs.capacity() * sizeof(Run) + m_plain.capacity() * sizeof(T);
    }

private:
    struct Run {
        T First;
        std::uint32_t Begin = 0;
        std::uint32_t End = 0;
    };

    static T Next(const Run& run, std::size_t at) {
        if constexpr (Counting) {
            return static_cast<T>(run.First + (at - run.Begin));
        } else {
            return run.First;
        }
    }

    std::vector<Run> m_runs;
    std::vector<T> m_plain;
    std::size_t m_size = 0;
};

/// One field of the values of an edit.
std::vector<std::int16_t> Field(const std::vector<core::SpawnValues>& values,
                                std::int16_t core::SpawnValues::*field) {
    std::vector<std::int16_t> taken;
    taken.reserve(values.size());
    for (const core::SpawnValues& value : values) {
        taken.push_back(value.*field);
    }
    return taken;
}

/// One edit as a step keeps it: its positions, and each value before and after field by field.
/// A field the edit left as it was for every spawn point (the choice of a change of delay, the
/// delay of a pick) is kept once, for before and after.
struct PackedEdit {
    using Values = Packed<std::int16_t, false>;

    core::SpawnKind Kind = core::WeaponKind;
    Packed<std::uint32_t, true> Positions;
    Values DelayBefore;
    Values ChoiceBefore;
    std::optional<Values> DelayAfter;  ///< nothing: as before
    std::optional<Values> ChoiceAfter; ///< nothing: as before

    explicit PackedEdit(const core::SpawnEdit& edit) : Kind(edit.Kind), Positions(edit.Positions) {
        const std::vector<std::int16_t> delays = Field(edit.Before, &core::SpawnValues::Delay);
        const std::vector<std::int16_t> choices = Field(edit.Before, &core::SpawnValues::Choice);
        const std::vector<std::int16_t> delaysAfter = Field(edit.After, &core::SpawnValues::Delay);
        const std::vector<std::int16_t> choicesAfter =
            Field(edit.After, &core::SpawnValues::Choice);
        DelayBefore = Values(delays);
        ChoiceBefore = Values(choices);
        if (delaysAfter != delays) {
            DelayAfter = Values(delaysAfter);
        }
        if (choicesAfter != choices) {
            ChoiceAfter = Values(choicesAfter);
        }
    }

    core::SpawnEdit Unpacked() const {
        core::SpawnEdit edit;
        edit.Kind = Kind;
        edit.Positions = Positions.Values();
        const std::vector<std::int16_t> delays = DelayBefore.Values();
        const std::vector<std::int16_t> choices = ChoiceBefore.Values();
        const std::vector<std::int16_t> delaysAfter = DelayAfter ? DelayAfter->Values() : delays;
        const std::vector<std::int16_t> choicesAfter =
            ChoiceAfter ? ChoiceAfter->Values() : choices;
        edit.Before.reserve(delays.size());
        edit.After.reserve(delays.size());
        for (std::size_t i = 0; i < delays.size(); ++i) {
            edit.Before.push_back({delays[i], choices[i]});
            edit.After.push_back({delaysAfter[i], choicesAfter[i]});
        }
        return edit;
    }
    std::size_t size() const { return Positions.size(); }
    bool empty() const { return size() == 0; }
    std::size_t Bytes() const {
        return sizeof(PackedEdit) + Positions.Bytes() + DelayBefore.Bytes() + ChoiceBefore.Bytes() +
               (DelayAfter ? DelayAfter->Bytes() : 0) + (ChoiceAfter ? ChoiceAfter->Bytes() : 0);
    }
};

std::vector<PackedEdit> PackAll(const std::vector<core::SpawnEdit>& edits) {
    std::vector<PackedEdit> packed;
    packed.reserve(edits.size());
    for (const core::SpawnEdit& edit : edits) {
        packed.emplace_back(edit);
    }
    return packed;
}

std::vector<core::SpawnEdit> UnpackAll(const std::vector<PackedEdit>& edits) {
    std::vector<core::SpawnEdit> unpacked;
    unpacked.reserve(edits.size());
    for (const PackedEdit& edit : edits) {
        unpacked.push_back(edit.Unpacked());
    }
    return unpacked;
}

/// `later` folded into `earlier`, both of one kind: each position keeps its first value before
/// and takes its last value after; positions that end where they began are left out.
core::SpawnEdit Merged(const core::SpawnEdit& earlier, const core::SpawnEdit& later) {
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

/// A step of the history: what it holds counts against the budget, and it can be made anew with
/// what it holds, when the steps before it are let go.
class HistoryStep : public QUndoCommand {
public:
    using QUndoCommand::QUndoCommand;
    /// The bytes the step holds.
    virtual std::size_t Bytes() const = 0;
    /// The same step as a new one, taking over what this one holds; it counts as made.
    virtual HistoryStep* Remade() = 0;
};

/// A step of spawn point changes: one edit of an editing group, or the edits of an import.
class SpawnEditStep : public HistoryStep {
public:
    SpawnEditStep(EditHistory& history, const std::vector<core::SpawnEdit>& edits, QString what,
                  int mergeId, SpawnControl control)
        : m_history(history), m_edits(PackAll(edits)), m_what(std::move(what)), m_mergeId(mergeId),
          m_control(control), m_run(history.m_run) {
        UpdateText();
    }

    int id() const override { return m_mergeId; }

    bool mergeWith(const QUndoCommand* other) override {
        const auto* later = dynamic_cast<const SpawnEditStep*>(other);
        if (m_history.m_remaking || later == nullptr || later->m_mergeId != GroupChangeId ||
            later->m_run != m_run || later->m_control != m_control || m_edits.size() != 1 ||
            later->m_edits.size() != 1 || later->m_edits.front().Kind != m_edits.front().Kind) {
            return false;
        }
        m_edits.front() =
            PackedEdit(Merged(m_edits.front().Unpacked(), later->m_edits.front().Unpacked()));
        m_what = later->m_what;
        UpdateText();
        // Back where the run began: no step is left.
        setObsolete(m_edits.front().empty());
        return true;
    }

    void undo() override {
        const std::vector<core::SpawnEdit> edits = UnpackAll(m_edits);
        Apply(m_history.m_document, edits, false);
        m_history.m_showEdits(edits);
    }

    void redo() override {
        if (std::exchange(m_made, false)) {
            return; // pushed after the change was made
        }
        const std::vector<core::SpawnEdit> edits = UnpackAll(m_edits);
        Apply(m_history.m_document, edits, true);
        m_history.m_showEdits(edits);
    }

    std::size_t Bytes() const override {
        std::size_t bytes = sizeof(SpawnEditStep);
        for (const PackedEdit& edit : m_edits) {
            bytes += edit.Bytes();
        }
        return bytes;
    }

    HistoryStep* Remade() override {
        auto* step = new SpawnEditStep(m_history, {}, m_what, m_mergeId, m_control);
        step->m_edits = std::move(m_edits);
        step->m_run = m_run;
        step->setText(text());
        return step;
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
    std::vector<PackedEdit> m_edits;
    QString m_what;
    int m_mergeId;
    SpawnControl m_control;
    std::uint64_t m_run;
    bool m_made = true;
};

/// A reload: the open reading and the one it replaced trade places. The one held keeps of its
/// text only its spawn points' blocks.
class ReloadStep : public HistoryStep {
public:
    ReloadStep(EditHistory& history, std::unique_ptr<HeldReading> earlier)
        : HistoryStep(QStringLiteral("Reload")), m_history(history), m_held(std::move(earlier)) {
        Hold();
    }

    void undo() override { Trade(); }

    void redo() override {
        if (std::exchange(m_made, false)) {
            return;
        }
        Trade();
    }

    std::size_t Bytes() const override { return sizeof(ReloadStep) + m_bytes; }

    HistoryStep* Remade() override {
        auto* step = new ReloadStep(m_history, std::move(m_held));
        return step;
    }

private:
    void Trade() {
        m_history.m_document.SwapReading(m_held->State);
        Hold();
        m_history.m_showReading(*m_held);
    }

    void Hold() {
        readers::KeepSpawnText(m_held->State);
        m_bytes = sizeof(HeldReading) + readers::ReadingBytes(m_held->State) +
                  (m_held->Selection.Weapons.capacity() + m_held->Selection.Items.capacity()) *
                      sizeof(std::uint32_t);
    }

    EditHistory& m_history;
    std::unique_ptr<HeldReading> m_held;
    std::size_t m_bytes = 0;
    bool m_made = true;
};

EditHistory::EditHistory(core::MapDocument& document, ShowEdits showEdits, ShowReading showReading,
                         QObject* parent)
    : QObject(parent), m_document(document), m_showEdits(std::move(showEdits)),
      m_showReading(std::move(showReading)) {}

EditHistory::~EditHistory() = default;

void EditHistory::PushEdit(core::SpawnEdit edit, SpawnControl control, const QString& what) {
    if (edit.empty()) {
        return;
    }
    std::vector<core::SpawnEdit> edits;
    edits.push_back(std::move(edit));
    m_stack.push(new SpawnEditStep(*this, edits, what, GroupChangeId, control));
    KeepWithinBudget();
}

void EditHistory::PushImport(std::vector<core::SpawnEdit> edits, const QString& what) {
    std::erase_if(edits, [](const core::SpawnEdit& edit) { return edit.empty(); });
    if (edits.empty()) {
        return;
    }
    EndRun();
    m_stack.push(new SpawnEditStep(*this, edits, what, -1, SpawnControl::Delay));
    EndRun();
    KeepWithinBudget();
}

void EditHistory::PushReload(std::unique_ptr<HeldReading> earlier) {
    EndRun();
    m_stack.push(new ReloadStep(*this, std::move(earlier)));
    EndRun();
    KeepWithinBudget();
}

std::size_t EditHistory::HeldBytes() const {
    std::size_t bytes = 0;
    for (int i = 0; i < m_stack.count(); ++i) {
        bytes += static_cast<const HistoryStep*>(m_stack.command(i))->Bytes();
    }
    return bytes;
}

void EditHistory::KeepWithinBudget() {
    // Right after a push no step is left to make again: the steps are 0 to count - 1.
    std::size_t held = HeldBytes();
    int drop = 0;
    while (held > m_budget && drop < m_stack.count() - 1) {
        held -= static_cast<const HistoryStep*>(m_stack.command(drop))->Bytes();
        ++drop;
    }
    if (drop == 0 || m_stack.index() != m_stack.count()) {
        return;
    }
    // The stack cannot let go of its first steps alone: the steps kept are made anew, taking
    // over what they hold, and pushed again in their order; being made already, they change
    // nothing, and none merges into the one before it.
    std::vector<HistoryStep*> kept;
    kept.reserve(static_cast<std::size_t>(m_stack.count() - drop));
    for (int i = drop; i < m_stack.count(); ++i) {
        kept.push_back(
            static_cast<HistoryStep*>(const_cast<QUndoCommand*>(m_stack.command(i)))->Remade());
    }
    const QSignalBlocker quiet(&m_stack);
    m_remaking = true;
    m_stack.clear();
    for (HistoryStep* step : kept) {
        m_stack.push(step);
    }
    m_remaking = false;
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
    return m_stack.canUndo() ? QStringLiteral("Undo ") + m_stack.undoText()
                             : QStringLiteral("Undo");
}

QString EditHistory::RedoText() const {
    return m_stack.canRedo() ? QStringLiteral("Redo ") + m_stack.redoText()
                             : QStringLiteral("Redo");
}

} // namespace tambrix::ui
