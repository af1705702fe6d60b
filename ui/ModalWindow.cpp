/*
 * Watches a window through an event filter and takes the minimised state off again one turn of the
 * event loop later.
 */
#include "ui/ModalWindow.h"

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
                // Clears just the minimised bit, so a maximised window comes back maximised. The
                // window is also the timer's context, which drops this call if the window is
                // destroyed first.
                window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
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

} // namespace

void KeepFromMinimising(QWidget& window) {
    // The window is the guard's parent and deletes it.
    new MinimiseGuard(window);
}

} // namespace tambrix::ui
