// Draws the pictures of the README: the main window with a map open and an entry selected, its
// Map Overview, and the output window with its loadout. Run under a virtual display by
// scripts/screenshots.sh.
//
//   tambrix-screenshots <map> <appinfo.ini> <folder for the pictures>

#include "core/MapDocument.h"
#include "ui/mainwindow/frmMain.h"
#include "ui/mainwindow/frmOutput.h"
#include "ui/overview/MapOverview.h"
#include "ui/platform/Dialogs.h"
#include "ui/widgets/DropDownList.h"
#include "ui/widgets/ScrollBar.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

// Answers the open dialog with the map to show; reports messages on the terminal.
class ScriptedDialogs final : public tambrix::ui::Dialogs {
public:
    explicit ScriptedDialogs(QString map) : m_map(std::move(map)) {}
    QString GetOpenFileName(QWidget*, const QString&, const QString&, const QString&,
                            const QString&) override {
        return m_map;
    }
    QString GetSaveFileName(QWidget*, const QString&, const QString&, const QString&,
                            const QString&) override {
        return {};
    }
    void Message(QWidget*, const QString& text, const QString&, tambrix::ui::MessageIcon) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        ++messages;
    }
    int messages = 0;

private:
    QString m_map;
};

bool Save(QWidget& window, const QString& path) {
    const bool saved = window.grab().save(path);
    std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: tambrix-screenshots <map> <appinfo.ini> <folder>\n");
        return 2;
    }
    const QString map = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QDir folder(QString::fromLocal8Bit(argv[3]));
    // The pictures show a first start: no recent maps, and none left behind.
    QTemporaryDir userSettings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userSettings.path());
    tambrix::core::MapDocument document;
    ScriptedDialogs dialogs(map);
    tambrix::ui::frmMain window(document, dialogs, argv[2]);
    window.show();
    QCoreApplication::processEvents();

    const bool bsp = map.endsWith(QStringLiteral(".bsp"), Qt::CaseInsensitive);
    window.mnuBSPorVMF_Click(bsp ? 0 : 1);
    if (dialogs.messages > 0) {
        return 1;
    }
    if (auto* list = window.findChild<QListWidget*>(QStringLiteral("lstWeapons")); list->count()) {
        list->setCurrentRow(0);
        auto* pick = window.findChild<tambrix::ui::DropDownList*>(QStringLiteral("cmbWeapons"));
        pick->SetListIndex(pick->count() - 1);
        window.findChild<tambrix::ui::ScrollBar*>(QStringLiteral("scrWeapon"))->SetValue(5);
    }
    QCoreApplication::processEvents();
    bool ok = Save(window, folder.filePath(QStringLiteral("main-window.png")));

    // The overview beside it, once it has read the map's shape.
    window.mnuOverview_Click();
    if (tambrix::ui::MapOverview* overview = window.OverviewWindow()) {
        overview->resize(560, 420);
        while (overview->GeometryPending()) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        QCoreApplication::processEvents();
        overview->Canvas()->Fit();
        QCoreApplication::processEvents();
        ok = Save(*overview, folder.filePath(QStringLiteral("map-overview.png"))) && ok;
        overview->close();
    } else {
        ok = false;
    }

    QTimer::singleShot(100, &window, [&] {
        if (tambrix::ui::frmOutput* output = window.OutputWindow()) {
            ok = Save(*output, folder.filePath(QStringLiteral("output-window.png"))) && ok;
            output->close();
        }
    });
    window.mnuCreate_Click();
    return ok ? 0 : 1;
}
