/*
 * Builds the main window and carries a map from the file dialog through reading and editing to the
 * output window. Construction makes the two spawn groups, the menus and the status bar, then
 * applies the settings file to them. Opening a map runs the close handler first, then reads into
 * the shared map state while an event pump keeps the window responsive; the lists and the status
 * bar's path are filled only after a successful reading. That path also marks a map as open for
 * the Output menu. Because events run during a reading, m_reading blocks a second opening or a
 * close, and m_exitRequested records that the user left meanwhile.
 */
#include "ui/frmMain.h"

#include "readers/BspReader.h"
#include "readers/VmfReader.h"
#include "ui/DropDownList.h"
#include "ui/EventPump.h"
#include "ui/ProgramArt.h"
#include "ui/QtCodePage.h"
#include "ui/ScrollBar.h"
#include "ui/Twips.h"
#include "ui/frmAbout.h"
#include "ui/frmOutput.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

namespace tambrix::ui {

namespace {

const QString MainCaption = QStringLiteral("Tambrix Beta");

// Entries are converted from Windows-1252, whereas the problem texts in StartUp are decoded as
// UTF-8.
QStringList ToStrings(const std::vector<std::string>& entries) {
    QStringList list;
    for (const std::string& entry : entries) {
        list << Cp1252ToQString(entry);
    }
    return list;
}

} // namespace

// The state and the dialogs are held by reference, so both must outlive the window.
frmMain::frmMain(core::MapState& state, Dialogs& dialogs, std::string settingsPath, QWidget* parent)
    : QMainWindow(parent), m_state(state), m_dialogs(dialogs),
      m_settingsPath(std::move(settingsPath)), CD(dialogs) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(MainCaption);
    setWindowIcon(ProgramIcon());
    // CustomizeWindowHint drops the default title bar buttons, so only the ones listed here
    // appear; maximizing is left out because the size is fixed below.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    auto* client = new QWidget(this);
    // A twip is 1/1440 inch: at 96 dots per inch, 5520 by 3465 twips make 368 by 231 pixels.
    client->setFixedSize(TwipsToPixels(5520, this), TwipsToPixels(3465, this));
    setCentralWidget(client);
    m_weapons = new SpawnEditGroup(m_state, loadout::WeaponKind,
                                   {"Frame1", "WeaponSpawns", "lstWeapons", "Frame3",
                                    "WeaponControl", "Label1", "scrWeapon", "cmbWeapons"},
                                   client, QPoint(120, 120), QPoint(120, 2040));
    m_items = new SpawnEditGroup(m_state, loadout::ItemKind,
                                 {"Frame2", "ItemSpawns", "lstItems", "Frame4", "ItemControl",
                                  "Label2", "scrItem", "cmbItem"},
                                 client, QPoint(2880, 120), QPoint(2880, 2040));
    // Each call puts its second widget right after its first, so the chain is built from front to
    // back. On the item side the pick list comes before the scroll bar, the reverse of the weapon
    // side.
    setTabOrder(m_weapons->List, m_items->List);
    setTabOrder(m_items->List, m_weapons->Scroll);
    setTabOrder(m_weapons->Scroll, m_weapons->Pick);
    setTabOrder(m_weapons->Pick, m_items->Pick);
    setTabOrder(m_items->Pick, m_items->Scroll);

    BuildMenus();
    BuildStatusBar();
    // The size is taken only once the menu bar and the status bar exist, so that both count in it.
    adjustSize();
    setFixedSize(size());
    if (const QScreen* screen = this->screen()) {
        // Subtracting the window's own centre turns the screen's centre into a top left corner:
        // centre (959, 519) and a window centre of (183, 139) give (776, 380).
        move(screen->availableGeometry().center() - rect().center());
    }

    StartUp();
}

// Defaulted here and not in the header, where frmOutput is only declared: the unique_ptr needs the
// complete type to delete it.
frmMain::~frmMain() = default;

