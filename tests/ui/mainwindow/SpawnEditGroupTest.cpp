// Editing spawn points in the main window: selecting a list entry, the delay scroll bar and the
// pick list of each kind.

#include "UiTestSupport.h"

#include "ui/mainwindow/frmOutput.h"
#include "ui/platform/Twips.h"
#include "ui/widgets/DropDownList.h"
#include "ui/widgets/LoadoutView.h"
#include "ui/widgets/ScrollBar.h"
#include "ui/widgets/SpawnList.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QStyleOptionGroupBox>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

using namespace tambrix;
using namespace tambrix::ui;
using test::ClickEntry;
using test::CreatedLoadout;
using test::MainFixture;
using test::Spawner;

namespace {

// The kinds alternate in the map, but each has its own table and list. Index 1 therefore means w1
// among the weapons and i1 among the items, not the second spawn point of the map.
const std::vector<Spawner> TwoOfEach = {{"qm_weaponspawner", "w0"},
                                        {"qm_itemspawner", "i0"},
                                        {"qm_weaponspawner", "w1"},
                                        {"qm_itemspawner", "i1"}};

// Four weapons leave room for ranges, gaps and entries outside the selection. The one item is
// there to show that the other kind is left alone.
const std::vector<Spawner> FourWeapons = {{"qm_weaponspawner", "w0"},
                                          {"qm_weaponspawner", "w1"},
                                          {"qm_weaponspawner", "w2"},
                                          {"qm_weaponspawner", "w3"},
                                          {"qm_itemspawner", "i0"}};

// Runs steps such as "click 1, shift 3, ctrl 0, ctrl-a" on a list, as the user does.
void Select(QListWidget* list, const QString& steps) {
    // Steps are parted by a comma and one blank. Each is a word and a row number, parted by a
    // blank, except ctrl-a, which has no row.
    for (const QString& step : steps.split(QStringLiteral(", "))) {
        const QStringList words = step.split(QLatin1Char(' '));
        // Handled before the row is read, since this step has no second word.
        if (words[0] == QStringLiteral("ctrl-a")) {
            QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
            continue;
        }
        // Any other word, "click" among them, is a click without modifier, which starts the
        // selection anew.
        const Qt::KeyboardModifiers modifiers =
            words[0] == QStringLiteral("ctrl")    ? Qt::ControlModifier
            : words[0] == QStringLiteral("shift") ? Qt::ShiftModifier
                                                  : Qt::NoModifier;
        // visualItemRect counts in the coordinates of the viewport, and the viewport is what
        // receives the clicks of a list, so the click goes there and not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                          list->visualItemRect(list->item(words[1].toInt())).center());
    }
}

// The loadout block of one spawn point: its name line up to the end of its "entities" block.
QString LoadoutBlock(const QString& loadout, const QString& name) {
    // The blank before the name and the line end after it make this a match of the whole name, so
    // "w1" isn't found inside a longer one. The cut at the first closing brace keeps the values of
    // the next spawn point out.
    return loadout.mid(loadout.indexOf(QStringLiteral(" ") + name + QStringLiteral("\n")))
        .section(QLatin1Char('}'), 0, 0);
}

} // namespace

// The tests put values into the slots with SetValues, select entries by real clicks, and compare
// three things that must agree: the slots in f.state, the bar and pick list, and the label. Two
// rules run through all of them: showing an entry writes nothing back, and a change reaches the
// selected entries of its own kind and no others. Weapons use lstWeapons, scrWeapon, cmbWeapons
// and Label1, items use lstItems, scrItem, cmbItem and Label2.
class SpawnEditGroupTest : public QObject {
    Q_OBJECT

private slots:
    void selectShowsEntryAndLeavesItUnchanged_data();
    void selectShowsEntryAndLeavesItUnchanged();
    void dragWritesEveryStepIntoSelectedEntryOnly();
    void arrowAndPickWriteAtOnce_data();
    void arrowAndPickWriteAtOnce();
    void kindsAreEditedIndependently();
    void emptyPickListStillEnablesGroup();
    void negativeLeastDelayIsShownAndGiven();
    void newOpeningDisablesBothGroups();
    void selectionCannotBeCleared_data();
    void selectionCannotBeCleared();
    void keysMoveDelayBarIntoEntry_data();
    void keysMoveDelayBarIntoEntry();
    void wheelChangesOnlyWithFocus_data();
    void wheelChangesOnlyWithFocus();
    void focusedListIsShownApart();
    void framesHoldControlsBelowCaptions();
    void entriesShowWholeNameAsTooltip();
    void manySelectedShowSharedOrMixed_data();
    void manySelectedShowSharedOrMixed();
    void groupChangeLandsInSelectedOnly();
};

void SpawnEditGroupTest::selectShowsEntryAndLeavesItUnchanged_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("choice");
    // What the pick list shows, which differs from the stored choice when the list has no such
    // entry. It is then -1, no selection.
    QTest::addColumn<int>("shownChoice");

    QTest::newRow("weapon-5-2") << "Weapon" << 5 << 2 << 2;
    QTest::newRow("item-60-1") << "Item" << 60 << 1 << 1;
    QTest::newRow("untouched-entry") << "Weapon" << 1 << 0 << 0;
    // Choice 7 has no entry in the item list. The pick list shows none, but the slot must keep its
    // 7, so that looking at an entry doesn't lose its value.
    QTest::newRow("choice-beyond-pick-list") << "Item" << 3 << 7 << -1;
}

