/*
 * Puts file choices, blocking messages and lasting notes on screen through Qt. CommonDialog hands
 * its public fields to the Dialogs it was built with; QtDialogs turns filter and start folder into
 * Qt's form and runs the dialog. A note is found again by its object name among its parent's
 * direct children, so no pointer to it is kept.
 */
#include "ui/platform/Dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QStringList>

namespace tambrix::ui {

namespace {

/// What QFileDialog takes as its start: the file name in the folder, or either alone.
QString StartOf(const QString& fileName, const QString& folder) {
    if (folder.isEmpty()) {
        return fileName;
    }
    return fileName.isEmpty() ? folder : QDir(folder).filePath(fileName);
}

} // namespace

QString QtDialogs::GetOpenFileName(QWidget* parent, const QString& title, const QString& filter,
                                   const QString& fileName, const QString& folder) {
    return QFileDialog::getOpenFileName(parent, title, StartOf(fileName, folder),
                                        QtFilterOf(filter));
}

QString QtDialogs::GetSaveFileName(QWidget* parent, const QString& title, const QString& filter,
                                   const QString& fileName, const QString& folder) {
    return QFileDialog::getSaveFileName(parent, title, StartOf(fileName, folder),
                                        QtFilterOf(filter));
}

void QtDialogs::Message(QWidget* parent, const QString& text, const QString& title,
                        MessageIcon icon) {
    QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::Information,
                    title, text, QMessageBox::Ok, parent);
    box.exec();
}

namespace {

const QString NoteName = QStringLiteral("frmNote");

} // namespace

void Dialogs::Note(QWidget* parent, const QString& text, const QString& title) {
    CloseNote(parent);
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box->setObjectName(NoteName);
    // Nothing else keeps hold of the box: closing it, by the user or by CloseNote, is what frees
    // it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->setWindowModality(Qt::NonModal);
    // Shown before it is placed, since the frame that PlaceBeside measures is only known once the
    // window is up.
    box->show();
    PlaceBeside(*box, parent);
}

void PlaceBeside(QWidget& note, QWidget* parent) {
    // Beside the window rather than over it, so that the lists stay in view.
    if (parent == nullptr || !parent->isVisible()) {
        return;
    }
    // The frame as the window manager reports it may leave out its bottom edge: a margin.
    const QRect window = parent->window()->frameGeometry().adjusted(0, 0, 0, 16);
    const QRect screen = parent->screen()->availableGeometry();
    const QSize size = note.frameGeometry().size();
    QPoint at(window.right() + 8, window.top());
    // With the window's right edge at 1000 and a note 300 wide, the note would reach 1308; on a
    // screen ending at 1279 it goes below instead.
    if (at.x() + size.width() > screen.right()) {
        at = QPoint(window.left(), window.bottom() + 8);
    }
    // Below a note already shown there.
    for (const QWidget* other : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Only a note at exactly this corner counts. One 150 high at y 100 moves the new one to
        // 258, and the children still to come are compared with that place.
        if (other != &note && other->isWindow() && other->isVisible() &&
            other->frameGeometry().topLeft() == at) {
            at.ry() += other->frameGeometry().height() + 8;
        }
    }
    // Where the whole note does not fit, it stays where the system put it.
    if (screen.contains(QRect(at, size))) {
        note.move(at);
    }
}

void Dialogs::CloseNote(QWidget* parent) {
    if (parent == nullptr) {
        return;
    }
    for (QMessageBox* note :
         parent->findChildren<QMessageBox*>(NoteName, Qt::FindDirectChildrenOnly)) {
        note->setObjectName(QString()); // gone for the next look, deleted once the loop turns
        note->close();
    }
}

QString QtFilterOf(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Takes the parts in pairs: "A|*.a;*.b|B" gives "A (*.a *.b)" and leaves out B. An empty
    // filter is a single part and gives an empty text.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return entries.join(QStringLiteral(";;"));
}

void CommonDialog::ShowOpen(QWidget* parent) {
    const QString chosen =
        m_dialogs.GetOpenFileName(parent, DialogTitle, Filter, FileName, InitDir);
    if (!chosen.isEmpty()) {
        // Now a full path, which the next showing starts from even with InitDir set, as
        // QDir::filePath returns an absolute name unchanged.
        FileName = chosen;
    }
}

void CommonDialog::ShowSave(QWidget* parent) {
    const QString chosen =
        m_dialogs.GetSaveFileName(parent, DialogTitle, Filter, FileName, InitDir);
    if (!chosen.isEmpty()) {
        FileName = chosen;
    }
}

} // namespace tambrix::ui
