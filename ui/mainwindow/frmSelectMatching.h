#pragma once

#include <QRect>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace tambrix::ui {

class SpawnEditGroup;

/// The frame of the Select Matching window, of frame `size`, within `area`: just below `main`
/// (the main window's frame), their left edges aligned as far as the area allows. Where the area
/// has no room below, or the place below would cover `overview` (the overview's frame; empty
/// while it is not shown) even when slid beside it, above `main`; then on the left of `main`,
/// then on its right, bottom edges aligned; at last over the lower part of the main window,
/// below `lists` (the frames of its spawn lists). Never over `lists` or `overview` where any of
/// these places has room; where none has, below `main`, moved inside the area.
QRect SelectMatchingFrame(const QRect& main, const QRect& lists, const QRect& overview, QSize size,
                          const QRect& area);

/// Edit > Select Matching: a small tool window beside the main window with one field. Return
/// selects, in both spawn lists, every spawn point whose uniquename matches the field
/// (core::NamePattern), closes the window and gives the keyboard focus to the list of the first
/// match (the weapons' list when it has one), so that its editing group sets them all at once.
/// Where nothing matches, the field says "No spawn point matches", the window stays open and
/// both selections stay as they are. Escape closes the window. Nothing here changes a value.
class frmSelectMatching : public QWidget {
    Q_OBJECT

public:
    /// Selects in the lists of `weapons` and `items`, beside `mainWindow`.
    frmSelectMatching(SpawnEditGroup& weapons, SpawnEditGroup& items, QWidget* mainWindow);

    /// Shows the window below the main window, its field focused with its text selected.
    /// `overview` is the frame of the Map Overview while it is shown (else empty), which the
    /// window keeps clear of.
    void Open(const QRect& overview);

    /// Selects the spawn points matching the field's text as Return does; false, and nothing
    /// changed, when none matches or the field is empty.
    bool SelectMatches();

    /// What the field says of the last search: "No spawn point matches", or nothing.
    QString Note() const;

    QLineEdit* Field() const { return m_field; }

    /// Told once the matches are selected, before the focus moves to their list.
    std::function<void()> Selected;

private:
    /// Moves the window to its place by the main window, `overview` as Open has it.
    void Place(const QRect& overview);
    void ShowNote(const QString& note);

    SpawnEditGroup& m_weapons;
    SpawnEditGroup& m_items;
    QWidget* m_mainWindow;
    QLineEdit* m_field;
    QRect m_overview; ///< as the last Open had it
};

} // namespace tambrix::ui