void SpawnEditGroupTest::selectShowsEntryAndLeavesItUnchanged() {
    QFETCH(QString, kind);
    QFETCH(int, delay);
    QFETCH(int, choice);
    QFETCH(int, shownChoice);

    MainFixture f;
    f.OpenVmf(TwoOfEach);
    const bool weapon = kind == QStringLiteral("Weapon");
    // Refers to the live table, so the last comparison sees whatever the selection might have
    // written. The copy taken before the click is what it is held against.
    const std::vector<core::SpawnSlot>& table = weapon ? f.state.WeaponSpawns : f.state.ItemSpawns;
    f.SetValues(weapon ? core::WeaponKind : core::ItemKind, 1, delay, choice);
    const core::SpawnSlot before = table[1];

    ClickEntry(f.Find<QListWidget>(weapon ? "lstWeapons" : "lstItems"), 1);

    const auto* bar = f.Find<ScrollBar>(weapon ? "scrWeapon" : "scrItem");
    const auto* pick = f.Find<DropDownList>(weapon ? "cmbWeapons" : "cmbItem");
    QVERIFY(bar->isEnabled());
    QVERIFY(pick->isEnabled());
    QCOMPARE(bar->Value(), delay);
    QCOMPARE(pick->ListIndex(), shownChoice);
    QCOMPARE(f.Find<QLabel>(weapon ? "Label1" : "Label2")->text(),
             QStringLiteral("Entity Delay - %1").arg(delay));
    // Compares the slot as a whole, name and id included.
    QCOMPARE(table[1], before);
}

void SpawnEditGroupTest::dragWritesEveryStepIntoSelectedEntryOnly() {
    MainFixture f;
    f.OpenVmf(TwoOfEach);
    // Starting from 5 lets the drag below begin at 6, so that each of its four positions is a real
    // change.
    f.SetValues(core::WeaponKind, 0, 5, std::nullopt);
    const core::MapState before = f.state;
    ClickEntry(f.Find<QListWidget>("lstWeapons"), 0);
    auto* bar = f.Find<ScrollBar>("scrWeapon");
    auto* label = f.Find<QLabel>("Label1");

    bar->setSliderDown(true);
    // The checks stand inside the loop, before the thumb is released: label and slot have to
    // follow each position at once and not wait for the end of the drag. Positions count from the
    // least delay, so value 6 is position 5 when that is 1.
    for (int value = 6; value <= 9; ++value) {
        bar->setSliderPosition(value - bar->Min());
        QCOMPARE(label->text(), QStringLiteral("Entity Delay - %1").arg(value));
        QCOMPARE(f.state.WeaponSpawns[0].Delay, value);
    }
    bar->setSliderDown(false);

    QCOMPARE(f.state.WeaponSpawns[0].Delay, 9);
    QCOMPARE(f.state.WeaponSpawns[1], before.WeaponSpawns[1]);
    // The other weapon and both items are compared with the copy, since a drag must reach nothing
    // outside the selected entry.
    QCOMPARE(f.state.ItemSpawns, before.ItemSpawns);
}

void SpawnEditGroupTest::arrowAndPickWriteAtOnce_data() {
    QTest::addColumn<int>("arrowSteps");
    QTest::addColumn<int>("pick");
    QTest::addColumn<int>("delay");

    // Three steps from delay 1 give 4, and two presses down from the first choice give index 2,
    // the third entry.
    QTest::newRow("third-entry") << 3 << 2 << 4;
    // No step on the bar, and Home alone takes the pick list from choice 1 to 0. It shows that the
    // first entry is stored as 0 like any other pick.
    QTest::newRow("first-entry-means-none") << 0 << 0 << 1;
    // Seventy steps from 1 would give 71. The bar stops at 60, the greatest delay, and the slot
    // and label must show the same.
    QTest::newRow("past-greatest-delay") << 70 << 1 << 60;
}

void SpawnEditGroupTest::arrowAndPickWriteAtOnce() {
    QFETCH(int, arrowSteps);
    QFETCH(int, pick);
    QFETCH(int, delay);

    MainFixture f;
    f.OpenVmf(TwoOfEach);
    // Starts with choice 1, so that picking the first entry is a change and not the value the slot
    // already had.
    f.SetValues(core::WeaponKind, 0, std::nullopt, 1);
    ClickEntry(f.Find<QListWidget>("lstWeapons"), 0);
    auto* bar = f.Find<ScrollBar>("scrWeapon");
    for (int i = 0; i < arrowSteps; ++i) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    }
    // The pick list as the user works it: open it, choose with the keyboard.
    auto* combo = f.Find<DropDownList>("cmbWeapons");
    combo->setFocus();
    // Home goes to the first entry whatever was shown, so the number of presses down equals the
    // index reached.
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < pick; ++i) {
        QTest::keyClick(combo, Qt::Key_Down);
    }

    QCOMPARE(combo->ListIndex(), pick);
    QCOMPARE(f.state.WeaponSpawns[0].Delay, delay);
    QCOMPARE(f.state.WeaponSpawns[0].Choice, pick);
    QCOMPARE(f.Find<QLabel>("Label1")->text(), QStringLiteral("Entity Delay - %1").arg(delay));
}

