/*
 * Builds the controls for one kind of spawn point and keeps them in step with that kind's table in
 * the map state. Row i of the list stands for table entry i, and every read and write relies on
 * that match. A selection runs List_Click, which copies table values into the bar and the pick
 * list. A user's move or pick goes the other way, through the document's Change, and the resulting
 * edit is handed to the Edited callback. While m_showing is set, the bar and pick handlers return
 * at once, so displaying values cannot write them back.
 */
#include "ui/mainwindow/SpawnEditGroup.h"

#include "ui/platform/QtCodePage.h"
#include "ui/platform/Twips.h"
#include "ui/widgets/DropDownList.h"
#include "ui/widgets/ScrollBar.h"
#include "ui/widgets/SpawnList.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

namespace tambrix::ui {

namespace {

// Each number is converted on its own, so a control's size in pixels does not depend on where it
// stands.
QRect TwipsRect(int left, int top, int width, int height, const QWidget* widget) {
    return QRect(TwipsToPixels(left, widget), TwipsToPixels(top, widget),
                 TwipsToPixels(width, widget), TwipsToPixels(height, widget));
}

// How much further below the frame's top edge than 240 twips the style lets its contents begin,
// under the caption and the frame line.
int CaptionShift(const QGroupBox* frame, const QWidget* window) {
    // With 240 twips at 16 pixels, contents that begin at 20 give a shift of 4; contents that
    // begin at 12 would give -4, which is held at 0 so that controls never move up.
    return std::max(0, frame->contentsRect().top() - TwipsToPixels(240, window));
}

} // namespace

// The window owns this object and both frames, and the frames own their controls, so nothing here
// is deleted by hand. The document is held by reference and must outlive the group.
SpawnEditGroup::SpawnEditGroup(core::MapDocument& document, loadout::SpawnKind kind,
                               const SpawnEditNames& names, QWidget* window, QPoint listFrameTwips,
                               QPoint controlFrameTwips)
    : QObject(window), m_document(document), m_state(document.State()), m_kind(kind),
      m_listCaption(QString::fromLatin1(names.listCaption)) {
    // The twips layout puts each frame's first control 240 twips below the frame's top edge,
    // just under a caption of 195 twips. Where the style's caption and frame line need more room,
    // the controls move down below them and the frame grows by as much, keeping every margin.
    ListFrame = new QGroupBox(m_listCaption, window);
    ListFrame->setObjectName(QString::fromLatin1(names.listFrame));
    const int listShift = CaptionShift(ListFrame, window);
    // Only the bottom edge moves. The list inside shifts by the same amount, so the 150 twips
    // below it (1815 - 240 - 1425) remain.
    ListFrame->setGeometry(TwipsRect(listFrameTwips.x(), listFrameTwips.y(), 2535, 1815, window)
                               .adjusted(0, 0, 0, listShift));
    List = new SpawnList(ListFrame);
    List->setObjectName(QString::fromLatin1(names.list));
    List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List->setGeometry(TwipsRect(120, 240, 2295, 1425, window).translated(0, listShift));
    // Nothing in this class enables the list again; the main window does that once it has filled
    // it.
    List->setEnabled(false);

    ControlFrame = new QGroupBox(QString::fromLatin1(names.controlCaption), window);
    ControlFrame->setObjectName(QString::fromLatin1(names.controlFrame));
    const int controlShift = CaptionShift(ControlFrame, window);
    // The list frame above has grown by listShift, so this frame moves down by that much, then
    // grows by its own shift.
    ControlFrame->setGeometry(
        TwipsRect(controlFrameTwips.x(), controlFrameTwips.y(), 2535, 1335, window)
            .translated(0, listShift)
            .adjusted(0, 0, 0, controlShift));
    // The main window adds the larger of its two groups' sums to the client height, or the lower
    // frame would be cut off.
    m_extraHeight = listShift + controlShift;
    Label = new QLabel(ControlFrame);
    Label->setObjectName(QString::fromLatin1(names.label));
    Label->move(TwipsToPixels(120, window), TwipsToPixels(240, window) + controlShift);
    ResetLabel();
    Scroll = new ScrollBar(ControlFrame);
    Scroll->setObjectName(QString::fromLatin1(names.scroll));
    Scroll->setGeometry(TwipsRect(120, 495, 2295, 255, window).translated(0, controlShift));
    Scroll->setEnabled(false);
    Pick = new DropDownList(ControlFrame);
    Pick->setObjectName(QString::fromLatin1(names.pick));
    Pick->setGeometry(TwipsRect(120, 855, 2295, 315, window).translated(0, controlShift));
    Pick->setEnabled(false);
    // What a screen reader calls them: the captions name only the kind's frames, and the two
    // groups' controls read alike.
    List->setAccessibleName(KindName() + QStringLiteral(" spawn points"));
    Scroll->setAccessibleName(KindName() + QStringLiteral(" entity delay"));
    Pick->setAccessibleName(KindName());
    Pick->view()->setAccessibleName(KindName() + QStringLiteral(" choices"));

    // The signal also comes when the last selected entry is deselected. List_Click is skipped
    // then, and the group goes on showing its last values until ShowNoEntry or closing the map
    // resets it.
    connect(List, &QListWidget::itemSelectionChanged, this, [this] {
        if (ListIndex() >= 0) {
            List_Click();
        }
    });
    connect(List, &SpawnList::MenuRequested, this, &SpawnEditGroup::ShowListMenu);
    connect(Scroll, &ScrollBar::Change, this, &SpawnEditGroup::Scroll_Change);
    connect(Scroll, &ScrollBar::Scroll, this, &SpawnEditGroup::Scroll_Change);
    connect(Pick, &DropDownList::Click, this, &SpawnEditGroup::Pick_Click);
}

// This is the lowest selected row, not the one clicked first: selecting 7 and then 3 gives 3.
int SpawnEditGroup::ListIndex() const {
    const std::vector<int> rows = SelectedRows();
    return rows.empty() ? -1 : rows.front();
}

std::vector<int> SpawnEditGroup::SelectedRows() const {
    std::vector<int> rows;
    // Ranges come in no fixed order and may overlap. Ranges 5 to 6 and 2 to 3 become 2, 3, 5, 6.
    for (const QItemSelectionRange& range : List->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            rows.push_back(row);
        }
    }
    // The sort has to come first, because std::unique removes only neighbouring duplicates.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

std::int32_t SpawnEditGroup::Count() const {
    return m_kind == loadout::WeaponKind ? m_state.WeaponSpawnCount : m_state.ItemSpawnCount;
}

const std::vector<core::SpawnSlot>& SpawnEditGroup::Table() const {
    return m_state.Table(m_kind);
}

// The title is rebuilt from the stored plain caption each time, so counts never pile up. A count
// of 12 gives "WeaponSpawns - 12"; zero or less gives the caption alone.
void SpawnEditGroup::ShowCount(std::int32_t count) {
    ListFrame->setTitle(count > 0 ? m_listCaption + QStringLiteral(" - ") + QString::number(count)
                                  : m_listCaption);
}

// Entries are appended, so the list must be cleared before a refill; otherwise rows would no
// longer match table positions.
void SpawnEditGroup::FillList() {
    const std::vector<core::SpawnSlot>& table = Table();
    const std::size_t count = m_state.SpawnCount(m_kind);
    QStringList names;
    names.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i) {
        names << Cp1252ToQString(table[i].UniqueName);
    }
    List->AddEntries(names);
}

