#include "ui/mainwindow/frmMain.h"

#include "readers/BspReader.h"
#include "readers/MapCut.h"
#include "readers/VmfReader.h"
#include "ui/app/ProgramArt.h"
#include "ui/mainwindow/RecoveryKeeper.h"
#include "ui/mainwindow/UserPrefs.h"
#include "ui/mainwindow/frmAbout.h"
#include "ui/mainwindow/frmOutput.h"
#include "ui/mainwindow/frmSelectMatching.h"
#include "ui/overview/MapOverview.h"
#include "ui/platform/Accessibility.h"
#include "ui/platform/EventPump.h"
#include "ui/platform/FilePaths.h"
#include "ui/platform/ModalWindow.h"
#include "ui/platform/QtCodePage.h"
#include "ui/platform/Twips.h"
#include "ui/widgets/DropDownList.h"
#include "ui/widgets/PathLabel.h"
#include "ui/widgets/ScrollBar.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>

#include <algorithm>
#include <array>
#include <tuple>

namespace tambrix::ui {

namespace {

/// About how many characters of a recent map's path its menu entry shows.
constexpr int RecentCaptionChars = 60;
/// How long the status bar tells that colouring was switched for this run only.
constexpr int ColouringNoteMs = 20000;
/// What a screen reader hears of the status bar's path while no map is open.
const QString NoMapOpen = QStringLiteral("No map open");

QStringList ToStrings(const std::vector<std::string>& entries) {
    QStringList list;
    for (const std::string& entry : entries) {
        list << Cp1252ToQString(entry);
    }
    return list;
}

/// A file name as a message quotes it.
QString Quoted(const QString& path) {
    return QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(path));
}

QString NotAMap(const QString& path) {
    return Quoted(path) + QStringLiteral(" is not a map. Tambrix opens compiled maps (.bsp) and "
                                         "editor maps (.vmf).");
}

std::optional<readers::MapKind> KindOf(const QString& path) {
    return readers::MapKindOf(PathFromQt(path));
}

} // namespace

frmMain::frmMain(core::MapDocument& document, Dialogs& dialogs, std::filesystem::path settingsPath,
                 QWidget* parent)
    : QMainWindow(parent), m_document(document), m_state(document.State()), m_dialogs(dialogs),
      m_settingsPath(std::move(settingsPath)), CD(dialogs),
      m_settingsDescription(NameForWindow(m_settingsPath)) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(MainCaption);
    setWindowIcon(ProgramIcon());
    setAcceptDrops(true);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    auto* client = new QWidget(this);
    client->setAccessibleName(QStringLiteral("Spawn lists"));
    client->setFixedSize(TwipsToPixels(5520, this), TwipsToPixels(3465, this));
    setCentralWidget(client);
    m_weapons = new SpawnEditGroup(m_document, loadout::WeaponKind,
                                   {"Frame1", "WeaponSpawns", "lstWeapons", "Frame3",
                                    "WeaponControl", "Label1", "scrWeapon", "cmbWeapons"},
                                   client, QPoint(120, 120), QPoint(120, 2040));
    m_items = new SpawnEditGroup(m_document, loadout::ItemKind,
                                 {"Frame2", "ItemSpawns", "lstItems", "Frame4", "ItemControl",
                                  "Label2", "scrItem", "cmbItem"},
                                 client, QPoint(2880, 120), QPoint(2880, 2040));
    client->setFixedHeight(client->height() +
                           std::max(m_weapons->ExtraHeight(), m_items->ExtraHeight()));
    setTabOrder(m_weapons->List, m_items->List);
    setTabOrder(m_items->List, m_weapons->Scroll);
    setTabOrder(m_weapons->Scroll, m_weapons->Pick);
    setTabOrder(m_weapons->Pick, m_items->Pick);
    setTabOrder(m_items->Pick, m_items->Scroll);

    m_history = new EditHistory(
        m_document, [this](const std::vector<core::SpawnEdit>& edits) { ShowEdits(edits); },
        [this](HeldReading& held) { ShowSwappedReading(held); }, this);
    for (SpawnEditGroup* group : {m_weapons, m_items}) {
        group->Edited = [this, group](core::SpawnEdit edit, SpawnControl control) {
            PushGroupEdit(group, std::move(edit), control);
        };
        // A run of changes that make one step ends when the selection changes, and when the
        // user leaves the control or opens the pick list's choices.
        connect(group->List, &QListWidget::itemSelectionChanged, m_history, &EditHistory::EndRun);
        group->Pick->view()->installEventFilter(this);
    }
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
        for (SpawnEditGroup* group : {m_weapons, m_items}) {
            if (old == group->Scroll || old == group->Pick) {
                m_history->EndRun();
            }
        }
    });

    BuildMenus();
    // Controls on whole pixels also at 1.5 times the size, where a line drawn on a half pixel
    // vanishes: the client starts at an even height below the menu bar.
    menuBar()->setFixedHeight(menuBar()->sizeHint().height() + menuBar()->sizeHint().height() % 2);
    BuildStatusBar();
    adjustSize();
    setFixedSize(size());
    KeepFixedSize(*this);
    if (const QScreen* screen = this->screen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    StartUp();
    QTimer::singleShot(0, this, &frmMain::AfterStartUp);
}