void SpawnEditGroupTest::kindsAreEditedIndependently() {
    MainFixture f;
    f.OpenVmf(TwoOfEach);
    ClickEntry(f.Find<QListWidget>("lstWeapons"), 1);
    // Each kind is changed while the other has values of its own. Going through the untouched w0
    // and back to w1 must show first 1 and then 20, read from the slots and not left over in the
    // controls.
    QVERIFY(f.Find<ScrollBar>("scrWeapon")->SetValue(20));
    ClickEntry(f.Find<QListWidget>("lstItems"), 0);
    QVERIFY(f.Find<ScrollBar>("scrItem")->SetValue(30));
    QVERIFY(f.Find<DropDownList>("cmbItem")->SetListIndex(1));
    ClickEntry(f.Find<QListWidget>("lstWeapons"), 0); // never edited
    QCOMPARE(f.Find<ScrollBar>("scrWeapon")->Value(), 1);
    QCOMPARE(f.Find<DropDownList>("cmbWeapons")->ListIndex(), 0);
    ClickEntry(f.Find<QListWidget>("lstWeapons"), 1);

    QCOMPARE(f.Find<ScrollBar>("scrWeapon")->Value(), 20);
    QCOMPARE(f.Find<QLabel>("Label1")->text(), QStringLiteral("Entity Delay - 20"));
    // The item side still shows its 30 and its row, although the weapon selection has moved twice
    // since.
    QCOMPARE(f.Find<QLabel>("Label2")->text(), QStringLiteral("Entity Delay - 30"));
    QCOMPARE(f.Find<QListWidget>("lstItems")->currentRow(), 0);
    // The order is delay, choice, name and id. The extra parentheses are needed because the
    // preprocessor would take the commas inside the braces for further arguments of QCOMPARE.
    QCOMPARE(f.state.WeaponSpawns[0], (core::SpawnSlot{1, 0, "w0", test::SpawnerId("w0")}));
    QCOMPARE(f.state.WeaponSpawns[1], (core::SpawnSlot{20, 0, "w1", test::SpawnerId("w1")}));
    QCOMPARE(f.state.ItemSpawns[0], (core::SpawnSlot{30, 1, "i0", test::SpawnerId("i0")}));
    QCOMPARE(f.state.ItemSpawns[1], (core::SpawnSlot{1, 0, "i1", test::SpawnerId("i1")}));
}

void SpawnEditGroupTest::emptyPickListStillEnablesGroup() {
    // These settings offer no choices for either kind but leave the delays from 1 to 60.
    MainFixture f("[weapons]\ncount=0\n[items]\ncount=0\n[entdelay]\nmin=1\nmax=60\n");
    f.OpenVmf(TwoOfEach);
    f.SetValues(core::WeaponKind, 0, 8, 2);
    ClickEntry(f.Find<QListWidget>("lstWeapons"), 0);

    QVERIFY(f.Find<DropDownList>("cmbWeapons")->isEnabled());
    // With an empty list even a stored choice of 2 can't be shown, so the index is -1. The group
    // is enabled all the same, the delay is usable, and the choice stays 2 in the slot.
    QCOMPARE(f.Find<DropDownList>("cmbWeapons")->ListIndex(), -1);
    QCOMPARE(f.Find<ScrollBar>("scrWeapon")->Value(), 8);
    QCOMPARE(f.state.WeaponSpawns[0].Choice, 2);
}

void SpawnEditGroupTest::negativeLeastDelayIsShownAndGiven() {
    MainFixture f("[weapons]\ncount=1\n0=None\n[items]\ncount=1\n0=None\n"
                  "[entdelay]\nmin=-3\nmax=10\n");
    f.OpenVmf(TwoOfEach);
    // Nothing has been selected yet: opening the map alone gives each new spawn point the least
    // delay, below zero or not.
    QCOMPARE(f.state.WeaponSpawns[1].Delay, -3);
    QCOMPARE(f.state.ItemSpawns[0].Delay, -3);
    ClickEntry(f.Find<QListWidget>("lstItems"), 1);
    // The first dash belongs to the label and the second is the sign of the number.
    QCOMPARE(f.Find<QLabel>("Label2")->text(), QStringLiteral("Entity Delay - -3"));
}

void SpawnEditGroupTest::newOpeningDisablesBothGroups() {
    MainFixture f;
    f.OpenVmf(TwoOfEach);
    ClickEntry(f.Find<QListWidget>("lstWeapons"), 0);
    ClickEntry(f.Find<QListWidget>("lstItems"), 0);
    // The second map is opened without closing the first, while an entry of each kind is selected.
    // Those selections belong to the old lists and must not keep the groups enabled.
    f.OpenVmf(TwoOfEach, "second.vmf");

    for (const char* name : {"scrWeapon", "scrItem"}) {
        QVERIFY(!f.Find<ScrollBar>(name)->isEnabled());
    }
    for (const char* name : {"cmbWeapons", "cmbItem"}) {
        QVERIFY(!f.Find<DropDownList>(name)->isEnabled());
        QCOMPARE(f.Find<DropDownList>(name)->ListIndex(), -1);
    }
    // With nothing selected the label has no dash and no number.
    QCOMPARE(f.Find<QLabel>("Label1")->text(), QStringLiteral("Entity Delay"));
    QCOMPARE(f.Find<QLabel>("Label2")->text(), QStringLiteral("Entity Delay"));
}

