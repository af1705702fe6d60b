#pragma once

#include <QApplication>
#include <QCursor>

namespace tambrix::ui {

/// Shows the busy cursor over every window of the program while it lives: for work that may take
/// longer than a user waits without a sign, such as reading a map or colouring a large loadout.
class BusyCursor {
public:
    explicit BusyCursor(Qt::CursorShape shape = Qt::WaitCursor) {
        QApplication::setOverrideCursor(QCursor(shape));
    }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }

    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace tambrix::ui