frmMain::~frmMain() {
    // A hashing still running stops at its next piece; nothing waits for it.
    m_hashing->future().cancel();
    // The steps go before the controls they show, and nothing tells them of the controls' end.
    disconnect(m_focusWatch);
    disconnect(&m_history->Stack(), nullptr, this, nullptr);
    delete m_history;
    m_history = nullptr;
    delete m_recovery; // before the pick lists it reads
    m_recovery = nullptr;
}

void frmMain::BuildMenus() {
    // Mnemonics on every menu and item; the platform's standard shortcuts where it has one.
    QMenu* mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    const QString openCaptions[] = {QStringLiteral("Open &BSP"), QStringLiteral("Open &VMF")};
    // Ctrl+O opens the editor maps mappers work on; compiled maps take Ctrl+Shift+O.
    const QKeySequence openKeys[] = {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O),
                                     QKeySequence(QKeySequence::Open)};
    for (int index = 0; index < 2; ++index) {
        QAction* action = mnuFile->addAction(openCaptions[index]);
        action->setShortcut(openKeys[index]);
        action->setObjectName(QStringLiteral("mnuBSPorVMF"));
        action->setProperty("index", index);
        connect(action, &QAction::triggered, this, [this, index] { mnuBSPorVMF_Click(index); });
        mnuBSPorVMF[static_cast<std::size_t>(index)] = action;
    }
    mnuImport = mnuFile->addAction(QStringLiteral("&Import Loadout..."));
    mnuImport->setObjectName(QStringLiteral("mnuImport"));
    mnuImport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    mnuImport->setEnabled(false);
    connect(mnuImport, &QAction::triggered, this, &frmMain::mnuImport_Click);
    mnuReload = mnuFile->addAction(QStringLiteral("Re&load"));
    mnuReload->setObjectName(QStringLiteral("mnuReload"));
    mnuReload->setShortcut(QKeySequence::Refresh);
    mnuReload->setEnabled(false);
    connect(mnuReload, &QAction::triggered, this, &frmMain::mnuReload_Click);
    AddRestoreCommand(mnuFile);
    connect(mnuFile, &QMenu::aboutToShow, this, &frmMain::UpdateImportEnabled);
    mnuRecent = mnuFile->addMenu(QStringLiteral("&Recent Maps"));
    mnuRecent->setObjectName(QStringLiteral("mnuRecent"));
    mnuRecent->setToolTipsVisible(true);
    // Filled afresh as the File menu opens: another window of the program may have opened maps.
    connect(mnuFile, &QMenu::aboutToShow, this, &frmMain::FillRecentMenu);
    FillRecentMenu();
    mnuFile->addSeparator()->setObjectName(QStringLiteral("sep1"));
    mnuClose = mnuFile->addAction(QStringLiteral("&Close Current"));
    mnuClose->setObjectName(QStringLiteral("mnuClose"));
    mnuClose->setShortcut(QKeySequence::Close);
    connect(mnuClose, &QAction::triggered, this, &frmMain::mnuClose_Click);
    mnuFile->addSeparator()->setObjectName(QStringLiteral("sep"));
    mnuExit = mnuFile->addAction(QStringLiteral("E&xit"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    mnuExit->setShortcut(QKeySequence::Quit);
    connect(mnuExit, &QAction::triggered, this, &frmMain::mnuExit_Click);

    QMenu* mnuEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    mnuUndo = mnuEdit->addAction(QStringLiteral("&Undo"));
    mnuUndo->setObjectName(QStringLiteral("mnuUndo"));
    mnuUndo->setShortcuts(QKeySequence::Undo);
    connect(mnuUndo, &QAction::triggered, this, &frmMain::mnuUndo_Click);
    mnuRedo = mnuEdit->addAction(QStringLiteral("&Redo"));
    mnuRedo->setObjectName(QStringLiteral("mnuRedo"));
    // Ctrl+Y, as in the map editors of one system, and Ctrl+Shift+Z, as in the programs of the
    // other, redo everywhere; the platform's own key is named in the menu.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}) {
        if (!redoKeys.contains(keys)) {
            redoKeys << keys;
        }
    }
    mnuRedo->setShortcuts(redoKeys);
    connect(mnuRedo, &QAction::triggered, this, &frmMain::mnuRedo_Click);
    mnuEdit->addSeparator()->setObjectName(QStringLiteral("sepEdit"));
    mnuSelectMatching = mnuEdit->addAction(QStringLiteral("Select &Matching..."));
    mnuSelectMatching->setObjectName(QStringLiteral("mnuSelectMatching"));
    mnuSelectMatching->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    mnuSelectMatching->setEnabled(false);
    connect(mnuSelectMatching, &QAction::triggered, this, &frmMain::mnuSelectMatching_Click);
    QUndoStack& stack = m_history->Stack();
    connect(&stack, &QUndoStack::indexChanged, this, &frmMain::UpdateEditCommands);
    connect(&stack, &QUndoStack::cleanChanged, this, &frmMain::UpdateEditCommands);
    connect(&stack, &QUndoStack::undoTextChanged, this, &frmMain::UpdateEditCommands);
    connect(&stack, &QUndoStack::redoTextChanged, this, &frmMain::UpdateEditCommands);
    // Every change of a value is a step, made, merged, taken back or made again.
    connect(&stack, &QUndoStack::indexChanged, this, &frmMain::ValuesChanged);
    UpdateEditCommands();

    QMenu* mnuView = menuBar()->addMenu(QStringLiteral("&View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    mnuOverview = mnuView->addAction(QStringLiteral("Map &Overview"));
    mnuOverview->setObjectName(QStringLiteral("mnuOverview"));
    mnuOverview->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    mnuOverview->setEnabled(false);
    connect(mnuOverview, &QAction::triggered, this, &frmMain::mnuOverview_Click);
    // What the overview's marker colours tell: one choice of three, kept for later runs.
    QMenu* mnuColourBy = mnuView->addMenu(QStringLiteral("Colour &By"));
    mnuColourBy->setObjectName(QStringLiteral("mnuColourBy"));
    auto* colourChoices = new QActionGroup(mnuColourBy);
    colourChoices->setExclusive(true);
    m_colourBy = OverviewColourBy();
    const std::array<std::tuple<ColourBy, QString, QString>, 3> colourings = {{
        {ColourBy::Kind, QStringLiteral("&Kind"), QStringLiteral("mnuColourByKind")},
        {ColourBy::Entry, QStringLiteral("&Weapon or item"), QStringLiteral("mnuColourByEntry")},
        {ColourBy::Delay, QStringLiteral("&Delay"), QStringLiteral("mnuColourByDelay")},
    }};
    for (const auto& [by, caption, name] : colourings) {
        QAction* action = mnuColourBy->addAction(caption);
        action->setObjectName(name);
        action->setCheckable(true);
        action->setChecked(by == m_colourBy);
        colourChoices->addAction(action);
        mnuColourByChoice[static_cast<std::size_t>(by)] = action;
        connect(action, &QAction::triggered, this, [this, by] { mnuColourBy_Click(by); });
    }

    mnuOutput = menuBar()->addMenu(QStringLiteral("&Output"));
    mnuOutput->setObjectName(QStringLiteral("mnuOutput"));
    connect(mnuOutput, &QMenu::aboutToShow, this, &frmMain::mnuOutput_Click);
    mnuCreate = mnuOutput->addAction(QStringLiteral("&Create Loadout"));
    mnuCreate->setObjectName(QStringLiteral("mnuCreate"));
    mnuCreate->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    mnuCreate->setEnabled(false); // no map is open yet
    connect(mnuCreate, &QAction::triggered, this, &frmMain::mnuCreate_Click);

    QMenu* mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuAbout = mnuHelp->addAction(QStringLiteral("&About"));
    mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
    connect(mnuAbout, &QAction::triggered, this, &frmMain::mnuAbout_Click);
    NameMenus(*menuBar());
}

void frmMain::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("SB"));
    bar->setSizeGripEnabled(false);
    bar->setAccessibleName(QStringLiteral("Status bar"));
    m_statusText = new PathLabel(bar);
    m_statusText->setObjectName(QStringLiteral("SBText"));
    m_statusText->setAccessibleName(NoMapOpen);
    bar->addWidget(m_statusText, 1);
    m_progress = new QProgressBar(bar);
    m_progress->setObjectName(QStringLiteral("readProgress"));
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Reading the map"));
    m_progress->setMaximumWidth(TwipsToPixels(1800, this));
    m_progress->hide();
    bar->addPermanentWidget(m_progress);
    BuildFileWatch();
    BuildUnsavedNote();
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
    m_items->Scroll->SetMax(m_weapons->Scroll->Max());
    if (settings.min) {
        m_weapons->Scroll->SetMin(*settings.min);
    }
    m_items->Scroll->SetMin(m_weapons->Scroll->Min());
    m_document.SetColorize(settings.colorize);
    Output();

    if (!settings.problems.empty()) {
        QStringList lines;
        for (const std::string& problem : settings.problems) {
            lines << QString::fromUtf8(problem.data(), static_cast<qsizetype>(problem.size()));
        }
        m_startUpMessage = QStringLiteral("Tambrix started with some settings missing:\n\n") +
                           lines.join(QLatin1Char('\n'));
    }
}