void SpawnEditGroupTest::selectionCannotBeCleared_data() {
    QTest::addColumn<QString>("gesture");
    QTest::newRow("ctrl-click") << "ctrl-click";
    QTest::newRow("ctrl-space") << "ctrl-space";
    QTest::newRow("click-below-last-entry") << "click-below";
    QTest::newRow("clear-selection-call") << "clear-call";
}

// Tries one way of emptying the selection on each run and expects the same entry to be selected
// afterwards. The edits at the end show that the entry isn't just painted as selected but still
// receives changes.
void SpawnEditGroupTest::selectionCannotBeCleared() {
    QFETCH(QString, gesture);
    const QString path = QStringLiteral(TAMBRIX_EXAMPLES_DIR "/quillmere_example.vmf");
    MainFixture f;
    f.Open(1, path);
    auto* list = f.Find<QListWidget>("lstWeapons");
    const QList<QListWidgetItem*> found = list->findItems("weapon_spawn_bridge", Qt::MatchExactly);
    // Must hold before found[0] is used below, and a single match also makes the row certain.
    QCOMPARE(found.size(), 1);
    const int row = list->row(found[0]);
    ClickEntry(list, row);
    QCOMPARE(list->selectedItems(), found);

    if (gesture == QStringLiteral("ctrl-click")) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualItemRect(found[0]).center());
    } else if (gesture == QStringLiteral("ctrl-space")) {
        list->setFocus();
        // In a list that allows extended selection, Ctrl+Space switches the current entry on or
        // off, as a Ctrl+click does, which here would leave none.
        QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
    } else if (gesture == QStringLiteral("click-below")) {
        const QRect last = list->visualItemRect(list->item(list->count() - 1));
        const QPoint below(last.center().x(), last.bottom() + 10);
        // The point lies 10 pixels below the last entry. It has to be inside the viewport, or the
        // click would miss the empty area that it is meant to hit.
        QVERIFY(list->viewport()->rect().contains(below));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
    } else {
        // The call goes past mouse and keyboard, so the rule must hold for changes made by code
        // too.
        list->clearSelection();
    }
    QCOMPARE(list->selectedItems(), found);

    // A change made afterwards lands in the entry and in the loadout text.
    auto* bar = f.Find<ScrollBar>("scrWeapon");
    // Two kinds of change in a row, a value set outright and a single step: 10 + 1 = 11.
    QVERIFY(bar->SetValue(10));
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QVERIFY(f.Find<DropDownList>("cmbWeapons")->SetListIndex(2));
    QCOMPARE(f.Find<QLabel>("Label1")->text(), QStringLiteral("Entity Delay - 11"));
    // Rows of the list and indexes of the table run alike, so the row found by name also finds the
    // slot.
    const core::SpawnSlot& slot = f.state.WeaponSpawns[static_cast<std::size_t>(row)];
    QCOMPARE(slot.Delay, 11);
    QCOMPARE(slot.Choice, 2);
    const QString loadout = CreatedLoadout(f);
    // The entry's block runs from its name to the end of its "entities" block.
    const QString block = loadout.mid(loadout.indexOf(QStringLiteral("weapon_spawn_bridge")))
                              .section(QLatin1Char('}'), 0, 0);
    // Delays are written in quotes with one decimal, so 11 becomes "11.0".
    QVERIFY2(block.contains(QStringLiteral("\"11.0\"")), qPrintable(loadout));
    QVERIFY2(block.contains(QStringLiteral("\"weapon_beta\"")), qPrintable(loadout));
}

// Each row starts from delay 5. Arrows and page keys move it by one to 4 or 6, while Home and End
// go to the limits, 1 and 60.
void SpawnEditGroupTest::keysMoveDelayBarIntoEntry_data() {
    QTest::addColumn<QString>("focusBy");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("delay");

    QTest::newRow("tab-right") << "tab" << int(Qt::Key_Right) << 6;
    QTest::newRow("tab-left") << "tab" << int(Qt::Key_Left) << 4;
    QTest::newRow("click-down") << "click" << int(Qt::Key_Down) << 6;
    QTest::newRow("click-up") << "click" << int(Qt::Key_Up) << 4;
    QTest::newRow("tab-page-down") << "tab" << int(Qt::Key_PageDown) << 6;
    QTest::newRow("click-page-up") << "click" << int(Qt::Key_PageUp) << 4;
    QTest::newRow("tab-home") << "tab" << int(Qt::Key_Home) << 1;
    QTest::newRow("click-end") << "click" << int(Qt::Key_End) << 60;
}

