#pragma once

#include <QColor>
#include <QItemSelection>
#include <QListWidget>

namespace tambrix::ui {

/// The sum of the differences of the red, green and blue parts of two colours (0 to 765).
int ColourDistance(const QColor& a, const QColor& b);
/// Colours further apart than this are told apart at a glance.
inline constexpr int DistinctColours = 60;

/// A list box of spawn points. An entry without text is drawn as a grey "(no name)". Once it has a
/// selected entry it always keeps one: the user moves the selection but never clears it (a
/// Ctrl+click or Ctrl+Space on the selected entry, a click below the last entry, a drag over no
/// entry). Emptying the list clears the selection.
///
/// The list with the keyboard focus shows its selection in the style's colours; a list without it
/// in a colour told apart from those that keeps its contrast against the list's background
/// (WithUnfocusedSelection).
class SpawnList : public QListWidget {
    Q_OBJECT

public:
    explicit SpawnList(QWidget* parent = nullptr);

    /// What a screen reader hears for an entry without text.
    static QString EmptyNameText() { return QStringLiteral("(empty name)"); }

    /// Appends an entry for each of `names`. The list is narrower than many names: each entry
    /// shows its whole name as a tooltip. An entry without text keeps it empty, as the name in
    /// the map is, and is EmptyNameText() to a screen reader.
    void AddEntries(const QStringList& names);

    /// Selects `items` (not empty) alone, as a select with ClearAndSelect does, but tells those
    /// who watch the selection only what it now holds: told also what it held before, the
    /// selection compares every stretch of the one with every stretch of the other, which for
    /// thousands of stretches (as the undo of a change to scattered spawn points selects) takes
    /// seconds.
    void SelectOnly(const QItemSelection& items);

signals:
    /// The context menu is asked for over the entry at `row` (-1 over no entry); by the
    /// keyboard, over the current entry.
    void MenuRequested(int row, QPoint globalPosition);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    /// Repaints the rows whose selection changed; for a change of many stretches at once the
    /// rows it shows, instead of working out the region of every stretch.
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    void UsePalette();
};

} // namespace tambrix::ui