void frmMain::AddStartUpProblem(const QString& text) {
    m_startUpMessage += (m_startUpMessage.isEmpty() ? QString() : QStringLiteral("\n\n")) + text;
}

void frmMain::AfterStartUp() {
    // Shown once the window is up, over it; a map named on the command line opens after it.
    if (!m_startUpMessage.isEmpty()) {
        m_dialogs.Message(this, m_startUpMessage, MainCaption, MessageIcon::Warning);
    }
    if (!m_pendingOpen.isEmpty()) {
        OpenPath(std::exchange(m_pendingOpen, QString()));
    }
}

QString frmMain::StatusText() const {
    return m_statusText->Path();
}

frmOutput& frmMain::Output() {
    if (!m_output) {
        m_output = std::make_unique<frmOutput>(m_document, m_lists, m_settingsPath, CD, m_dialogs);
        m_output->SetSettingsReadOnly(m_settingsReadOnly);
        connect(m_output.get(), &frmOutput::Saved, this, &frmMain::MarkSaved);
        connect(m_output.get(), &frmOutput::ColouringForRunOnly, this, [this](bool on) {
            if (std::exchange(m_toldColouringForRunOnly, true)) {
                return;
            }
            statusBar()->showMessage(
                QStringLiteral("Colouring switched %1 for this run only: the settings file is "
                               "the program's default, which is never written.")
                    .arg(on ? QStringLiteral("on") : QStringLiteral("off")),
                ColouringNoteMs);
        });
    }
    return *m_output;
}

