#include "ui/widgets/SpawnList.h"

#include "ui/widgets/SelectionPalette.h"

#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <cstdlib>

namespace tambrix::ui {

namespace {

/// Refuses every change that would leave an existing selection empty. Each way the view changes
/// the selection (mouse, keyboard, clearSelection) ends here; emptying the model does not.
class KeepSelectionModel final : public QItemSelectionModel {
public:
    using QItemSelectionModel::QItemSelectionModel;

    void select(const QModelIndex& index, SelectionFlags command) override {
        select(QItemSelection(index, index), command);
    }

    void select(const QItemSelection& items, SelectionFlags command) override {
        // Selecting at least one entry can never leave the selection empty.
        if (!hasSelection() || (command.testFlag(Select) && !items.isEmpty())) {
            QItemSelectionModel::select(items, command);
            return;
        }
        // Try the change quietly; keep it, and report it, only when something stays selected.
        const QItemSelection before = selection();
        {
            const QSignalBlocker quiet(this);
            QItemSelectionModel::select(items, command);
        }
        if (hasSelection()) {
            emitSelectionChanged(selection(), before);
            return;
        }
        const QSignalBlocker quiet(this);
        QItemSelectionModel::select(before, ClearAndSelect);
    }

    /// Puts `items` (not empty) in place of the selection, telling only what it now holds.
    void Replace(const QItemSelection& items) {
        {
            const QSignalBlocker quiet(this);
            QItemSelectionModel::select(QItemSelection(), Clear);
        }
        QItemSelectionModel::select(items, Select);
    }
};

/// What a spawn list shows for a spawn point whose uniquename is empty, and in which colour.
const QColor NoNameColour(128, 128, 128);

/// Draws an entry without text, a spawn point whose uniquename is empty, as a grey "(no name)", so
/// that it reads as a spawn point rather than a gap in the list. Only the drawing changes: the
/// entry's text stays empty, as the name in the map and in the loadout is.
class NamelessEntryDelegate final : public SelectionDelegate {
public:
    using SelectionDelegate::SelectionDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!option->text.isEmpty()) {
            return;
        }
        option->text = QStringLiteral("(no name)");
        // A selected entry keeps the selection's text colour, which stays readable on it.
        option->palette.setColor(QPalette::Text, NoNameColour);
        option->palette.setColor(QPalette::WindowText, NoNameColour);
    }
};

} // namespace

int ColourDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

SpawnList::SpawnList(QWidget* parent) : QListWidget(parent) {
    QItemSelectionModel* standard = selectionModel();
    setSelectionModel(new KeepSelectionModel(model(), this));
    delete standard;
    setItemDelegate(new NamelessEntryDelegate(this));
    UsePalette();
}

void SpawnList::AddEntries(const QStringList& names) {
    const int first = count();
    addItems(names);
    for (qsizetype i = 0; i < names.size(); ++i) {
        QListWidgetItem* entry = item(first + static_cast<int>(i));
        entry->setToolTip(names[i]);
        if (names[i].isEmpty()) {
            entry->setData(Qt::AccessibleTextRole, EmptyNameText());
        }
    }
}

void SpawnList::contextMenuEvent(QContextMenuEvent* event) {
    const bool byKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    const QModelIndex index = byKeyboard ? currentIndex() : indexAt(event->pos());
    QPoint position = event->globalPos();
    if (byKeyboard && index.isValid()) {
        position = viewport()->mapToGlobal(visualRect(index).center());
    }
    emit MenuRequested(index.isValid() ? index.row() : -1, position);
    event->accept();
}

void SpawnList::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    // The region of the stretches takes a time that grows with the square of their number.
    constexpr qsizetype ManyStretches = 64;
    if (selected.size() + deselected.size() > ManyStretches) {
        viewport()->update();
        return;
    }
    QListWidget::selectionChanged(selected, deselected);
}

void SpawnList::SelectOnly(const QItemSelection& items) {
    if (items.isEmpty()) {
        return;
    }
    static_cast<KeepSelectionModel*>(selectionModel())->Replace(items);
    viewport()->update(); // the rows no longer selected were not told
}

void SpawnList::UsePalette() {
    setPalette(WithUnfocusedSelection(palette()));
}

} // namespace tambrix::ui
