// Starts the desktop program on the settings file beside it.

#include "core/MapState.h"
#include "core/SettingsStore.h"
#include "ui/Dialogs.h"
#include "ui/frmMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tambrix"));
    tambrix::core::MapState state;
    tambrix::ui::QtDialogs dialogs;
    tambrix::ui::frmMain window(state, dialogs, tambrix::core::SettingsPath());
    window.show();
    return QApplication::exec();
}
