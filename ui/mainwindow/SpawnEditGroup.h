#pragma once

#include "core/MapDocument.h"
#include "loadout/LoadoutWriter.h"
#include "ui/widgets/SpawnList.h"

#include <QObject>

#include <cstdint>
#include <functional>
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

/// The control of an editing group that made a change.
enum class SpawnControl { Delay, Pick };

/// One kind of spawn point in the main window: the list of its spawn points in a frame, and the
/// editing group below it (delay label, delay scroll bar, pick list). Selecting list entries
/// shows those spawn points; moving the scroll bar or picking an entry writes into every table
/// entry at a selected list position at once, through the map state's one change function.
class SpawnEditGroup : public QObject {
    Q_OBJECT

public:
    /// Makes the controls on `window`, the list frame at `listFrameTwips`, the editing frame at
    /// `controlFrameTwips` (left, top in twips).
    SpawnEditGroup(core::MapDocument& document, loadout::SpawnKind kind,
                   const SpawnEditNames& names, QWidget* window, QPoint listFrameTwips,
                   QPoint controlFrameTwips);

    QGroupBox* ListFrame;
    SpawnList* List;
    QGroupBox* ControlFrame;
    QLabel* Label;
    ScrollBar* Scroll;
    DropDownList* Pick;

    /// How many pixels taller than the twips layout the two frames are together, to make room
    /// for the style's captions.
    int ExtraHeight() const { return m_extraHeight; }

    /// The first selected list position, -1 when no entry is selected.
    int ListIndex() const;
    /// Every selected list position, in ascending order.
    std::vector<int> SelectedRows() const;
    /// The spawn count and table of this kind in the map state.
    std::int32_t Count() const;
    const std::vector<core::SpawnSlot>& Table() const;

    /// Told of every change the user makes with the scroll bar or the pick list, with what
    /// changed; a write that changes nothing tells nothing.
    std::function<void(core::SpawnEdit edit, SpawnControl control)> Edited;

    /// Sets the frame caption: the plain caption, or it followed by " - " and the count.
    void ShowCount(std::int32_t count);
    /// Appends the uniquename of each of the first `Count()` table entries to the list.
    void FillList();
    /// "Entity Delay", the label of a group that shows no spawn point.
    void ResetLabel();

    // The handlers of the controls; also run when the program sets a value or selection.
    /// Shows the selected entries and enables the group: their shared delay and choice, or
    /// "mixed" and no choice where they differ. Writes nothing into the table.
    void List_Click();
    void Scroll_Change(); ///< writes the delay into every selected entry (Change and Scroll)
    void Pick_Click();    ///< writes the choice into every selected entry

    /// Selects the entries at `positions` (ascending), the first of them current and in view, and
    /// shows their values; with no positions the selection stays as it is.
    void ShowEntries(const std::vector<std::uint32_t>& positions);

    /// The group of a list without a selected entry, as after Close Current: disabled, the bar at
    /// its least value, no choice, "Entity Delay". Writes nothing.
    void ShowNoEntry();

    /// Selects every entry whose uniquename equals that of the entry at `row`.
    void SelectSameName(int row);

private:
    /// "Weapon" or "Item".
    QString KindName() const;
    /// The delay label: "Entity Delay", followed by " - " and `value` unless it is empty.
    void SetLabel(const QString& value);
    /// The table positions of the selected entries that the table holds, ascending.
    std::vector<std::uint32_t> SelectedEntries() const;
    void Changed(core::SpawnEdit edit, SpawnControl control);
    void ShowDelay();
    void ShowListMenu(int row, QPoint globalPosition);

    core::MapDocument& m_document;
    const core::MapState& m_state;
    loadout::SpawnKind m_kind;
    QString m_listCaption;
    int m_extraHeight = 0;
    bool m_showing = false; ///< inside List_Click
};

} // namespace tambrix::ui
