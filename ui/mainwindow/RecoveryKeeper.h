#pragma once

#include "core/MapState.h"
#include "core/SettingsStore.h"
#include "loadout/Recovery.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tambrix::ui {

/// How long the values of the open map must be left alone before their copy is written: a run
/// of changes (a held arrow key, a drag of a delay bar) writes one copy, at most this long after
/// its last change.
inline constexpr int RecoveryQuietMs = 1500;

/// The time a copy is made, and the wait after the last change before it is written.
class RecoveryClock {
public:
    virtual ~RecoveryClock() = default;
    /// Seconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t Now() const = 0;
    /// Calls `due` once `milliseconds` have passed, unless started again or stopped before.
    virtual void Start(int milliseconds, std::function<void()> due) = 0;
    virtual void Stop() = 0;
};

/// The system's clock and a QTimer.
class SystemRecoveryClock final : public RecoveryClock {
public:
    SystemRecoveryClock();
    ~SystemRecoveryClock() override;
    std::int64_t Now() const override;
    void Start(int milliseconds, std::function<void()> due) override;
    void Stop() override;

private:
    std::unique_ptr<QTimer> m_timer;
    std::function<void()> m_due;
};

/// Keeps a copy of the open map's values in the recovery folder while they change, and finds the
/// copy of a map opened again. The disk is used on a thread of its own only; the window is told
/// on its own thread when a job has ended, and never waits for one.
class RecoveryKeeper : public QObject {
    Q_OBJECT

public:
    RecoveryKeeper(const core::MapState& state, const core::PickLists& lists,
                   std::filesystem::path folder, std::unique_ptr<RecoveryClock> clock,
                   QObject* parent = nullptr);
    ~RecoveryKeeper() override;

    const std::filesystem::path& Folder() const { return m_folder; }
    RecoveryClock& Clock() { return *m_clock; }

    /// The values of the open map changed: their copy is written once they are left alone.
    void ValuesChanged();
    /// The open map is about to close: values changed and not yet written are written now.
    void MapClosing();
    /// The program ends: nothing more is written, also for changes still waiting.
    void Leave();
    /// Looks for the copy of `map`; `found` is called on the window's thread with what was found.
    void LookFor(const std::filesystem::path& map,
                 std::function<void(const std::filesystem::path&, loadout::RecoveryLookup)> found);
    /// Deletes the copy of `map`, the open map. Where it already held changes of this session,
    /// their copy is written again at once.
    void Discard(const std::filesystem::path& map);

    /// Copies written so far.
    int CopiesWritten() const { return m_written; }

signals:
    /// A copy was written.
    void Written();
    /// A copy could not be written.
    void NotWritten();
    /// The copy of a map was looked for, and what was found has been shown.
    void LookedFor();
    /// A copy could not be written: said once a run, in one line.
    void Problem(const QString& line);

private:
    void WritePending();

    const core::MapState& m_state;
    const core::PickLists& m_lists;
    std::filesystem::path m_folder;
    std::unique_ptr<RecoveryClock> m_clock;
    std::unique_ptr<loadout::RecoveryWorker> m_worker;
    bool m_pending = false;
    bool m_changedSinceOpen = false;
    bool m_toldProblem = false;
    bool m_left = false;
    int m_written = 0;
};

} // namespace tambrix::ui