void SpawnEditGroupTest::keysMoveDelayBarIntoEntry() {
    QFETCH(QString, focusBy);
    QFETCH(int, key);
    QFETCH(int, delay);

    MainFixture f;
    f.OpenVmf(TwoOfEach);
    // Without an active window there is no focus widget, and both the Tab press and the focus
    // check depend on one.
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.SetValues(core::ItemKind, 1, 5, std::nullopt);
    const core::MapState before = f.state;
    auto* list = f.Find<QListWidget>("lstItems");
    ClickEntry(list, 1);
    auto* bar = f.Find<ScrollBar>("scrItem");
    if (focusBy == QStringLiteral("tab")) {
        // The item bar comes last in the tab order, right after the item pick list.
        f.Find<DropDownList>("cmbItem")->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    } else {
        // Describes the bar to the style so that it can tell where the thumb is drawn. The click
        // must land on the thumb: one on the groove beside it would move the value before the key
        // is pressed.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Horizontal;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                         QStyle::SC_ScrollBarSlider, bar);
        QTest::mouseClick(bar, Qt::LeftButton, {}, thumb.center());
    }
    QCOMPARE(QApplication::focusWidget(), bar);
    // Taking the focus, by Tab or by click, must leave the delay at 5, or the expected values of
    // the rows would be off.
    QCOMPARE(bar->Value(), 5);

    QTest::keyClick(bar, static_cast<Qt::Key>(key));

    QCOMPARE(bar->Value(), delay);
    QCOMPARE(f.Find<QLabel>("Label2")->text(), QStringLiteral("Entity Delay - %1").arg(delay));
    QCOMPARE(f.state.ItemSpawns[1].Delay, delay);
    QCOMPARE(f.state.ItemSpawns[0], before.ItemSpawns[0]);
    QCOMPARE(f.state.WeaponSpawns, before.WeaponSpawns);
}

// A wheel turned while the pointer happens to pass over a control must not change the map, so each
// control is tried with and without the focus.
void SpawnEditGroupTest::wheelChangesOnlyWithFocus_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("focused");
    QTest::newRow("pick-scrolled-past") << QStringLiteral("cmbWeapons") << false;
    QTest::newRow("pick-focused") << QStringLiteral("cmbWeapons") << true;
    QTest::newRow("bar-scrolled-past") << QStringLiteral("scrWeapon") << false;
    QTest::newRow("bar-focused") << QStringLiteral("scrWeapon") << true;
}

