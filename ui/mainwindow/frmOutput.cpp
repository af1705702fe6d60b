#include "ui/mainwindow/frmOutput.h"

#include "core/AtomicFile.h"
#include "loadout/ColourRuns.h"
#include "loadout/LoadoutWriter.h"
#include "ui/app/ProgramArt.h"
#include "ui/mainwindow/UserPrefs.h"
#include "ui/platform/Accessibility.h"
#include "ui/platform/BusyCursor.h"
#include "ui/platform/FilePaths.h"
#include "ui/platform/ModalWindow.h"
#include "ui/platform/QtCodePage.h"
#include "ui/platform/Twips.h"
#include "ui/widgets/LoadoutView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace tambrix::ui {

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

frmOutput::frmOutput(core::MapDocument& document, const core::PickLists& lists,
                     std::filesystem::path settingsPath, CommonDialog& cd, Dialogs& dialogs)
    : QDialog(nullptr), m_document(document), m_state(document.State()), m_lists(lists),
      m_settingsPath(std::move(settingsPath)), m_cd(cd), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("frmOutput"));
    setWindowTitle(QStringLiteral("Loadout Created"));
    setWindowIcon(ProgramIcon());
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    KeepFromMinimising(*this);

    auto* menuBar = new QMenuBar(this);
    QMenu* mnuFile = menuBar->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    QAction* mnuSave = mnuFile->addAction(QStringLiteral("&Save"));
    mnuSave->setObjectName(QStringLiteral("mnuSave"));
    mnuSave->setShortcut(QKeySequence::Save);
    connect(mnuSave, &QAction::triggered, this, &frmOutput::mnuSave_Click);
    mnuFile->addSeparator()->setObjectName(QStringLiteral("sep"));
    QAction* mnuClose = mnuFile->addAction(QStringLiteral("&Close"));
    mnuClose->setObjectName(QStringLiteral("mnuClose"));
    mnuClose->setShortcut(QKeySequence::Close);
    connect(mnuClose, &QAction::triggered, this, &frmOutput::mnuClose_Click);
    QMenu* mnuEdit = menuBar->addMenu(QStringLiteral("&Edit"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    QAction* mnuCopy = mnuEdit->addAction(QStringLiteral("&Copy to Clipboard"));
    mnuCopy->setObjectName(QStringLiteral("mnuCopy"));
    mnuCopy->setShortcut(QKeySequence::Copy);
    connect(mnuCopy, &QAction::triggered, this, &frmOutput::mnuCopy_Click);
    mnuEdit->addSeparator()->setObjectName(QStringLiteral("sep2"));
    mnuColorize = mnuEdit->addAction(QStringLiteral("C&olorized"));
    mnuColorize->setObjectName(QStringLiteral("mnuColorize"));
    mnuColorize->setCheckable(true);
    mnuColorize->setChecked(m_state.ColorizeFlag != 0);
    connect(mnuColorize, &QAction::triggered, this, &frmOutput::mnuColorize_Click);
    NameMenus(*menuBar);

    // The box fills what the frame, the caption and the menu bar leave of the window, whatever
    // size the window manager gives them, at the first showing and after every resize.
    Text1 = new LoadoutView(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("Loadout text"));
    // The parts of the box that a screen reader meets in it.
    Text1->viewport()->setAccessibleName(QStringLiteral("Loadout text page"));
    Text1->horizontalScrollBar()->setAccessibleName(QStringLiteral("Loadout text left and right"));
    Text1->horizontalScrollBar()->parentWidget()->setAccessibleName(
        QStringLiteral("Loadout text left and right scrolling"));
    Text1->verticalScrollBar()->setAccessibleName(QStringLiteral("Loadout text up and down"));
    Text1->verticalScrollBar()->parentWidget()->setAccessibleName(
        QStringLiteral("Loadout text up and down scrolling"));
    Text1->setReadOnly(true);
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(9.75);
    font.setStyleHint(QFont::SansSerif);
    Text1->setFont(font);
    m_box = std::make_unique<RichTextBoxAdapter>(*Text1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(Text1, 1);

    resize(TwipsToPixels(6450, this), TwipsToPixels(5610, this));
}

frmOutput::~frmOutput() = default;

void frmOutput::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The user reads, saves or copies here next: the window opens active with the focus in its
    // box. Windows shows a tool window without activating it, so it is activated once shown.
    Text1->setFocus(Qt::ActiveWindowFocusReason);
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) {
            activateWindow();
        }
    });
}

