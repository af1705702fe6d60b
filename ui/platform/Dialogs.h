#pragma once

#include <QString>

class QWidget;

namespace tambrix::ui {

/// The main window's caption, which every message box of the program carries as its title, so
/// that a message always says which program it comes from.
inline const QString MainCaption = QStringLiteral("Tambrix Beta");

/// The icon of a message: information for what the user should know, a warning for a failure.
enum class MessageIcon { Information, Warning };

/// The platform's file dialog and message box, behind one seam so that tests can answer them.
/// Filters are written "Description|pattern|Description|pattern".
class Dialogs {
public:
    virtual ~Dialogs() = default;
    /// Asks for a file to open, starting in `folder` (the platform's choice when empty); gives its
    /// full path, or an empty text when the user cancels.
    virtual QString GetOpenFileName(QWidget* parent, const QString& title, const QString& filter,
                                    const QString& fileName, const QString& folder = QString()) = 0;
    /// Asks for a file to save to, starting in `folder` (the platform's choice when empty); gives
    /// its full path, or an empty text when the user cancels.
    virtual QString GetSaveFileName(QWidget* parent, const QString& title, const QString& filter,
                                    const QString& fileName, const QString& folder = QString()) = 0;
    /// Shows `text` under `title` with `icon` and one OK button; returns once the user has
    /// dismissed it.
    virtual void Message(QWidget* parent, const QString& text, const QString& title,
                         MessageIcon icon) = 0;
    /// Shows `text` under `title` with the warning icon in a window of its own that does not
    /// block `parent` and stays until the user closes it; replaces a note shown before.
    virtual void Note(QWidget* parent, const QString& text, const QString& title);
    /// Closes the note shown over `parent`, if there is one.
    virtual void CloseNote(QWidget* parent);
};

/// Moves `note`, a window of its own that is shown, beside `parent`'s window (or below it where
/// the screen has no room beside it), below another note already shown there.
void PlaceBeside(QWidget& note, QWidget* parent);

/// The real dialogs: QFileDialog and QMessageBox.
class QtDialogs final : public Dialogs {
public:
    QString GetOpenFileName(QWidget* parent, const QString& title, const QString& filter,
                            const QString& fileName, const QString& folder = QString()) override;
    QString GetSaveFileName(QWidget* parent, const QString& title, const QString& filter,
                            const QString& fileName, const QString& folder = QString()) override;
    void Message(QWidget* parent, const QString& text, const QString& title,
                 MessageIcon icon) override;
};

/// "Text File|*.txt|All Files|*.*" in Qt's form "Text File (*.txt);;All Files (*.*)". A last
/// description without a pattern is dropped.
QString QtFilterOf(const QString& filter);

/// The program's one common file dialog, `CD`, shared by opening maps and saving the loadout.
/// Each user sets title, filter and file name before showing it; `InitDir`, the folder it starts
/// in, is the platform's choice while empty. A cancel leaves the file name as it was.
class CommonDialog {
public:
    explicit CommonDialog(Dialogs& dialogs) : m_dialogs(dialogs) {}

    QString DialogTitle;
    QString Filter;
    QString FileName;
    QString InitDir;

    void ShowOpen(QWidget* parent);
    void ShowSave(QWidget* parent);

private:
    Dialogs& m_dialogs;
};

} // namespace tambrix::ui
