#pragma once

#include "core/MapState.h"
#include "loadout/LoadoutWriter.h"

#include <QObject>

#include <cstdint>
#include <vector>

class QGroupBox;
class QLabel;
class QListWidget;
class QWidget;

namespace tambrix::ui {

class DropDownList;
class ScrollBar;

/// The object names and captions of one kind's controls in the main window.
struct SpawnEditNames {
    const char* listFrame;      ///< "Frame1"
    const char* listCaption;    ///< "WeaponSpawns"
    const char* list;           ///< "lstWeapons"
    const char* controlFrame;   ///< "Frame3"
    const char* controlCaption; ///< "WeaponControl"
    const char* label;          ///< "Label1"
    const char* scroll;         ///< "scrWeapon"
    const char* pick;           ///< "cmbWeapons"
};

/// One kind of spawn point in the main window: the list of its spawn points in a frame, and the
/// editing group below it (delay label, delay scroll bar, pick list). Selecting a list entry
/// shows that spawn point; moving the scroll bar or picking an entry writes into the table entry
/// at the list's selected position at once.
class SpawnEditGroup : public QObject {
    Q_OBJECT

public:
    /// Makes the controls on `window`, the list frame at `listFrameTwips`, the editing frame at
    /// `controlFrameTwips` (left, top in twips).
    SpawnEditGroup(core::MapState& state, loadout::SpawnKind kind, const SpawnEditNames& names,
                   QWidget* window, QPoint listFrameTwips, QPoint controlFrameTwips);

    QGroupBox* ListFrame;
    QListWidget* List;
    QGroupBox* ControlFrame;
    QLabel* Label;
    ScrollBar* Scroll;
    DropDownList* Pick;

    /// How many pixels taller than the twips layout the two frames are together, to make room
    /// for the style's captions.
    int ExtraHeight() const { return m_extraHeight; }

    /// The selected list position, -1 when no entry is selected.
    int ListIndex() const;
    /// The spawn count and table of this kind in the map state.
    std::int32_t Count() const;
    std::vector<core::SpawnSlot>& Table();

    /// Sets the frame caption: the plain caption, or it followed by " - " and the count.
    void ShowCount(std::int32_t count);
    /// Appends the uniquename of each of the first `Count()` table entries to the list.
    void FillList();
    /// "Entity Delay", the label of a group that shows no spawn point.
    void ResetLabel();

    // The handlers of the controls; also run when the program sets a value or selection.
    void List_Click();    ///< shows the selected entry and enables the group
    void Scroll_Change(); ///< writes the delay (Change and Scroll alike)
    void Pick_Click();    ///< writes the choice

private:
    bool IndexTest() const;
    void ShowDelay();

    core::MapState& m_state;
    loadout::SpawnKind m_kind;
    QString m_listCaption;
    int m_extraHeight = 0;
};

} // namespace tambrix::ui
