#pragma once

#include <QElapsedTimer>

#include <cstddef>

class QProgressBar;

namespace tambrix::ui {

/// The event yield of a long reading: called between the pieces of a map file and once per entity
/// block, it lets the window handle its pending events and moves the progress bar, but only every
/// `intervalMs` milliseconds, so that a map of a million blocks does not spend its time in the
/// event loop. An interval of 0 handles the events at every call.
class EventPump {
public:
    EventPump(QProgressBar* bar, int intervalMs);

    /// `position` of `total` characters read so far.
    void operator()(std::size_t position, std::size_t total);

private:
    QProgressBar* m_bar;
    int m_intervalMs;
    QElapsedTimer m_sinceLast;
};

} // namespace tambrix::ui