void SpawnEditGroup::ResetLabel() {
    SetLabel(QString());
}

void SpawnEditGroup::SetLabel(const QString& value) {
    Label->setText(value.isEmpty() ? QStringLiteral("Entity Delay")
                                   : QStringLiteral("Entity Delay - ") + value);
    // The label is in no layout, so its size has to follow the text or a longer one would be
    // clipped.
    Label->adjustSize();
    // Both labels read alike; a screen reader hears which kind each one is of.
    Label->setAccessibleName(KindName() + QStringLiteral(" delay: ") +
                             (value.isEmpty() ? QStringLiteral("no spawn point selected") : value));
}

QString SpawnEditGroup::KindName() const {
    return m_kind == loadout::WeaponKind ? QStringLiteral("Weapon") : QStringLiteral("Item");
}

std::vector<std::uint32_t> SpawnEditGroup::SelectedEntries() const {
    // The index test for each selected position: a spawn point of the table.
    const std::size_t size = m_state.SpawnCount(m_kind);
    std::vector<std::uint32_t> entries;
    for (const int row : SelectedRows()) {
        // Rows past the spawn count are dropped, which lets callers index the table without a
        // further check. With 10 spawn points, selected rows 8 to 11 give only 8 and 9.
        if (row >= 0 && static_cast<std::size_t>(row) < size) {
            entries.push_back(static_cast<std::uint32_t>(row));
        }
    }
    return entries;
}

