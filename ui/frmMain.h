#pragma once

#include "core/MapState.h"
#include "core/SettingsStore.h"
#include "ui/Dialogs.h"
#include "ui/SpawnEditGroup.h"

#include <QMainWindow>

#include <array>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;

namespace tambrix::ui {

class frmOutput;

/// The main window: the menus, the two spawn lists with their editing groups, the status bar
/// with the path of the open map, and the file dialog `CD` that opening and saving share.
///
/// It edits the one map state it is given. Start-up reads the settings file at `settingsPath`;
/// the Colorized command of the output window writes it.
class frmMain : public QMainWindow {
    Q_OBJECT

public:
    frmMain(core::MapState& state, Dialogs& dialogs, std::string settingsPath,
            QWidget* parent = nullptr);
    ~frmMain() override;

    /// The status bar's text: the full path of the open map, empty when none is open.
    QString StatusText() const;
    /// The output window, while it exists (made hidden at start-up, discarded when closed).
    frmOutput* OutputWindow() const { return m_output.get(); }
    /// How often a reading of an editor map lets the window handle its events, in milliseconds.
    void SetYieldInterval(int milliseconds) { m_yieldIntervalMs = milliseconds; }
    /// True while a map is being read.
    bool IsReading() const { return m_reading; }

    // Menu handlers.
    void mnuBSPorVMF_Click(int index); ///< 0: Open BSP, any other: Open VMF
    void mnuClose_Click();             ///< Close Current
    void mnuExit_Click();
    void mnuOutput_Click(); ///< the Output menu opens
    void mnuCreate_Click(); ///< Create Loadout
    void mnuAbout_Click();

    SpawnEditGroup* Weapons() const { return m_weapons; }
    SpawnEditGroup* Items() const { return m_items; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void BuildStatusBar();
    void StartUp();
    void SetReading(bool reading);
    frmOutput& Output();

    core::MapState& m_state;
    Dialogs& m_dialogs;
    std::string m_settingsPath;
    core::PickLists m_lists;
    CommonDialog CD;

    SpawnEditGroup* m_weapons = nullptr;
    SpawnEditGroup* m_items = nullptr;
    QLabel* m_statusText = nullptr;
    QProgressBar* m_progress = nullptr;
    std::array<QAction*, 2> mnuBSPorVMF{};
    QAction* mnuClose = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuOutput = nullptr;
    QAction* mnuCreate = nullptr;
    QAction* mnuAbout = nullptr;

    std::unique_ptr<frmOutput> m_output;
    int m_yieldIntervalMs = 30;
    bool m_reading = false;
    bool m_exitRequested = false;
};

} // namespace tambrix::ui
