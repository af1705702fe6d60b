#pragma once

class QWidget;

namespace tambrix::ui {

/// Keeps a modal window from being minimised: window managers that offer a minimise button on
/// every window would otherwise hide it and leave the main window blocked behind it. A window that
/// the system minimises is shown again at once, as it was.
void KeepFromMinimising(QWidget& window);

/// Makes a window of fixed size look and act fixed on every system: no maximise button, no
/// frame that offers resizing (on Windows a frame without grips), and a window that the system
/// maximises or puts full screen anyway comes back at once at its own size. Call it after the
/// window's flags and size are set.
void KeepFixedSize(QWidget& window);

} // namespace tambrix::ui
