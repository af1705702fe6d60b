#pragma once

#include "core/MapDocument.h"
#include "core/MapState.h"
#include "ui/mainwindow/frmMain.h"
#include "ui/platform/Dialogs.h"

#include <QByteArray>
#include <QList>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QMenu;

namespace tambrix::ui {
class LoadoutView;
} // namespace tambrix::ui

namespace tambrix::ui::test {

/// What the program asked a dialog for.
struct DialogRequest {
    QString title;
    QString filter;
    QString fileName;
    QString folder; ///< the folder the dialog starts in; empty for the platform's choice
};

/// Answers the file dialog from a queue (an empty answer is a cancel) and records every message.
class FakeDialogs final : public Dialogs {
public:
    QStringList openAnswers;
    QStringList saveAnswers;
    QList<DialogRequest> openRequests;
    QList<DialogRequest> saveRequests;
    QList<std::pair<QString, QString>> messages; ///< text, title
    QList<MessageIcon> messageIcons;             ///< the icon of each message
    QList<std::pair<QString, QString>> notes;    ///< text, title of the notes that do not block
    int notesClosed = 0;

    QString GetOpenFileName(QWidget*, const QString& title, const QString& filter,
                            const QString& fileName, const QString& folder = QString()) override;
    QString GetSaveFileName(QWidget*, const QString& title, const QString& filter,
                            const QString& fileName, const QString& folder = QString()) override;
    void Message(QWidget*, const QString& text, const QString& title, MessageIcon icon) override;
    void Note(QWidget*, const QString& text, const QString& title) override;
    void CloseNote(QWidget*) override;
};

/// A menu caption as the user reads it: the mnemonic marks taken out ("E&xit" reads "Exit").
QString Caption(const QAction* action);

/// The settings of the bundled example: weapons None, weapon_alpha, weapon_beta; items None,
/// item_alpha; delays 1 to 60; colouring as given.
std::string ExampleSettings(int colorize);

/// One spawner of a generated map. As in a map the editor keeps, its id and its place stay with
/// it from one build to the next: unless given, both follow from its name and from how many
/// spawners of that name stand before it, so a spawner renamed in a later build is, to the
/// program, another entity in another place.
struct Spawner {
    std::string classname;
    std::string uniquename;
    std::int32_t id = 0;     ///< the editor id; 0: the one its name gives; below 0: none written
    std::string origin = {}; ///< the "origin" value; empty: the one its name gives
};

/// The editor id that MakeVmf and MakeBsp give the `nth` spawner (from 0) named `uniquename`.
std::int32_t SpawnerId(const std::string& uniquename, int nth = 0);

/// An editor map with one entity per spawner, plus a light that is no spawner.
std::string MakeVmf(const std::vector<Spawner>& spawners);
/// A compiled map whose entity lump holds a worldspawn and the spawners, each with its editor id
/// as "hammerid".
std::string MakeBsp(const std::vector<Spawner>& spawners);

/// Keeps what the program remembers per user in `folder` from now on, in every format QSettings
/// knows (the program's own store is an INI file on Windows, where the native one is the
/// registry). A test that leaves it elsewhere writes into the folder of an earlier test, and
/// makes that folder again after it was removed.
void KeepUserSettingsIn(const QString& folder);

/// Writes `bytes` to `name` in `dir` and gives the full path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const std::string& bytes);
/// The whole file as bytes; empty when it cannot be read.
std::string ReadFile(const QString& path);

/// Marks a line break in ShownColours.
inline constexpr std::uint32_t LineBreak = 0xFFFFFFFFu;
/// Marks a character of a line that was never drawn in ShownColours.
inline constexpr std::uint32_t NotDrawn = 0xFFFFFFFEu;

/// The colour the view draws every character in, as 0xBBGGRR, one entry per document position;
/// a line break counts as one position. The view (shown) is scrolled from top to bottom and
/// painted at every page, as a user reading the whole text would see it, then scrolled back.
std::vector<std::uint32_t> ShownColours(LoadoutView& view);
/// Colours per character of a text (CR LF line breaks) in the document's positions: one
/// LineBreak per line break.
std::vector<std::uint32_t> TextToDocumentColours(const std::string& text,
                                                 const std::vector<std::uint32_t>& colours);

/// A main window on its own settings folder and map state, as the program starts it. What the
/// program remembers per user (recent maps, dialog folders) is kept in that folder too.
class MainFixture {
public:
    explicit MainFixture(const std::string& settings = ExampleSettings(1));
    ~MainFixture();

    core::MapDocument document;
    const core::MapState& state = document.State();
    FakeDialogs dialogs;
    QTemporaryDir dir;
    QString settingsPath;
    std::unique_ptr<frmMain> window;

    template <class T> T* Find(const QString& name) const { return window->findChild<T*>(name); }
    QAction* Action(const QString& name) const;
    QAction* OpenAction(int index) const;

    /// Chooses `path` in the open dialog of "Open BSP" (0) or "Open VMF" (1).
    void Open(int index, const QString& path);
    /// Writes an editor map with the spawners and opens it.
    QString OpenVmf(const std::vector<Spawner>& spawners, const QString& name = "map.vmf");
    /// Opens the Output menu, as a click on it does, and closes it again.
    void OpenOutputMenu();
    /// Gives the spawn point at `position` of `kind` values of the program's own (as a reading
    /// leaves them), through the document and making no step; an empty value stays.
    void SetValues(core::SpawnKind kind, std::size_t position, std::optional<int> delay,
                   std::optional<int> choice);
};

/// Clicks entry `row` of `list`, as the user does.
void ClickEntry(QListWidget* list, int row);
/// The text of every entry of `list`, in order.
QStringList Entries(const QListWidget* list);
/// The rows of `list` that are selected, in order.
std::vector<int> SelectedRows(const QListWidget* list);
/// The text Create Loadout shows in the output window, as the user reaches it.
QString CreatedLoadout(MainFixture& f);

} // namespace tambrix::ui::test
