/*
 * Lays out the controls that edit one kind of spawn point and ties them to that kind's table in
 * the map state. A list row doubles as a table index: selecting a row loads its entry into the
 * pick list and the scroll bar, and their signals write the choice or delay back to the row
 * selected at that moment. Setting a control from code runs the same handlers, so loading an entry
 * passes through the write path too.
 */
#include "ui/SpawnEditGroup.h"

#include "ui/DropDownList.h"
#include "ui/QtCodePage.h"
#include "ui/ScrollBar.h"
#include "ui/SpawnList.h"
#include "ui/Twips.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>

#include <algorithm>

namespace tambrix::ui {

namespace {

QRect TwipsRect(int left, int top, int width, int height, const QWidget* widget) {
    return QRect(TwipsToPixels(left, widget), TwipsToPixels(top, widget),
                 TwipsToPixels(width, widget), TwipsToPixels(height, widget));
}

// How much further below the frame's top edge than 240 twips the style lets its contents begin,
// under the caption and the frame line.
int CaptionShift(const QGroupBox* frame, const QWidget* window) {
    // If the contents begin at 22 pixels and 240 twips make 16, the shift is 6; a style that needs
    // less room gives 0, so the controls never move up.
    return std::max(0, frame->contentsRect().top() - TwipsToPixels(240, window));
}

} // namespace

// The map state is held by reference and has to outlive the group. The window is the parent of the
// group and both frames, and each frame of its controls, so Qt deletes them with the window.
SpawnEditGroup::SpawnEditGroup(core::MapState& state, loadout::SpawnKind kind,
                               const SpawnEditNames& names, QWidget* window, QPoint listFrameTwips,
                               QPoint controlFrameTwips)
    : QObject(window), m_state(state), m_kind(kind),
      m_listCaption(QString::fromLatin1(names.listCaption)) {
    // The twips layout puts each frame's first control 240 twips below the frame's top edge,
    // just under a caption of 195 twips. Where the style's caption and frame line need more room,
    // the controls move down below them and the frame grows by as much, keeping every margin.
    ListFrame = new QGroupBox(m_listCaption, window);
    ListFrame->setObjectName(QString::fromLatin1(names.listFrame));
    const int listShift = CaptionShift(ListFrame, window);
    ListFrame->setGeometry(TwipsRect(listFrameTwips.x(), listFrameTwips.y(), 2535, 1815, window)
                               .adjusted(0, 0, 0, listShift));
    List = new SpawnList(ListFrame);
    List->setObjectName(QString::fromLatin1(names.list));
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    List->setGeometry(TwipsRect(120, 240, 2295, 1425, window).translated(0, listShift));
    List->setEnabled(false);

    ControlFrame = new QGroupBox(QString::fromLatin1(names.controlCaption), window);
    ControlFrame->setObjectName(QString::fromLatin1(names.controlFrame));
    const int controlShift = CaptionShift(ControlFrame, window);
    // The frame moves down by the list frame's growth, then grows by its own shift: with shifts of
    // 4 and 6 its top edge is 4 pixels lower and its bottom edge 10, the sum kept in
    // m_extraHeight.
    ControlFrame->setGeometry(
        TwipsRect(controlFrameTwips.x(), controlFrameTwips.y(), 2535, 1335, window)
            .translated(0, listShift)
            .adjusted(0, 0, 0, controlShift));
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

    connect(List, &QListWidget::itemSelectionChanged, this, [this] {
        if (ListIndex() >= 0) {
            List_Click();
        }
    });
    connect(Scroll, &ScrollBar::Change, this, &SpawnEditGroup::Scroll_Change);
    connect(Scroll, &ScrollBar::Scroll, this, &SpawnEditGroup::Scroll_Change);
    connect(Pick, &DropDownList::Click, this, &SpawnEditGroup::Pick_Click);
}

// Asks for the selected items rather than the current row, because Qt can have a current item that
// is not selected.
int SpawnEditGroup::ListIndex() const {
    const QList<QListWidgetItem*> selected = List->selectedItems();
    return selected.isEmpty() ? -1 : List->row(selected.first());
}

std::int32_t SpawnEditGroup::Count() const {
    return m_kind == loadout::WeaponKind ? m_state.WeaponSpawnCount : m_state.ItemSpawnCount;
}

std::vector<core::SpawnSlot>& SpawnEditGroup::Table() {
    return m_kind == loadout::WeaponKind ? m_state.WeaponSpawns : m_state.ItemSpawns;
}

void SpawnEditGroup::ShowCount(std::int32_t count) {
    ListFrame->setTitle(count > 0 ? m_listCaption + QStringLiteral(" - ") + QString::number(count)
                                  : m_listCaption);
}

void SpawnEditGroup::FillList() {
    const std::vector<core::SpawnSlot>& table = Table();
    // A negative count becomes 0 before the cast, which would turn -1 into a huge number. The
    // table's size is the other limit: a count of 5 over 3 entries lists 3.
    const std::size_t count =
        std::min(static_cast<std::size_t>(std::max(Count(), 0)), table.size());
    QStringList names;
    names.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i) {
        names << Cp1252ToQString(table[i].UniqueName);
    }
    // This appends, while the tooltips start at row 0, so the list has to be empty beforehand for
    // names, tooltips and table indexes to line up.
    List->addItems(names);
    // The list is narrower than many names: each entry shows its whole name as a tooltip.
    for (qsizetype i = 0; i < names.size(); ++i) {
        List->item(static_cast<int>(i))->setToolTip(names[i]);
    }
}