// The number comes from the bar, not the table, so the bar must be set before this call.
void SpawnEditGroup::ShowDelay() {
    SetLabel(QString::number(Scroll->Value()));
}

void SpawnEditGroup::List_Click() {
    Pick->setEnabled(true);
    Scroll->setEnabled(true);
    // Showing the entries writes nothing: the Click of the pick list and the Change of the bar
    // that the settings below raise must not give the first entry's values to the others.
    const bool wasShowing = std::exchange(m_showing, true);
    const std::vector<std::uint32_t> entries = SelectedEntries();
    const std::vector<core::SpawnSlot>& table = Table();
    bool sameDelay = true;
    bool sameChoice = true;
    // Comparing each entry with the first is enough to find a difference: delays 5, 5, 8 clear
    // sameDelay at the third. With no entries both flags stay true.
    for (const std::uint32_t entry : entries) {
        sameDelay = sameDelay && table[entry].Delay == table[entries.front()].Delay;
        sameChoice = sameChoice && table[entry].Choice == table[entries.front()].Choice;
    }
    if (!entries.empty()) {
        const core::SpawnSlot& first = table[entries.front()];
        if (!sameChoice) {
            Pick->SetListIndex(-1);
        } else if (first.Choice >= 0) {
            Pick->SetListIndex(first.Choice); // keeps its selection for a choice past its end
        }
        // The bar stands at the first entry's delay, also when the delays differ.
        Scroll->SetValue(first.Delay);
    }
    // The earlier value is put back rather than false, so a call made while the guard was already
    // up does not lift it for the outer caller.
    m_showing = wasShowing;
    if (sameDelay) {
        ShowDelay();
    } else {
        SetLabel(QStringLiteral("mixed"));
    }
}

void SpawnEditGroup::Scroll_Change() {
    if (m_showing) {
        return;
    }
    // The empty second part leaves each entry's choice alone; Pick_Click does the reverse and
    // leaves the delay alone.
    const core::SpawnUpdate update(Scroll->Value(), std::nullopt);
    Changed(m_document.Change(m_kind, SelectedEntries(), std::span(&update, 1)),
            SpawnControl::Delay);
    // This also replaces "mixed", since the selected entries now share the bar's delay.
    ShowDelay();
}

void SpawnEditGroup::Pick_Click() {
    const int choice = Pick->ListIndex();
    // An index of -1 means no choice, as after a mixed selection, so there is nothing to write.
    if (m_showing || choice < 0) {
        return;
    }
    const core::SpawnUpdate update(std::nullopt, static_cast<std::int16_t>(choice));
    Changed(m_document.Change(m_kind, SelectedEntries(), std::span(&update, 1)),
            SpawnControl::Pick);
}

void SpawnEditGroup::Changed(core::SpawnEdit edit, SpawnControl control) {
    // Calling an empty std::function throws, so an unset callback is tested for too. The edit is
    // moved because the listener takes it over.
    if (!edit.empty() && Edited) {
        Edited(std::move(edit), control);
    }
}