void frmMain::SetSettingsReadOnly(bool readOnly) {
    m_settingsReadOnly = readOnly;
    if (m_output) {
        m_output->SetSettingsReadOnly(readOnly);
    }
}

void frmMain::SetReading(bool reading) {
    m_reading = reading;
    // The window keeps taking input while a map is read: the cursor says it is busy, not frozen.
    if (reading) {
        m_busy.emplace(Qt::BusyCursor);
    } else {
        m_busy.reset();
    }
    for (QAction* action : mnuBSPorVMF) {
        action->setEnabled(!reading);
    }
    mnuClose->setEnabled(!reading);
    mnuRecent->setEnabled(!reading && !RecentMaps().isEmpty());
    UpdateMapCommands();
    UpdateEditCommands();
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
    CD.FileName = QString();
    CD.InitDir = MapFolder();
    CD.ShowOpen(this);
    if (CD.FileName.isEmpty()) {
        return;
    }
    OpenMap(CD.FileName, bsp ? readers::MapKind::Compiled : readers::MapKind::Editor);
}

void frmMain::OpenPath(const QString& path) {
    if (m_reading) {
        m_dialogs.Message(this,
                          Quoted(path) + QStringLiteral(" was not opened: another map is being "
                                                        "read. Open it once the reading is done."),
                          MainCaption, MessageIcon::Warning);
        return;
    }
    const auto kind = KindOf(path);
    if (!kind) {
        m_dialogs.Message(this, NotAMap(path), MainCaption, MessageIcon::Warning);
        emit OpeningDone(false);
        return;
    }
    OpenMap(QFileInfo(path).absoluteFilePath(), *kind);
}

