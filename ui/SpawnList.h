#pragma once

#include <QListWidget>

namespace tambrix::ui {

/// A list box of spawn points. Once it has a selected entry it always keeps one: the user moves
/// the selection but never clears it (a Ctrl+click or Ctrl+Space on the selected entry, a click
/// below the last entry, a drag over no entry). Emptying the list clears the selection.
class SpawnList : public QListWidget {
    Q_OBJECT

public:
    explicit SpawnList(QWidget* parent = nullptr);
};

} // namespace tambrix::ui