void frmMain::BuildMenus() {
    QMenu* mnuFile = menuBar()->addMenu(QStringLiteral("File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    const QString openCaptions[] = {QStringLiteral("Open BSP"), QStringLiteral("Open VMF")};
    // The order of the captions matters, since the handler takes index 0 as BSP. Both actions
    // share one object name, so the "index" property tells them apart.
    for (int index = 0; index < 2; ++index) {
        QAction* action = mnuFile->addAction(openCaptions[index]);
        action->setObjectName(QStringLiteral("mnuBSPorVMF"));
        action->setProperty("index", index);
        connect(action, &QAction::triggered, this, [this, index] { mnuBSPorVMF_Click(index); });
        mnuBSPorVMF[static_cast<std::size_t>(index)] = action;
    }
    mnuFile->addSeparator()->setObjectName(QStringLiteral("sep1"));
    mnuClose = mnuFile->addAction(QStringLiteral("Close Current"));
    mnuClose->setObjectName(QStringLiteral("mnuClose"));
    connect(mnuClose, &QAction::triggered, this, &frmMain::mnuClose_Click);
    mnuFile->addSeparator()->setObjectName(QStringLiteral("sep"));
    mnuExit = mnuFile->addAction(QStringLiteral("Exit"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    connect(mnuExit, &QAction::triggered, this, &frmMain::mnuExit_Click);

    mnuOutput = menuBar()->addMenu(QStringLiteral("Output"));
    mnuOutput->setObjectName(QStringLiteral("mnuOutput"));
    // The Create Loadout command is enabled or disabled each time the menu is about to open, so
    // opening and closing a map need not update it.
    connect(mnuOutput, &QMenu::aboutToShow, this, &frmMain::mnuOutput_Click);
    mnuCreate = mnuOutput->addAction(QStringLiteral("Create Loadout"));
    mnuCreate->setObjectName(QStringLiteral("mnuCreate"));
    connect(mnuCreate, &QAction::triggered, this, &frmMain::mnuCreate_Click);

    QMenu* mnuHelp = menuBar()->addMenu(QStringLiteral("Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuAbout = mnuHelp->addAction(QStringLiteral("About"));
    mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
    connect(mnuAbout, &QAction::triggered, this, &frmMain::mnuAbout_Click);
}

void frmMain::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("SB"));
    bar->setSizeGripEnabled(false);
    m_statusText = new QLabel(bar);
    m_statusText->setObjectName(QStringLiteral("SBText"));
    bar->addWidget(m_statusText, 1);
    m_progress = new QProgressBar(bar);
    m_progress->setObjectName(QStringLiteral("readProgress"));
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(TwipsToPixels(1800, this));
    m_progress->hide();
    bar->addPermanentWidget(m_progress);
    bar->setFixedHeight(std::max(TwipsToPixels(285, this), bar->sizeHint().height()));
}

void frmMain::StartUp() {
    const core::StartupSettings settings = core::ReadStartupSettings(m_settingsPath);
    m_lists = settings.lists;
    m_weapons->Pick->AddEntries(ToStrings(m_lists.WeaponChoices));
    m_items->Pick->AddEntries(ToStrings(m_lists.ItemChoices));
    // A value that is not a whole number leaves the bars at their initial range.
    if (settings.max) {
        m_weapons->Scroll->SetMax(*settings.max);
    }
    // The item bar copies what the weapon bar now holds, not the setting, so it follows the weapon
    // bar even when the setting is absent.
    m_items->Scroll->SetMax(m_weapons->Scroll->Max());
    if (settings.min) {
        m_weapons->Scroll->SetMin(*settings.min);
    }
    m_items->Scroll->SetMin(m_weapons->Scroll->Min());
    m_state.ColorizeFlag = settings.colorize;
    // Called only to make the output window now. It is handed the map state and the pick lists, so
    // this comes after both have their settings.
    Output();

    if (!settings.problems.empty()) {
        QStringList lines;
        for (const std::string& problem : settings.problems) {
            lines << QString::fromUtf8(problem.data(), static_cast<qsizetype>(problem.size()));
        }
        const QString text = QStringLiteral("Tambrix started with some settings missing:\n\n") +
                             lines.join(QLatin1Char('\n'));
        // Shown once the window is up, over it.
        QTimer::singleShot(0, this, [this, text] { m_dialogs.Message(this, text, MainCaption); });
    }
}

QString frmMain::StatusText() const {
    return m_statusText->text();
}

// Makes the window on first use and again after mnuCreate_Click has discarded it; the reference is
// valid only until that reset.
frmOutput& frmMain::Output() {
    if (!m_output) {
        m_output = std::make_unique<frmOutput>(m_state, m_lists, m_settingsPath, CD, m_dialogs);
    }
    return *m_output;
}

// Exit stays enabled during a reading, which is why the opening code must check m_exitRequested
// afterwards.
void frmMain::SetReading(bool reading) {
    m_reading = reading;
    for (QAction* action : mnuBSPorVMF) {
        action->setEnabled(!reading);
    }
    mnuClose->setEnabled(!reading);
    m_progress->setValue(0);
    m_progress->setVisible(reading);
}

void frmMain::mnuBSPorVMF_Click(int index) {
    if (m_reading) {
        return; // one reading at a time: the map state belongs to the reading in progress
    }
    const bool bsp = index == 0;
    CD.DialogTitle = bsp ? QStringLiteral("Open BSP") : QStringLiteral("Open VMF");
    CD.Filter =
        bsp ? QStringLiteral("Quillmere Map|*.bsp") : QStringLiteral("Valve Map File|*.vmf");
    // Clearing the name first keeps an earlier choice from being taken for a new one: an empty
    // name after ShowOpen means that no file was chosen.
    CD.FileName = QString();
    CD.ShowOpen(this);
    if (CD.FileName.isEmpty()) {
        return;
    }
    const QString path = CD.FileName;
    // Closing waits until a file is chosen, so cancelling keeps the current map. It must also
    // precede SetReading(true), since the close handler does nothing during a reading.
    mnuClose_Click();

    const std::string filePath = QFile::encodeName(path).toStdString();
    const std::int16_t weaponDelay = m_weapons->Scroll->Min();
    const std::int16_t itemDelay = m_items->Scroll->Min();
    SetReading(true);
    // The window keeps handling its events while the file is read, and for an editor map once
    // per entity block while it is split; the bar shows the reading, then the splitting.
    EventPump pump(m_progress, m_yieldIntervalMs);
    const int readShare = bsp ? 1 : 2;
    // An editor map passes over the bar twice, so its total is doubled: 500 of 1000 read shows as
    // 500 of 2000, a quarter. A compiled map uses the whole bar for reading.
    const auto reading = [&pump, readShare](std::size_t done, std::size_t total) {
        pump(done, total * static_cast<std::size_t>(readShare));
    };
    core::Status status = core::Status(core::Ok{});
    if (bsp) {
        status = readers::OpenBsp(m_state, filePath, weaponDelay, itemDelay, reading);
    } else {
        // Splitting fills the second half of the bar: position 500 of 1000 becomes 1500 of 2000,
        // three quarters.
        status = readers::OpenVmf(
            m_state, filePath, weaponDelay, itemDelay,
            [&pump](std::size_t position, std::size_t total) { pump(total + position, 2 * total); },
            reading);
    }
    // Ends the reading state before any of the returns below, so that the menu commands work again
    // whatever the outcome.
    SetReading(false);
    if (m_exitRequested) {
        return; // the user left the program while the map was read
    }
    if (!status) {
        const std::string& reason = status.error().message;
        m_dialogs.Message(
            this,
            QStringLiteral("The map could not be opened.\n\n") +
                QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size())),
            MainCaption);
        return;
    }
    if (m_state.WeaponSpawnCount == 0 && m_state.ItemSpawnCount == 0) {
        m_dialogs.Message(this, QStringLiteral("No qm_entites found. Closing file."), MainCaption);
        return;
    }
    // A group without spawn points keeps the empty, disabled list that the close handler left.
    for (SpawnEditGroup* group : {m_weapons, m_items}) {
        if (group->Count() >= 1) {
            group->FillList();
            group->ShowCount(group->Count());
            group->List->setEnabled(true);
        }
    }
    // Set last, on the successful path only, because a status text that is not empty enables
    // Create Loadout.
    m_statusText->setText(path);
}

void frmMain::mnuClose_Click() {
    if (m_reading) {
        return; // resetting now would pull the map state from under the reading
    }
    m_weapons->List->clear();
    m_items->List->clear();
    m_weapons->List->setEnabled(false);
    m_items->List->setEnabled(false);
    m_weapons->ShowCount(0);
    m_items->ShowCount(0);
    // The bars go back to their lower end, which may come from the settings and need not be zero.
    m_weapons->Scroll->SetValue(m_weapons->Scroll->Min());
    m_items->Scroll->SetValue(m_items->Scroll->Min());
    m_weapons->ResetLabel();
    m_items->ResetLabel();
    m_weapons->Scroll->setEnabled(false);
    m_items->Scroll->setEnabled(false);
    m_weapons->Pick->setEnabled(false);
    m_items->Pick->setEnabled(false);
    m_weapons->Pick->SetListIndex(-1);
    m_items->Pick->SetListIndex(-1);
    m_statusText->clear();
    core::ResetMapState(m_state);
}

void frmMain::mnuExit_Click() {
    close();
}

void frmMain::closeEvent(QCloseEvent* event) {
    // Leaving asks nothing and writes nothing. A reading in progress runs to its end, hidden,
    // and the program then ends.
    m_exitRequested = true;
    event->accept();
    // This only asks the event loop to end; a reading in progress still returns to
    // mnuBSPorVMF_Click, which then leaves without touching the lists.
    QCoreApplication::quit();
}

void frmMain::mnuOutput_Click() {
    mnuCreate->setEnabled(!StatusText().isEmpty());
}

void frmMain::mnuCreate_Click() {
    frmOutput& output = Output();
    // The text is prepared before exec, which blocks until the window is closed.
    output.ShowLoadout(m_state.ColorizeFlag == 1);
    output.exec();
    // Closing the window discards it with its text; the next Create Loadout makes it anew.
    m_output.reset();
}

void frmMain::mnuAbout_Click() {
    frmAbout about(this);
    about.exec();
}

} // namespace tambrix::ui