void frmMain::OpenMap(const QString& path, readers::MapKind kind) {
    const bool bsp = kind == readers::MapKind::Compiled;
    // Opening the open map again (a reload) keeps its overview open on the map read anew.
    const bool followOverview = m_overview != nullptr && m_overview->isVisible() &&
                                m_state.IsMapOpen() && m_state.MapPath == PathFromQt(path);
    mnuClose_Click();
    if (m_rememberMaps) {
        RememberMapFolder(path);
    }

    const std::filesystem::path filePath = PathFromQt(path);
    const FileStamp stamp = FileStamp::Of(path);
    const std::int16_t weaponDelay = m_weapons->Scroll->Min();
    const std::int16_t itemDelay = m_items->Scroll->Min();
    SetReading(true);
    // The window keeps handling its events while the file is read, and for an editor map once
    // per entity block while it is split; the bar shows the reading, then the splitting.
    EventPump pump(m_progress, m_yieldIntervalMs);
    const int readShare = bsp ? 1 : 2;
    const auto reading = [&pump, readShare](std::size_t done, std::size_t total) {
        pump(done, total * static_cast<std::size_t>(readShare));
    };
    // The map is read into a state of its own, which then takes the place of the closed one,
    // whatever the reader left in it.
    core::MapState opened;
    core::ResetMapState(opened);
    core::Status status = core::Status(core::Ok{});
    if (bsp) {
        status = readers::OpenBsp(opened, filePath, weaponDelay, itemDelay, reading);
    } else {
        status = readers::OpenVmf(
            opened, filePath, weaponDelay, itemDelay,
            [&pump](std::size_t position, std::size_t total) { pump(total + position, 2 * total); },
            reading);
    }
    SetReading(false);
    if (m_exitRequested) {
        return; // the user left the program while the map was read
    }
    if (status && (opened.WeaponSpawnCount != 0 || opened.ItemSpawnCount != 0)) {
        opened.SetOpenMap(filePath, kind);
    }
    m_document.SwapReading(opened);
    if (!status) {
        const std::string& reason = status.error().message;
        m_dialogs.Message(
            this,
            QStringLiteral("The map could not be opened.\n\n") +
                QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size())),
            MainCaption, MessageIcon::Warning);
        emit OpeningDone(false);
        return;
    }
    if (m_state.WeaponSpawnCount == 0 && m_state.ItemSpawnCount == 0) {
        QString text = QStringLiteral("No qm_entites found. Closing file.");
        // An empty, cut-short or foreign file finds no spawn point either; the user is told that
        // it is most likely no compiled map at all.
        const readers::MapCut cut =
            bsp ? readers::CompiledFileHeaderCut(PathFromQt(path)) : readers::MapCut::None;
        if (cut == readers::MapCut::HeaderPastEnd || cut == readers::MapCut::EntityLumpPastEnd) {
            text += QStringLiteral("\n\n") + Quoted(path) + QStringLiteral(" is cut short: ") +
                    QString::fromStdString(readers::CutShortReason(cut)) +
                    QStringLiteral(" (the compiler may still be writing it).");
        } else if (bsp && !readers::FileStartsAsCompiledMap(PathFromQt(path))) {
            text += QStringLiteral("\n\n") + Quoted(path) +
                    QStringLiteral(" does not start as a compiled map does.");
        }
        m_dialogs.Message(this, text, MainCaption, MessageIcon::Information);
        emit OpeningDone(false);
        return;
    }
    for (SpawnEditGroup* group : {m_weapons, m_items}) {
        if (group->Count() >= 1) {
            group->FillList();
            group->ShowCount(group->Count());
            group->List->setEnabled(true);
        }
    }
    SetStatusText(path);
    UpdateMapCommands();
    FollowMapFile(stamp, std::nullopt);
    if (m_rememberMaps) {
        AddRecentMap(path);
    }
    FillRecentMenu();
    ShowMapCheck();
    MarkSaved(); // nothing to save yet: the values are those of the map
    OfferRecovery();
    if (followOverview) {
        mnuOverview_Click();
    }
    emit OpeningDone(true);
}

void frmMain::SetStatusText(const QString& text) {
    m_statusText->SetPath(text);
    // The label may show the path shortened; a screen reader hears it whole.
    m_statusText->setAccessibleName(
        text.isEmpty() ? NoMapOpen : QStringLiteral("Open map: ") + QDir::toNativeSeparators(text));
}

bool frmMain::MapReady() const {
    return !m_reading && m_state.IsMapOpen();
}

