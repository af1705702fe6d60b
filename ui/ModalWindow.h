#pragma once

class QWidget;

namespace tambrix::ui {

/// Keeps a modal window from being minimised: window managers that offer a minimise button on
/// every window would otherwise hide it and leave the main window blocked behind it. A window that
/// the system minimises is shown again at once, as it was.
void KeepFromMinimising(QWidget& window);

} // namespace tambrix::ui