void SpawnEditGroupTest::wheelChangesOnlyWithFocus() {
    QFETCH(QString, control);
    QFETCH(bool, focused);

    MainFixture f;
    f.OpenVmf(TwoOfEach);
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    ClickEntry(f.Find<QListWidget>("lstWeapons"), 0);
    const core::SpawnSlot before = f.state.WeaponSpawns[0];
    auto* pick = f.Find<DropDownList>("cmbWeapons");
    auto* bar = f.Find<ScrollBar>("scrWeapon");
    // The cast gives both branches one pointer type, which the conditional operator needs because
    // neither widget class is converted to the other.
    QWidget* target = control == QStringLiteral("scrWeapon") ? static_cast<QWidget*>(bar) : pick;
    if (focused && target == pick) {
        // The click gives the pick list the focus but also opens it, and Escape closes it again
        // without a pick, so the choice is still the old one.
        QTest::mouseClick(pick, Qt::LeftButton); // opens the list
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    } else if (focused) {
        // From the list with the focus: past lstItems to the delay bar.
        QTest::keyClick(f.Find<QListWidget>("lstWeapons"), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Guards both cases: the unfocused rows would prove nothing if the control had gained the
    // focus by accident.
    QCOMPARE(target->hasFocus(), focused);

    // One notch downwards over the middle of the control.
    const QPoint centre = target->rect().center();
    // Qt counts the wheel in eighths of a degree, and a usual notch is 15 degrees, so 120. The
    // minus sign turns it towards the user.
    QWheelEvent wheel(centre, target->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);

    const core::SpawnSlot& after = f.state.WeaponSpawns[0];
    // Whatever the wheel did, controls and slot must still agree.
    QCOMPARE(pick->ListIndex(), int{after.Choice});
    QCOMPARE(bar->Value(), after.Delay);
    if (target == pick) {
        // One notch moves the focused pick list from entry 0 to 1. Without the focus the choice
        // stays 0, and the delay is untouched either way.
        QCOMPARE(int{after.Choice}, focused ? 1 : 0);
        QCOMPARE(after.Delay, before.Delay);
    } else {
        // For the bar the test asks whether the delay changed, not by how much, so the distance of
        // one notch is left open.
        QCOMPARE(after.Delay != before.Delay, focused);
        QCOMPARE(after.Choice, before.Choice);
        QCOMPARE(f.Find<QLabel>("Label1")->text(),
                 QStringLiteral("Entity Delay - %1").arg(after.Delay));
    }
}

void SpawnEditGroupTest::focusedListIsShownApart() {
    MainFixture f;
    f.OpenVmf(TwoOfEach);
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    auto* weapons = f.Find<QListWidget>("lstWeapons");
    auto* items = f.Find<QListWidget>("lstItems");
    ClickEntry(weapons, 0);
    ClickEntry(items, 0);
    // The colour at the right end of the selected entry, clear of its text.
    const auto selectionColour = [](QListWidget* list) {
        const QRect rect = list->visualItemRect(list->item(0));
        const QImage image = list->viewport()->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(QPoint(rect.right() - 3, rect.center().y()) * ratio);
    };

    QCOMPARE(QApplication::focusWidget(), items);
    const QColor focused = selectionColour(items);
    const QColor unfocused = selectionColour(weapons);
    // A focused list whose selection is hardly different from the other's would leave the user
    // guessing where the keys go, so the two colours must be clearly apart.
    QVERIFY2(ColourDistance(focused, unfocused) > DistinctColours,
             qPrintable(focused.name() + QStringLiteral(" beside ") + unfocused.name()));

    // The focus goes back one control while both selections stay. The colours must change places
    // exactly, which ties them to the focus and not to either list.
    QTest::keyClick(items, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), weapons);
    QCOMPARE(selectionColour(weapons), focused);
    QCOMPARE(selectionColour(items), unfocused);
}

// Also run at 1.5 times the size (QT_SCALE_FACTOR=1.5), as on a screen of 144 dots per inch.
void SpawnEditGroupTest::framesHoldControlsBelowCaptions() {
    MainFixture f;
    f.OpenVmf(TwoOfEach);
    const auto px = [&f](int twips) { return TwipsToPixels(twips, f.window.get()); };
    struct Control {
        const char* frame;
        const char* name;
        int topTwips; // in the twips layout, from the frame's top edge
        // A value of -1 means that the control isn't the lowest in its frame, so its right and
        // bottom margins aren't checked.
        int bottomMarginTwips;
    };
    const Control controls[] = {
        {"Frame1", "lstWeapons", 240, 150}, {"Frame2", "lstItems", 240, 150},
        {"Frame3", "Label1", 240, -1},      {"Frame3", "scrWeapon", 495, -1},
        {"Frame3", "cmbWeapons", 855, 165}, {"Frame4", "Label2", 240, -1},
        {"Frame4", "scrItem", 495, -1},     {"Frame4", "cmbItem", 855, 165}};

    for (const Control& control : controls) {
        const auto* frame = f.Find<QGroupBox>(control.frame);
        const auto* widget = f.Find<QWidget>(control.name);
        QCOMPARE(widget->parentWidget(), frame);
        // The option is filled in by hand with what the style needs to place the caption: the
        // title and the parts of the box in use.
        QStyleOptionGroupBox option;
        option.initFrom(frame);
        option.text = frame->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect caption = frame->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                             QStyle::SC_GroupBoxLabel, frame);
        const QRect geometry = widget->geometry();
        const QString where = QStringLiteral("%1 at %2,%3 %4x%5 below a caption ending at %6")
                                  .arg(control.name)
                                  .arg(geometry.x())
                                  .arg(geometry.y())
                                  .arg(geometry.width())
                                  .arg(geometry.height())
                                  .arg(caption.bottom());
        // Inside the frame, below its caption and its frame line, where the style puts contents.
        QVERIFY2(geometry.top() > caption.bottom(), qPrintable(where));
        QVERIFY2(frame->contentsRect().contains(geometry), qPrintable(where));
        // The margins and spacing of the twips layout, counted from where the contents begin.
        QCOMPARE(geometry.left(), px(120));
        // In the twips layout contents begin 240 below the frame's top, while here the style
        // decides where they begin, so just the distance beyond 240 is compared. At 96 dots per
        // inch scrWeapon lies 33 - 16 = 17 pixels down and cmbWeapons 57 - 16 = 41. Each length is
        // converted by itself before subtracting, so that rounding falls as in the layout.
        QCOMPARE(geometry.top() - frame->contentsRect().top(),
                 std::max(0, px(control.topTwips) - px(240)));
        if (control.bottomMarginTwips >= 0) {
            // The right and bottom of a QRect are its last pixels inside, hence the further 1 in
            // this and the following gaps.
            QCOMPARE(frame->width() - geometry.right() - 1, px(120));
            QCOMPARE(frame->height() - geometry.bottom() - 1, px(control.bottomMarginTwips));
        }
    }
    // Frames keep their gaps, and the window holds them all above the status bar.
    auto* frame1 = f.Find<QGroupBox>("Frame1");
    const auto* frame3 = f.Find<QGroupBox>("Frame3");
    // Frame1 starts at 120 twips and is 1815 high, and Frame3 starts at 2040, which leaves 105
    // twips, or 7 pixels at 96 dots per inch.
    QCOMPARE(frame3->y() - frame1->geometry().bottom() - 1, px(2040) - px(120) - px(1815));
    QCOMPARE(f.Find<QGroupBox>("Frame2")->geometry().top(), frame1->geometry().top());
    QCOMPARE(f.Find<QGroupBox>("Frame4")->geometry(), frame3->geometry().translated(px(2760), 0));
    const QWidget* client = f.window->centralWidget();
    // The client area is 3465 twips high, and the lower frames start at 2040 and are 1335 high. At
    // 96 dots per inch that leaves 231 - 136 - 89 = 6 pixels below them.
    QCOMPARE(client->height() - frame3->geometry().bottom() - 1, px(3465) - px(2040) - px(1335));

    // Each list's border is drawn all round where the window shows it, enabled or not.
    for (const bool open : {true, false}) {
        if (!open) {
            f.Action("mnuClose")->trigger();
        }
        for (const char* name : {"lstWeapons", "lstItems"}) {
            auto* list = f.Find<QListWidget>(name);
            // The whole window is grabbed and not the list alone, so anything painted over a
            // border by a neighbour or the parent shows up too.
            const QImage image = f.window->grab().toImage();
            const qreal ratio = image.devicePixelRatio();
            const QRect rect = QRect(list->mapTo(f.window.get(), QPoint(0, 0)), list->size());
            const auto at = [&](int x, int y) {
                return image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
            };
            const QColor border = at(rect.center().x(), rect.top());
            // Three pixels below the top edge lies the inside of the list. The border must differ
            // from it, or four equal edges could simply mean that no border is drawn.
            const QColor inside = at(rect.center().x(), rect.top() + 3);
            for (const QColor& edge :
                 {at(rect.center().x(), rect.bottom()), at(rect.left(), rect.center().y()),
                  at(rect.right(), rect.center().y())}) {
                QCOMPARE(edge.name(), border.name());
            }
            QVERIFY2(
                ColourDistance(border, inside) > 20,
                qPrintable(
                    QStringLiteral("%1: border %2 on %3").arg(name, border.name(), inside.name())));
        }
    }
}

