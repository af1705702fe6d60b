#include "ui/SpawnList.h"

#include <QItemSelectionModel>
#include <QSignalBlocker>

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
};

} // namespace

SpawnList::SpawnList(QWidget* parent) : QListWidget(parent) {
    QItemSelectionModel* standard = selectionModel();
    setSelectionModel(new KeepSelectionModel(model(), this));
    delete standard;
}

} // namespace tambrix::ui
