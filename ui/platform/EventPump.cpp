/*
 * Limits how often long work stops for events: a call made before the interval has passed only
 * reads the timer.
 */
#include "ui/platform/EventPump.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace tambrix::ui {

EventPump::EventPump(QProgressBar* bar, int intervalMs) : m_bar(bar), m_intervalMs(intervalMs) {
    m_sinceLast.start();
}

void EventPump::operator()(std::size_t position, std::size_t total) {
    if (m_sinceLast.elapsed() < m_intervalMs) {
        return;
    }
    if (m_bar != nullptr && total > 0) {
        const double share = static_cast<double>(position) / static_cast<double>(total);
        m_bar->setValue(static_cast<int>(share * m_bar->maximum()));
    }
    QCoreApplication::processEvents();
    // Restarted after the events, so the time they take does not count towards the next interval.
    m_sinceLast.restart();
}

} // namespace tambrix::ui