void SpawnEditGroupTest::entriesShowWholeNameAsTooltip() {
    const std::string longName = "weapon_spawn_on_the_long_bridge_by_the_east_tower";
    MainFixture f;
    f.OpenVmf({{"qm_weaponspawner", "w0"}, {"qm_weaponspawner", longName}});
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    auto* list = f.Find<QListWidget>("lstWeapons");
    // Makes sure that the name really is too wide for the list, as the tooltip matters most when
    // the entry is cut.
    QVERIFY(list->fontMetrics().horizontalAdvance(QString::fromStdString(longName)) >
            list->viewport()->width()); // cut in the list

    // The long name comes first and the short one second. As the two texts differ, a tooltip left
    // over from the first entry can't satisfy the check for the second.
    for (int row : {1, 0}) {
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        // Keeps trying for a while, since the tooltip need not have changed by the time sendEvent
        // returns.
        QTRY_COMPARE(QToolTip::text(), list->item(row)->text());
    }
    QCOMPARE(list->item(1)->toolTip(), QString::fromStdString(longName));
}

void SpawnEditGroupTest::manySelectedShowSharedOrMixed_data() {
    QTest::addColumn<QList<int>>("delays");
    QTest::addColumn<QList<int>>("choices");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("bar");
    QTest::addColumn<int>("pick");

    // Each selection first shows another entry, so that the bar and the pick list move when the
    // selection grows: what they raise then must write nothing.
    QTest::newRow("shared-delay-and-choice")
        << QList<int>{7, 7, 7, 9} << QList<int>{2, 2, 2, 0} << "click 3, click 2, shift 0"
        << "Entity Delay - 7" << 7 << 2;
    // Delays 7 and 8 differ, so the label says mixed. The bar takes the 7 of row 0, the first in
    // list order, although row 1 was clicked first.
    QTest::newRow("mixed-delays-first-on-bar")
        << QList<int>{7, 8, 7, 7} << QList<int>{1, 1, 1, 1} << "click 1, shift 0"
        << "Entity Delay - mixed" << 7 << 1;
    // The delays agree and the choices don't: row 1 has 2 and the others 1. The two values are
    // judged apart, so the label shows 5 while the pick list shows none.
    QTest::newRow("mixed-choices-no-pick")
        << QList<int>{5, 5, 5, 5} << QList<int>{1, 2, 1, 1} << "click 1, ctrl-a"
        << "Entity Delay - 5" << 5 << -1;
    // Rows 1 and 2 have delays 10 and 4 and choices 2 and 1. The bar stands at the 10 of row 1,
    // and the pick list shows none.
    QTest::newRow("both-mixed") << QList<int>{3, 10, 4, 10} << QList<int>{0, 2, 1, 2}
                                << "click 1, ctrl 2"
                                << "Entity Delay - mixed" << 10 << -1;
    // The last Ctrl+click takes row 0 out again. Rows 1 and 3 remain, which aren't neighbours but
    // share delay 10 and choice 2.
    QTest::newRow("ctrl-picked-pair-shared")
        << QList<int>{3, 10, 4, 10} << QList<int>{0, 2, 1, 2} << "click 0, ctrl 1, ctrl 3, ctrl 0"
        << "Entity Delay - 10" << 10 << 2;
    // The range of rows 1 to 3 shrinks to row 2, so mixed must give way to that entry's own 4 and
    // 1.
    QTest::newRow("back-to-one") << QList<int>{3, 10, 4, 10} << QList<int>{0, 2, 1, 2}
                                 << "click 1, shift 3, click 2"
                                 << "Entity Delay - 4" << 4 << 1;
}