void frmMain::UpdateMapCommands() {
    // The Output menu decides this as it opens; its shortcut needs it decided now.
    mnuCreate->setEnabled(MapReady());
    mnuOverview->setEnabled(MapReady());
    mnuSelectMatching->setEnabled(MapReady());
    if (!MapReady() && m_select != nullptr) {
        m_select->close(); // it selects in the lists of the open map only
    }
    if (mnuRestore != nullptr) {
        mnuRestore->setEnabled(MapReady() && m_offered != nullptr);
    }
    UpdateImportEnabled();
    UpdateReloadEnabled();
}

void frmMain::FillRecentMenu() {
    // The old entries are freed later, not at once: opening a recent map refills the menu from
    // inside that entry's own trigger, which still uses the entry when it returns.
    for (QAction* action : mnuRecent->actions()) {
        mnuRecent->removeAction(action);
        action->deleteLater();
    }
    const QStringList maps = RecentMaps();
    for (qsizetype i = 0; i < maps.size(); ++i) {
        const QString path = maps[i];
        // A map in a deep folder is shortened in the middle so that its file name shows; the
        // whole path is the entry's tooltip.
        const QString whole = QDir::toNativeSeparators(path);
        QString caption = mnuRecent->fontMetrics().elidedText(
            whole, Qt::ElideMiddle,
            mnuRecent->fontMetrics().averageCharWidth() * RecentCaptionChars);
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = mnuRecent->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(caption));
        action->setObjectName(QStringLiteral("mnuRecentMap"));
        action->setToolTip(whole);
        action->setData(path);
        connect(action, &QAction::triggered, this, [this, path] {
            if (!QFileInfo::exists(path)) {
                RemoveRecentMap(path);
                FillRecentMenu();
                m_dialogs.Message(this,
                                  Quoted(path) + QStringLiteral(" no longer exists. It was "
                                                                "taken off the recent maps."),
                                  MainCaption, MessageIcon::Warning);
                return;
            }
            OpenPath(path);
        });
    }
    mnuRecent->setEnabled(!maps.isEmpty() && !m_reading);
}

