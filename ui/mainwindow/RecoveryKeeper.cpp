/*
 * Changes restart a quiet wait, and when it runs out, or the map closes first, the loadout text is
 * built and handed to the worker. The worker's answers are posted back as queued calls, so
 * counters and signals are handled on the keeper's own thread. A pending flag marks changes not
 * yet handed over; a second flag remembers changes since the map was opened, even after they were
 * written.
 */
#include "ui/mainwindow/RecoveryKeeper.h"

#include "loadout/LoadoutWriter.h"

#include <QDateTime>
#include <QTimer>

#include <utility>

namespace tambrix::ui {

SystemRecoveryClock::SystemRecoveryClock() : m_timer(std::make_unique<QTimer>()) {
    m_timer->setSingleShot(true);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
        if (m_due) {
            m_due();
        }
    });
}

SystemRecoveryClock::~SystemRecoveryClock() = default;

std::int64_t SystemRecoveryClock::Now() const {
    return QDateTime::currentSecsSinceEpoch();
}

// Starting a running timer begins the wait anew and replaces the callback: with a wait of 1500 ms,
// calls at 0, 1000 and 2000 ms lead to one callback, at about 3500 ms.
void SystemRecoveryClock::Start(int milliseconds, std::function<void()> due) {
    m_due = std::move(due);
    m_timer->start(milliseconds);
}

void SystemRecoveryClock::Stop() {
    m_timer->stop();
}

// `state` and `lists` are held by reference and must outlive the keeper. A null `clock` selects
// the system's clock.
RecoveryKeeper::RecoveryKeeper(const core::MapState& state, const core::PickLists& lists,
                               std::filesystem::path folder, std::unique_ptr<RecoveryClock> clock,
                               QObject* parent)
    : QObject(parent), m_state(state), m_lists(lists), m_folder(std::move(folder)),
      m_clock(clock ? std::move(clock) : std::make_unique<SystemRecoveryClock>()),
      m_worker(std::make_unique<loadout::RecoveryWorker>(loadout::RecoveryFolder(m_folder))) {}

RecoveryKeeper::~RecoveryKeeper() {
    // First, so that no answer of the worker comes in while the rest goes; it is not waited for.
    m_worker.reset();
    m_clock->Stop();
}

void RecoveryKeeper::ValuesChanged() {
    if (m_left || !m_state.IsMapOpen()) {
        return;
    }
    m_pending = true;
    m_changedSinceOpen = true;
    m_clock->Start(RecoveryQuietMs, [this] { WritePending(); });
}

// Must be called while the state still holds the map, as the copy's path and values are read from
// it.
void RecoveryKeeper::MapClosing() {
    WritePending();
    m_changedSinceOpen = false;
}

void RecoveryKeeper::Leave() {
    m_clock->Stop();
    m_pending = false;
    m_left = true;
}

void RecoveryKeeper::WritePending() {
    m_clock->Stop();
    // The flag is cleared even when no map is open, so that change is dropped rather than written
    // later under another map.
    if (!std::exchange(m_pending, false) || !m_state.IsMapOpen()) {
        return;
    }
    // The text is built before the job is handed over, so the job does not depend on later edits.
    loadout::RecoveryCopy copy{m_state.MapPath, m_clock->Now(),
                               loadout::BuildLoadoutText(m_state, m_lists)};
    if (copy.Loadout.empty()) {
        return; // a text too long for a loadout: Create Loadout says why
    }
    m_worker->Write(std::move(copy), [this](core::Status written) {
        // On the worker's thread: the keeper is there until it is told otherwise, under a lock.
        QMetaObject::invokeMethod(
            this,
            [this, written = std::move(written)] {
                if (written) {
                    ++m_written;
                    emit Written();
                    return;
                }
                emit NotWritten();
                // Each failure emits NotWritten, but only the first one emits Problem.
                if (!std::exchange(m_toldProblem, true)) {
                    emit Problem(QStringLiteral("Edits are not kept for after Exit or a crash: ") +
                                 QString::fromStdString(written.error().message));
                }
            },
            Qt::QueuedConnection);
    });
}

void RecoveryKeeper::LookFor(
    const std::filesystem::path& map,
    std::function<void(const std::filesystem::path&, loadout::RecoveryLookup)> found) {
    // Changes count from here on for Discard.
    m_changedSinceOpen = false;
    m_worker->Find(map, m_clock->Now(),
                   [this, map, found = std::move(found)](loadout::RecoveryLookup lookup) {
                       // The path travels with the answer, since another map may be open by the
                       // time it arrives.
                       QMetaObject::invokeMethod(
                           this,
                           [this, map, found, lookup = std::move(lookup)]() mutable {
                               found(map, std::move(lookup));
                               emit LookedFor();
                           },
                           Qt::QueuedConnection);
                   });
}

void RecoveryKeeper::Discard(const std::filesystem::path& map) {
    m_worker->Discard(map, {});
    if (m_changedSinceOpen) {
        // Set by hand because an earlier write may have cleared it, and WritePending would then do
        // nothing.
        m_pending = true;
        WritePending();
    }
}

} // namespace tambrix::ui