void SpawnEditGroup::ResetLabel() {
    Label->setText(QStringLiteral("Entity Delay"));
    // No layout sizes the label, so this has to follow a change of text.
    Label->adjustSize();
}

// Checks the row against the table's size, not Count(). The choice of table is repeated because a
// const method cannot call the non-const Table().
bool SpawnEditGroup::IndexTest() const {
    const int index = ListIndex();
    return index >= 0 && static_cast<std::size_t>(index) < (m_kind == loadout::WeaponKind
                                                                ? m_state.WeaponSpawns.size()
                                                                : m_state.ItemSpawns.size());
}

void SpawnEditGroup::ShowDelay() {
    Label->setText(QStringLiteral("Entity Delay - ") + QString::number(Scroll->Value()));
    Label->adjustSize();
}

void SpawnEditGroup::List_Click() {
    Pick->setEnabled(true);
    Scroll->setEnabled(true);
    if (IndexTest()) {
        // Read the entry afresh for each step: the nested writes store into the same entry.
        const core::SpawnSlot& slot = Table()[static_cast<std::size_t>(ListIndex())];
        const int choice = slot.Choice;
        if (choice >= 0) {
            // Pick_Click may run inside this call; the selection has already moved, so it writes
            // the choice just read to the new entry and leaves the previous one alone.
            Pick->SetListIndex(choice);
        }
    }
    if (IndexTest()) {
        Scroll->SetValue(Table()[static_cast<std::size_t>(ListIndex())].Delay);
    }
    // Repeated here so that the label shows the delay whether or not SetValue raised Change.
    ShowDelay();
}

void SpawnEditGroup::Scroll_Change() {
    const std::int16_t value = Scroll->Value();
    // Without a valid row nothing is stored, but the label still follows the bar.
    if (IndexTest()) {
        Table()[static_cast<std::size_t>(ListIndex())].Delay = value;
    }
    ShowDelay();
}

void SpawnEditGroup::Pick_Click() {
    const int choice = Pick->ListIndex();
    // An index of -1 means no pick and must not replace the stored choice.
    if (IndexTest() && choice >= 0) {
        Table()[static_cast<std::size_t>(ListIndex())].Choice = static_cast<std::int16_t>(choice);
    }
}

} // namespace tambrix::ui