bool frmMain::TakesDrops(const QMimeData* mime) const {
    if (m_reading || QApplication::activeModalWidget() != nullptr || mime == nullptr) {
        return false;
    }
    const QList<QUrl> urls = mime->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

void frmMain::dragEnterEvent(QDragEnterEvent* event) {
    if (TakesDrops(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void frmMain::dragMoveEvent(QDragMoveEvent* event) {
    if (TakesDrops(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void frmMain::dropEvent(QDropEvent* event) {
    if (!TakesDrops(event->mimeData())) {
        event->ignore();
        return;
    }
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            files << url.toLocalFile();
        }
    }
    event->acceptProposedAction();
    // Opened after the drop has ended, so that the program it came from is not kept waiting.
    QTimer::singleShot(0, this, [this, files] { OpenDropped(files); });
}

void frmMain::OpenDropped(const QStringList& files) {
    // Maps open; every other file is taken for a loadout and imported onto the map.
    QStringList maps;
    QStringList loadouts;
    for (const QString& file : files) {
        (KindOf(file).has_value() ? maps : loadouts) << file;
    }
    const auto leftOver = [this](const QString& what, const QString& taken,
                                 const QStringList& left) {
        if (left.isEmpty()) {
            return;
        }
        QStringList names;
        for (const QString& file : left) {
            names << QDir::toNativeSeparators(file);
        }
        m_dialogs.Message(this, what.arg(Quoted(taken), names.join(QLatin1Char('\n'))), MainCaption,
                          MessageIcon::Information);
    };
    if (!maps.isEmpty()) {
        OpenPath(maps.front());
        leftOver(
            QStringLiteral("One map opens at a time: %1 was opened and these were left:\n\n%2"),
            maps.front(), maps.mid(1));
    }
    if (loadouts.isEmpty()) {
        return;
    }
    if (!MapReady()) {
        if (maps.isEmpty()) {
            m_dialogs.Message(this,
                              NotAMap(loadouts.front()) +
                                  QStringLiteral(" A loadout dropped here is imported onto the "
                                                 "open map: open a map first."),
                              MainCaption, MessageIcon::Warning);
        }
        return; // a map that did not open has said why
    }
    ImportLoadout(loadouts.front());
    leftOver(QStringLiteral("One loadout is imported from a drop, the first: %1. These were "
                            "left:\n\n%2"),
             loadouts.front(), loadouts.mid(1));
}

void frmMain::mnuClose_Click() {
    if (m_reading) {
        return; // resetting now would pull the map state from under the reading
    }
    if (m_recovery != nullptr) {
        m_recovery->MapClosing();
    }
    m_weapons->List->clear();
    m_items->List->clear();
    m_weapons->List->setEnabled(false);
    m_items->List->setEnabled(false);
    m_weapons->ShowCount(0);
    m_items->ShowCount(0);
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
    SetStatusText(QString());
    m_document.Close();
    m_history->Clear();
    WithdrawRecoveryOffer();
    UpdateUnsavedNote();
    UpdateMapCommands();
    FollowMapFile(FileStamp(), std::nullopt);
    m_dialogs.CloseNote(this);
    if (m_overview != nullptr) {
        m_overview->close(); // the overview shows the open map only
        m_overview.reset();
    }
}

void frmMain::mnuOverview_Click() {
    if (!MapReady()) {
        return;
    }
    if (m_overview == nullptr) {
        m_overview = std::make_unique<MapOverview>(m_state, *m_weapons, *m_items, this);
        m_overview->SetGeometryReader(m_geometryReader);
        m_overview->SetFileHoldsTheReading([this] {
            const QString path = PathToQt(m_state.MapPath);
            const FileStamp now = FileStamp::Of(path);
            return now.exists &&
                   (now == m_readStamp || (m_readHash && KnownHash(path, now) == m_readHash));
        });
    }
    m_overview->Colouring().SetSources(&m_lists, m_weapons->Scroll->Min(),
                                       m_weapons->Scroll->Max());
    m_overview->Colouring().SetColourBy(m_colourBy);
    m_overview->ShowMap();
    m_overview->show();
    m_overview->raise();
}

void frmMain::mnuSelectMatching_Click() {
    if (!MapReady()) {
        return;
    }
    if (m_select == nullptr) {
        m_select = new frmSelectMatching(*m_weapons, *m_items, this);
        m_select->Selected = [this] {
            // Each list has brought its own matches into view; the overview shows both kinds.
            if (m_overview != nullptr && m_overview->isVisible()) {
                m_overview->Canvas()->BringIntoView();
            }
        };
    }
    m_select->Open(m_overview != nullptr && m_overview->isVisible() ? m_overview->frameGeometry()
                                                                    : QRect());
}

void frmMain::mnuColourBy_Click(ColourBy by) {
    m_colourBy = by;
    mnuColourByChoice[static_cast<std::size_t>(by)]->setChecked(true);
    RememberOverviewColourBy(by);
    if (m_overview != nullptr) {
        m_overview->Colouring().SetColourBy(by);
    }
}

void frmMain::UpdateEditCommands() {
    if (mnuUndo == nullptr) {
        return; // the menus are still being made
    }
    const QUndoStack& stack = m_history->Stack();
    // Names of the step may hold "&", which a menu would take for a mnemonic.
    const auto caption = [](QString text) {
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        return QLatin1Char('&') + text;
    };
    mnuUndo->setText(caption(m_history->UndoText()));
    mnuRedo->setText(caption(m_history->RedoText()));
    mnuUndo->setEnabled(!m_reading && stack.canUndo());
    mnuRedo->setEnabled(!m_reading && stack.canRedo());
}

void frmMain::mnuUndo_Click() {
    if (!m_reading) {
        m_history->Undo();
    }
}

void frmMain::mnuRedo_Click() {
    if (!m_reading) {
        m_history->Redo();
    }
}

void frmMain::PushGroupEdit(SpawnEditGroup* group, core::SpawnEdit edit, SpawnControl control) {
    if (edit.empty()) {
        return;
    }
    // Every spawn point of one change took the same value of the control.
    const core::SpawnValues& value = edit.After.front();
    QString what;
    if (control == SpawnControl::Delay) {
        what = QStringLiteral("Delay ") + QString::number(value.Delay);
    } else {
        what = (group == m_weapons ? QStringLiteral("Weapon ") : QStringLiteral("Item ")) +
               group->Pick->itemText(value.Choice);
    }
    m_history->PushEdit(std::move(edit), control, what);
}

void frmMain::ShowEdits(const std::vector<core::SpawnEdit>& edits) {
    for (const core::SpawnEdit& edit : edits) {
        Group(edit.Kind)->ShowEntries(edit.Positions);
    }
}

SpawnSelection frmMain::CurrentSelection() const {
    SpawnSelection selection;
    for (const int row : m_weapons->SelectedRows()) {
        selection.Weapons.push_back(static_cast<std::uint32_t>(row));
    }
    for (const int row : m_items->SelectedRows()) {
        selection.Items.push_back(static_cast<std::uint32_t>(row));
    }
    return selection;
}

void frmMain::ShowSwappedReading(HeldReading& held) {
    // The lists still show the reading that went out: their selection goes with it.
    SpawnSelection selection = CurrentSelection();
    std::swap(selection, held.Selection);
    std::swap(m_readStamp, held.Stamp);
    std::swap(m_readHash, held.Hash);
    // A list whose names are those of the reading that went out stays as it is: filled anew, a
    // list of many entries has to be laid out again, which takes longer than all else here.
    const auto sameNames = [&held, this](core::SpawnKind kind) {
        const std::size_t count = m_state.SpawnCount(kind);
        if (held.State.SpawnCount(kind) != count) {
            return false;
        }
        const std::vector<core::SpawnSlot>& now = m_state.Table(kind);
        const std::vector<core::SpawnSlot>& before = held.State.Table(kind);
        for (std::size_t i = 0; i < count; ++i) {
            if (now[i].UniqueName != before[i].UniqueName) {
                return false;
            }
        }
        return true;
    };
    ShowReading(selection, {sameNames(core::ItemKind), sameNames(core::WeaponKind)});
    FollowMapFile(m_readStamp, m_readHash);
}

void frmMain::ShowReading(const SpawnSelection& selection, std::array<bool, 2> sameNames) {
    for (SpawnEditGroup* group : {m_weapons, m_items}) {
        const bool weapons = group == m_weapons;
        const std::vector<std::uint32_t>& rows = weapons ? selection.Weapons : selection.Items;
        // A list keeps its selection but for another one: one that is to have none is filled
        // anew.
        if (sameNames[weapons ? core::WeaponKind : core::ItemKind] &&
            group->List->count() == group->Count() &&
            (!rows.empty() || group->SelectedRows().empty())) {
            continue;
        }
        const QSignalBlocker quiet(group->List);
        group->List->clear();
        group->FillList();
        group->ShowCount(group->Count());
        group->List->setEnabled(group->Count() >= 1);
    }
    for (SpawnEditGroup* group : {m_weapons, m_items}) {
        const std::vector<std::uint32_t>& rows =
            group == m_weapons ? selection.Weapons : selection.Items;
        if (rows.empty()) {
            group->ShowNoEntry();
        } else {
            group->ShowEntries(rows);
        }
    }
    SetStatusText(PathToQt(m_state.MapPath));
    UpdateMapCommands();
    if (m_overview != nullptr && m_overview->isVisible()) {
        m_overview->ShowMap(); // the overview follows the map read anew
    }
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show &&
        (watched == m_weapons->Pick->view() || watched == m_items->Pick->view())) {
        m_history->EndRun(); // every pick from the open list is a step of its own
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::mnuExit_Click() {
    close();
}

void frmMain::closeEvent(QCloseEvent* event) {
    // Leaving asks nothing and writes no map and no settings file (only where the overview stood
    // goes to the user's own preferences). A reading in progress runs to its end, hidden, and
    // the program then ends.
    m_exitRequested = true;
    if (m_recovery != nullptr) {
        m_recovery->Leave(); // the copy written last stays as it is
    }
    if (m_overview != nullptr && m_overview->isVisible()) {
        m_overview->RememberPlace(); // where the next run opens it
    }
    event->accept();
    QCoreApplication::quit();
}

void frmMain::mnuOutput_Click() {
    mnuCreate->setEnabled(MapReady());
}

void frmMain::mnuCreate_Click() {
    if (!MapReady()) {
        return; // no map open
    }
    // Saving starts in the folder of the loadout saved last, else in that of the map.
    const QString loadoutFolder = LoadoutFolder();
    CD.InitDir = loadoutFolder.isEmpty() ? QFileInfo(PathToQt(m_state.MapPath)).absolutePath()
                                         : loadoutFolder;
    // A text longer than a loadout can hold is refused before any of it is made.
    if (const auto length = loadout::LoadoutTextLength(m_state, m_lists, m_loadoutLengthLimit);
        !length) {
        const std::string& reason = length.error().message;
        m_dialogs.Message(
            this,
            QStringLiteral("The loadout cannot be created.\n\n") +
                QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size())),
            MainCaption, MessageIcon::Warning);
        return;
    }
    frmOutput& output = Output();
    output.ShowLoadout(m_state.ColorizeFlag == 1);
    output.exec();
    // Closing the window discards it with its text; the next Create Loadout makes it anew.
    m_output.reset();
}

void frmMain::mnuAbout_Click() {
    frmAbout about(this, NameForWindow(m_settingsPath), m_settingsDescription);
    about.exec();
}

} // namespace tambrix::ui