void SpawnEditGroup::ShowEntries(const std::vector<std::uint32_t>& positions) {
    const int count = List->count();
    QItemSelection selection;
    // Neighbouring positions are joined into one range, which keeps the selection small: 2, 3, 4,
    // 7 become 2 to 4 and 7 to 7. This depends on ascending input.
    for (std::size_t first = 0; first < positions.size();) {
        std::size_t last = first;
        while (last + 1 < positions.size() && positions[last + 1] == positions[last] + 1) {
            ++last;
        }
        const int top = static_cast<int>(positions[first]);
        // A stretch that runs past the list's end is cut at the last row, and one that starts past
        // it is left out. In a list of 4 rows, 2 to 4 becomes 2 to 3 and 7 is dropped.
        const int bottom = std::min(static_cast<int>(positions[last]), count - 1);
        if (top < count) {
            selection.select(List->model()->index(top, 0), List->model()->index(bottom, 0));
        }
        first = last + 1;
    }
    if (selection.isEmpty()) {
        return;
    }
    const QModelIndex current = selection.front().topLeft();
    QItemSelectionModel* model = List->selectionModel();
    // NoUpdate moves the current row without selecting it, so the selection changes in one step
    // below.
    model->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    // Of many stretches the selection is put in place of the old one without comparing the two.
    constexpr qsizetype ManyStretches = 64;
    if (selection.size() > ManyStretches) {
        List->SelectOnly(selection);
    } else {
        model->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    List->scrollTo(current);
    // Called directly because Qt sends no selection signal when the same rows are selected again,
    // though their values may have changed, as after an undo.
    List_Click();
}

void SpawnEditGroup::ShowNoEntry() {
    // Without the guard, moving the bar to its least value would write that delay into entries
    // still selected in the list.
    const bool wasShowing = std::exchange(m_showing, true);
    Scroll->SetValue(Scroll->Min());
    Pick->SetListIndex(-1);
    m_showing = wasShowing;
    ResetLabel();
    Scroll->setEnabled(false);
    Pick->setEnabled(false);
}

void SpawnEditGroup::SelectSameName(int row) {
    const std::vector<core::SpawnSlot>& table = Table();
    // Both the list and the table are indexed below, so the shorter one sets the limit.
    const int count = std::min(List->count(), static_cast<int>(table.size()));
    if (row < 0 || row >= count) {
        return;
    }
    const std::string& name = table[static_cast<std::size_t>(row)].UniqueName;
    QItemSelection same;
    // Equal names in a row form one range. For names A, A, B, A and row 0, the ranges are 0 to 1
    // and 3 to 3.
    for (int first = 0; first < count; ++first) {
        if (table[static_cast<std::size_t>(first)].UniqueName != name) {
            continue;
        }
        int last = first;
        while (last + 1 < count && table[static_cast<std::size_t>(last + 1)].UniqueName == name) {
            ++last;
        }
        same.select(List->model()->index(first, 0), List->model()->index(last, 0));
        // The loop's own increment then moves on to the first row after the stretch.
        first = last;
    }
    List->selectionModel()->setCurrentIndex(List->model()->index(row, 0),
                                            QItemSelectionModel::NoUpdate);
    // List_Click is not called here: if the selection changes, the list's signal runs it, and if
    // not, the values are already shown.
    List->selectionModel()->select(same, QItemSelectionModel::ClearAndSelect);
}

void SpawnEditGroup::ShowListMenu(int row, QPoint globalPosition) {
    QMenu menu(List);
    menu.setAccessibleName(List->accessibleName() + QStringLiteral(" menu"));
    QAction* selectAll = menu.addAction(QStringLiteral("Select All"));
    selectAll->setObjectName(QStringLiteral("mnuSelectAll"));
    selectAll->setEnabled(List->count() > 0);
    connect(selectAll, &QAction::triggered, List, &QListWidget::selectAll);
    QAction* sameName = menu.addAction(QStringLiteral("Select Same Name"));
    sameName->setObjectName(QStringLiteral("mnuSelectSameName"));
    sameName->setEnabled(row >= 0);
    // The row is captured by value and checked again in SelectSameName, so a row beyond the list
    // or table selects nothing.
    connect(sameName, &QAction::triggered, this, [this, row] { SelectSameName(row); });
    // exec returns only once the menu has closed, so the menu can live on the stack.
    menu.exec(globalPosition);
}

} // namespace tambrix::ui
