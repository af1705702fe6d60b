/*
 * Takes back window states that the system sets on a window. Each guard is an event filter on its
 * window and also its child, so it goes with the window and needs no other owner. On a state
 * change it queues a zero timer that clears the unwanted bits, and lets the event itself pass on.
 */
#include "ui/platform/ModalWindow.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace tambrix::ui {

namespace {

class MinimiseGuard final : public QObject {
public:
    explicit MinimiseGuard(QWidget& window) : QObject(&window), m_window(window) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_window && event->type() == QEvent::WindowStateChange &&
            m_window.isMinimized()) {
            // Restored once the state change has run its course.
            QTimer::singleShot(0, &m_window, [window = &m_window] {
                // Clears this bit alone, so a window that was maximised before comes back
                // maximised.
                window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
                // A window hidden before the timer fires must not be brought back.
                if (window->isVisible()) {
                    window->show();
                    window->raise();
                    window->activateWindow();
                }
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& m_window;
};

class FixedSizeGuard final : public QObject {
public:
    explicit FixedSizeGuard(QWidget& window) : QObject(&window), m_window(window) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_window && event->type() == QEvent::WindowStateChange &&
            (m_window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
            // The window is the timer's context, so the call is dropped if the window is destroyed
            // first. The change made here finds neither bit set and queues nothing more.
            QTimer::singleShot(0, &m_window, [window = &m_window] {
                window->setWindowState(window->windowState() &
                                       ~(Qt::WindowMaximized | Qt::WindowFullScreen));
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& m_window;
};

} // namespace

void KeepFromMinimising(QWidget& window) {
    new MinimiseGuard(window);
}

void KeepFixedSize(QWidget& window) {
    Qt::WindowFlags flags = window.windowFlags();
    flags &= ~(Qt::WindowMaximizeButtonHint | Qt::WindowFullscreenButtonHint);
    // Windows otherwise gives a window a sizing frame, and with it a maximise command, whatever
    // its least and greatest sizes.
    flags |= Qt::MSWindowsFixedSizeDialogHint;
    // Qt hides a visible window when its flags are set, so this belongs before showing it.
    window.setWindowFlags(flags);
    new FixedSizeGuard(window);
}

} // namespace tambrix::ui