void SpawnEditGroupTest::manySelectedShowSharedOrMixed() {
    QFETCH(QList<int>, delays);
    QFETCH(QList<int>, choices);
    QFETCH(QString, steps);
    QFETCH(QString, label);
    QFETCH(int, bar);
    QFETCH(int, pick);

    MainFixture f;
    f.OpenVmf(FourWeapons);
    for (qsizetype i = 0; i < delays.size(); ++i) {
        f.SetValues(core::WeaponKind, static_cast<std::size_t>(i), delays[i], choices[i]);
    }
    // Taken after the values are in place and before the first click, so any write caused by the
    // steps shows up as a difference.
    const core::MapState before = f.state;

    Select(f.Find<QListWidget>("lstWeapons"), steps);

    QCOMPARE(f.Find<QLabel>("Label1")->text(), label);
    QCOMPARE(f.Find<ScrollBar>("scrWeapon")->Value(), bar);
    QCOMPARE(f.Find<DropDownList>("cmbWeapons")->ListIndex(), pick);
    QCOMPARE(f.state.WeaponSpawns, before.WeaponSpawns); // showing writes nothing
    QCOMPARE(f.state.ItemSpawns, before.ItemSpawns);
}

void SpawnEditGroupTest::groupChangeLandsInSelectedOnly() {
    MainFixture f;
    f.OpenVmf(FourWeapons);
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    const std::int16_t delays[] = {3, 10, 4, 20};
    for (std::size_t i = 0; i < 4; ++i) {
        // The choices become 0, 1, 2 and 0, so the two entries selected below, w1 and w3, differ
        // in choice as well as in delay.
        f.SetValues(core::WeaponKind, i, delays[i], static_cast<int>(i % 3));
    }
    const core::MapState before = f.state;
    Select(f.Find<QListWidget>("lstWeapons"), "click 1, ctrl 3");
    QCOMPARE(f.Find<QLabel>("Label1")->text(), QStringLiteral("Entity Delay - mixed"));

    // A key on the bar moves it from the first selected entry's delay, for both entries.
    auto* bar = f.Find<ScrollBar>("scrWeapon");
    bar->setFocus(Qt::TabFocusReason);
    // The bar goes from w1's 10 to 11, and both entries get that value. For w3 this means going
    // down from 20 to 11: the group takes the bar's value and not a step each.
    QTest::keyClick(bar, Qt::Key_Right);
    QCOMPARE(f.Find<QLabel>("Label1")->text(), QStringLiteral("Entity Delay - 11"));
    QCOMPARE(f.state.WeaponSpawns[1].Delay, 11);
    QCOMPARE(f.state.WeaponSpawns[3].Delay, 11);
    QCOMPARE(f.state.WeaponSpawns[1].Choice, before.WeaponSpawns[1].Choice); // choices differ
    QCOMPARE(f.state.WeaponSpawns[3].Choice, before.WeaponSpawns[3].Choice);

    // A pick from the list without selection gives both the same choice.
    auto* pick = f.Find<DropDownList>("cmbWeapons");
    QCOMPARE(pick->ListIndex(), -1);
    pick->setFocus(Qt::TabFocusReason);
    // From no selection, End goes to the last entry, index 2. It replaces the 1 of w1 and the 0 of
    // w3.
    QTest::keyClick(pick, Qt::Key_End);
    QCOMPARE(pick->ListIndex(), 2);
    QCOMPARE(f.state.WeaponSpawns[1].Choice, 2);
    QCOMPARE(f.state.WeaponSpawns[3].Choice, 2);

    QCOMPARE(f.state.WeaponSpawns[0], before.WeaponSpawns[0]);
    QCOMPARE(f.state.WeaponSpawns[2], before.WeaponSpawns[2]);
    QCOMPARE(f.state.ItemSpawns, before.ItemSpawns);

    const QString loadout = CreatedLoadout(f);
    for (const char* name : {"w1", "w3"}) {
        QVERIFY2(LoadoutBlock(loadout, name).contains(QStringLiteral("\"11.0\"")), name);
        QVERIFY2(LoadoutBlock(loadout, name).contains(QStringLiteral("\"weapon_beta\"")), name);
    }
    // The two entries that weren't selected are still written with their own values, delays 3 and
    // 4. Entry w2 had weapon_beta from the start, not from the group's pick.
    QVERIFY(LoadoutBlock(loadout, "w0").contains(QStringLiteral("\"3.0\"")));
    QVERIFY(LoadoutBlock(loadout, "w2").contains(QStringLiteral("\"4.0\"")));
    QVERIFY(LoadoutBlock(loadout, "w2").contains(QStringLiteral("\"weapon_beta\"")));
    // Entry w0 has choice 0, None, so no weapon name may appear in its block.
    QVERIFY(!LoadoutBlock(loadout, "w0").contains(QStringLiteral("weapon_")));

    // Back to the first entry alone: it shows its own values again.
    Select(f.Find<QListWidget>("lstWeapons"), "click 0");
    QCOMPARE(f.Find<QLabel>("Label1")->text(), QStringLiteral("Entity Delay - 3"));
    QCOMPARE(pick->ListIndex(), 0);
}

QTEST_MAIN(SpawnEditGroupTest)
#include "SpawnEditGroupTest.moc"