void frmOutput::ColourAll(std::uint32_t colour, bool thenColorize) {
    const BusyCursor busy;
    // The length of the text built anew, worked out without building it. A text too long for a
    // loadout is built empty.
    const auto counted = loadout::LoadoutTextLength(m_state, m_lists);
    const auto length = static_cast<std::int32_t>(counted ? counted.value() : 0);
    m_box->BeginBatch();
    m_box->SetSelStart(0);
    m_box->SetSelLength(length);
    m_box->SetSelColor(colour);
    if (thenColorize) {
        // The keywords, braces and quoted values are found when the box first shows its colours:
        // for a large loadout in a turn of the event loop of its own, so that the click that
        // made the text holds the window for less. The colouring ends with the caret at the start,
        // where it stands already.
        RichTextBoxAdapter* box = m_box.get();
        Text1->ColourLater([box] {
            box->BeginBatch();
            loadout::ColorizeLoadout(*box);
            box->EndBatch(false);
        });
    }
    m_box->SetSelStart(0);
    m_box->EndBatch();
}

void frmOutput::ShowLoadout(bool coloured) {
    const BusyCursor busy;
    m_box->SetText(loadout::BuildLoadoutText(m_state, m_lists));
    if (coloured) {
        ColourAll(loadout::Green, true);
    } else {
        ColourAll(loadout::Black, false);
    }
}

void frmOutput::mnuSave_Click() {
    m_cd.FileName = QString();
    m_cd.DialogTitle = QStringLiteral("Save as what?");
    m_cd.Filter = QStringLiteral("Text File|*.txt|All Files|*.*");
    m_cd.ShowSave(this);
    if (m_cd.FileName.isEmpty()) {
        return;
    }
    // A new file renamed into place: a save that fails leaves any earlier file whole.
    const std::string bytes = m_box->Text() + "\r\n";
    const core::Status written = core::WriteFileAtomically(PathFromQt(m_cd.FileName), bytes);
    if (written) {
        RememberLoadoutFolder(m_cd.FileName);
        m_cd.InitDir = LoadoutFolder();
        emit Saved();
    } else {
        m_dialogs.Message(this,
                          QStringLiteral("The loadout was not saved.\n\n") +
                              FromUtf8(written.error().message),
                          MainCaption, MessageIcon::Warning);
    }
}

void frmOutput::mnuClose_Click() {
    close();
}

void frmOutput::mnuCopy_Click() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(Cp1252ToQString(m_box->Text()));
}

void frmOutput::mnuColorize_Click() {
    const bool switchOn = m_state.ColorizeFlag != 1;
    const core::Status stored =
        m_settingsReadOnly
            ? core::Status(core::Ok{})
            : core::WriteSetting("appinfo", "colorize", switchOn ? "1" : "0", m_settingsPath);
    mnuColorize->setChecked(switchOn);
    m_document.SetColorize(switchOn ? 1 : 0);
    if (switchOn) {
        ColourAll(loadout::Green, true);
    } else {
        ColourAll(loadout::Black, false);
    }
    if (m_settingsReadOnly) {
        emit ColouringForRunOnly(switchOn);
    } else if (!stored) {
        m_dialogs.Message(this,
                          QStringLiteral("Colouring is switched %1 for now, but the setting could "
                                         "not be stored for the next start.\n\n")
                                  .arg(switchOn ? QStringLiteral("on") : QStringLiteral("off")) +
                              FromUtf8(stored.error().message),
                          MainCaption, MessageIcon::Warning);
    }
}

} // namespace tambrix::ui
