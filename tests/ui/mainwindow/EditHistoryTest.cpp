// Edit > Undo and Redo in the main window: every change of the editing groups and every import
// taken back and made again exactly, one step per gesture, with the Edit menu naming the step.

#include "UiTestSupport.h"

#include "loadout/LoadoutWriter.h"
#include "ui/mainwindow/frmOutput.h"
#include "ui/widgets/DropDownList.h"
#include "ui/widgets/LoadoutView.h"
#include "ui/widgets/ScrollBar.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>

using namespace tambrix;
using namespace tambrix::ui;
using test::ClickEntry;
using test::CreatedLoadout;
using test::MainFixture;
using test::SelectedRows;
using test::Spawner;

namespace {

/// Three weapons and twelve items.
std::vector<Spawner> Spawners() {
    // Each kind has its own table and list, both in this order, so the number in a name is also
    // its row and its index: w1 is row 1 of lstWeapons and WeaponSpawns[1], i3 is row 3 of
    // lstItems and ItemSpawns[3].
    std::vector<Spawner> spawners = {
        {"qm_weaponspawner", "w0"}, {"qm_weaponspawner", "w1"}, {"qm_weaponspawner", "w2"}};
    for (int i = 0; i < 12; ++i) {
        spawners.push_back({"qm_itemspawner", "i" + std::to_string(i)});
    }
    return spawners;
}

// Used to write the loadout files that the tests import. A slot's Choice is an index into these
// names, so choice 2 of a weapon stands for weapon_beta and choice 0 for None.
core::PickLists ExampleLists() {
    core::PickLists lists;
    lists.WeaponChoices = {"None", "weapon_alpha", "weapon_beta"};
    lists.ItemChoices = {"None", "item_alpha"};
    return lists;
}

// Sends separate presses straight to the widget, which need not have the focus. That matters for
// the run tests: no focus change comes between the presses of one call or between two calls in a
// row.
void Keys(QWidget* widget, Qt::Key key, int times) {
    for (int i = 0; i < times; ++i) {
        QTest::keyClick(widget, key);
    }
}

// The count of a QUndoStack includes steps that were undone and can still be redone, so a count of
// 0 means that nothing is left in either direction.
const QUndoStack& Steps(const MainFixture& f) {
    return f.window->History().Stack();
}

} // namespace

// Each test opens a map in a fresh MainFixture, works the real widgets as a user would, and then
// compares f.state with copies taken earlier. What counts as one step is read from the undo stack
// and from the captions of mnuUndo and mnuRedo. New spawn points start at delay 1 and choice 0,
// and the expected numbers in the tests are counted from there.
class EditHistoryTest : public QObject {
    Q_OBJECT

private slots:
    void editMenuSitsAfterFileWithTheStandardKeys();
    void undoAndRedoRestoreExactly_data();
    void undoAndRedoRestoreExactly();
    void aGestureIsOneStep_data();
    void aGestureIsOneStep();
    void runEndsWhenTheControlLosesTheFocus();
    void everyPickFromTheOpenListIsAStep();
    void onlyChangesPushSteps();
    void stepsAreDroppedOnOpenAndClose();
    void scatteredChangesComeBackSelectedAlone();
    void keysTakeBackAndMakeAgain_data();
    void keysTakeBackAndMakeAgain();
};

void EditHistoryTest::editMenuSitsAfterFileWithTheStandardKeys() {
    MainFixture f;
    QList<QString> tops;
    for (QAction* action : f.window->menuBar()->actions()) {
        tops << test::Caption(action);
    }
    // indexOf gives -1 for a caption it can't find, so this comparison also fails when Edit is
    // missing, and the next one when Output is missing.
    QCOMPARE(tops.indexOf("Edit"), tops.indexOf("File") + 1);
    QVERIFY(tops.indexOf("Output") > tops.indexOf("Edit"));
    QCOMPARE(f.Action("mnuUndo")->shortcuts(), QKeySequence::keyBindings(QKeySequence::Undo));
    // The platform's own key first, as the menu shows it; both usual keys on every platform.
    const QList<QKeySequence> redoKeys = f.Action("mnuRedo")->shortcuts();
    QCOMPARE(redoKeys.first(), QKeySequence::keyBindings(QKeySequence::Redo).first());
    QVERIFY(redoKeys.contains(QKeySequence(QStringLiteral("Ctrl+Y"))));
    QVERIFY(redoKeys.contains(QKeySequence(QStringLiteral("Ctrl+Shift+Z"))));
    QCOMPARE(test::Caption(f.Action("mnuUndo")), QStringLiteral("Undo"));
    QCOMPARE(test::Caption(f.Action("mnuRedo")), QStringLiteral("Redo"));
    // No map has been opened yet, so there is nothing to take back or make again.
    QVERIFY(!f.Action("mnuUndo")->isEnabled());
    QVERIFY(!f.Action("mnuRedo")->isEnabled());
}

void EditHistoryTest::undoAndRedoRestoreExactly_data() {
    QTest::addColumn<QString>("gesture");
    // The text of the step without the leading "Undo " or "Redo ", which the test puts in front
    // itself.
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("list");           // where the changed entries are selected
    QTest::addColumn<std::vector<int>>("shown"); // the entries selected after undo and redo

    // Six presses from the least delay: 1 + 6 = 7.
    QTest::newRow("one-delay") << "one-delay"
                               << "Delay 7 (1 weapon spawn point)"
                               << "lstWeapons" << std::vector<int>{1};
    // Item i0 starts at 4 and the other eleven at 1, yet all end at 30: the bar gives the whole
    // selection its own value instead of adding to each entry, so all twelve count as changed.
    QTest::newRow("group-delay") << "group-delay"
                                 << "Delay 30 (12 item spawn points)"
                                 << "lstItems"
                                 << std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    QTest::newRow("group-pick") << "group-pick"
                                << "Weapon weapon_beta (3 weapon spawn points)"
                                << "lstWeapons" << std::vector<int>{0, 1, 2};
    QTest::newRow("one-pick") << "one-pick"
                              << "Item item_alpha (1 item spawn point)"
                              << "lstItems" << std::vector<int>{4};
    // An import is named as such, whatever it changed. It touches i0 and i3, and just these two
    // are to be selected afterwards, though they aren't neighbours.
    QTest::newRow("import") << "import"
                            << "Import Loadout"
                            << "lstItems" << std::vector<int>{0, 3};
}

// Performs one gesture on top of an earlier step, then undoes it, redoes it and finally undoes
// both. After each of the first two moves the slots, the created loadout text, the selection and
// the menu captions must match what they were on that side of the gesture.
void EditHistoryTest::undoAndRedoRestoreExactly() {
    QFETCH(QString, gesture);
    QFETCH(QString, step);
    QFETCH(QString, list);
    QFETCH(std::vector<int>, shown);

    MainFixture f;
    f.OpenVmf(Spawners());
    auto* weapons = f.Find<QListWidget>("lstWeapons");
    auto* items = f.Find<QListWidget>("lstItems");
    auto* weaponBar = f.Find<ScrollBar>("scrWeapon");
    auto* itemBar = f.Find<ScrollBar>("scrItem");
    auto* weaponPick = f.Find<DropDownList>("cmbWeapons");
    auto* itemPick = f.Find<DropDownList>("cmbItem");
    // An earlier step, which the one under test must leave as it is: item i0 at delay 4.
    ClickEntry(items, 0);
    Keys(itemBar, Qt::Key_Right, 3);
    // A copy of the state, taken after the earlier step. Undoing the gesture must lead back to
    // here, with i0 at delay 4, and not to the map as it was opened.
    const core::MapState before = f.state;
    const QString loadoutBefore = CreatedLoadout(f);

    if (gesture == "one-delay") {
        ClickEntry(weapons, 1);
        Keys(weaponBar, Qt::Key_Right, 6);
    } else if (gesture == "group-delay") {
        ClickEntry(items, 5);
        QTest::keyClick(items, Qt::Key_A, Qt::ControlModifier);
        Keys(itemBar, Qt::Key_Right, 26); // from the first entry's delay, 4
    } else if (gesture == "group-pick") {
        ClickEntry(weapons, 0);
        QTest::keyClick(weapons, Qt::Key_A, Qt::ControlModifier);
        // Home makes the starting point certain, then two presses go from None over weapon_alpha
        // to weapon_beta. They must merge into one step, as the single undo below brings back the
        // state before both.
        QTest::keyClick(weaponPick, Qt::Key_Home);
        Keys(weaponPick, Qt::Key_Down, 2);
    } else if (gesture == "one-pick") {
        ClickEntry(items, 4);
        QTest::keyClick(itemPick, Qt::Key_Down);
    } else {
        // The edits go into a copy, so the map itself is untouched until the import reads the
        // file. Item i0 gets delay 9 and item_alpha, i3 gets delay 2 and keeps None.
        core::MapState changed = f.state;
        changed.ItemSpawns[0] = {9, 1, "i0"};
        changed.ItemSpawns[3] = {2, 0, "i3"};
        const QString path =
            test::WriteFile(f.dir, "saved.txt", loadout::BuildLoadoutText(changed, ExampleLists()));
        // The answer to the file dialog has to be waiting before the action is triggered, since
        // the import asks for its file during trigger().
        f.dialogs.openAnswers.append(path);
        f.Action("mnuImport")->trigger();
    }
    const core::MapState after = f.state;
    const QString loadoutAfter = CreatedLoadout(f);
    // Makes sure that the gesture did change something. Without it, a gesture that did nothing
    // would pass the comparisons after undo.
    QVERIFY(!(after.WeaponSpawns == before.WeaponSpawns && after.ItemSpawns == before.ItemSpawns));
    QCOMPARE(test::Caption(f.Action("mnuUndo")), QStringLiteral("Undo ") + step);
    QVERIFY(f.Action("mnuUndo")->isEnabled());
    QVERIFY(!f.Action("mnuRedo")->isEnabled());
    ClickEntry(weapons, 2); // elsewhere: undo selects what it brings back

    f.Action("mnuUndo")->trigger();
    QCOMPARE(f.state.WeaponSpawns, before.WeaponSpawns);
    QCOMPARE(f.state.ItemSpawns, before.ItemSpawns);
    QCOMPARE(CreatedLoadout(f), loadoutBefore);
    QCOMPARE(SelectedRows(f.Find<QListWidget>(list)), shown);
    QCOMPARE(test::Caption(f.Action("mnuRedo")), QStringLiteral("Redo ") + step);
    // The step below is now the next to take back, and its three presses are still one step: 1 + 3
    // = 4.
    QCOMPARE(test::Caption(f.Action("mnuUndo")),
             QStringLiteral("Undo Delay 4 (1 item spawn point)"));
    QVERIFY(f.Action("mnuRedo")->isEnabled());
    // The editing group shows the values that came back.
    const bool weapon = list == "lstWeapons";
    // The bar shows the first selected entry, so the expected delay comes from the lowest changed
    // row. After undoing the import that is i0, back at 4.
    const core::SpawnSlot& first =
        (weapon ? f.state.WeaponSpawns
                : f.state.ItemSpawns)[static_cast<std::size_t>(shown.front())];
    QCOMPARE((weapon ? weaponBar : itemBar)->Value(), first.Delay);

    f.Action("mnuRedo")->trigger();
    QCOMPARE(f.state.WeaponSpawns, after.WeaponSpawns);
    QCOMPARE(f.state.ItemSpawns, after.ItemSpawns);
    QCOMPARE(CreatedLoadout(f), loadoutAfter);
    QCOMPARE(SelectedRows(f.Find<QListWidget>(list)), shown);
    QCOMPARE(test::Caption(f.Action("mnuUndo")), QStringLiteral("Undo ") + step);
    QVERIFY(!f.Action("mnuRedo")->isEnabled());
    // With nothing to make again the caption falls back to the bare word, without the name of the
    // last step.
    QCOMPARE(test::Caption(f.Action("mnuRedo")), QStringLiteral("Redo"));

    // Both steps back: the map as it was read.
    f.Action("mnuUndo")->trigger();
    f.Action("mnuUndo")->trigger();
    // Two undos empty the history, which also shows that the earlier presses and the gesture made
    // exactly two steps.
    QVERIFY(!f.Action("mnuUndo")->isEnabled());
    QCOMPARE(f.state.ItemSpawns[0].Delay, 1);
}

void EditHistoryTest::aGestureIsOneStep_data() {
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("top"); // the text of the last step
    QTest::addColumn<int>("delay");   // of w0 after undoing the last step

    // Four presses of Right and two of Page Down, each worth one: 1 + 4 + 2 = 7. One undo returns
    // to 1.
    QTest::newRow("run-of-keys") << "keys" << 1 << "Delay 7 (1 weapon spawn point)" << 1;
    QTest::newRow("drag") << "drag" << 1 << "Delay 9 (1 weapon spawn point)" << 1;
    // Choosing w1 and coming back to w0 ends the first drag's step, although the second drag moves
    // the same entry on. Undoing the last step therefore stops at 9 and not at 1.
    QTest::newRow("drag-ended-by-a-new-selection")
        << "drag-reselect-drag" << 2 << "Delay 12 (1 weapon spawn point)" << 9;
    // The bar takes w0 from 1 to 3, the pick makes a step of its own, and one more press gives 4.
    // The last press must not join the first run, so its undo returns to 3.
    QTest::newRow("keys-ended-by-the-other-control")
        << "keys-pick-keys" << 3 << "Delay 4 (1 weapon spawn point)" << 3;
    // The import changes an item and leaves w0 at 3, so the second run goes from 3 to 5. Same
    // entry and same control, yet the import between them keeps the runs apart.
    QTest::newRow("keys-ended-by-an-import")
        << "keys-import-keys" << 3 << "Delay 5 (1 weapon spawn point)" << 3;
    // A run that ends where it began has changed nothing, so its step has to vanish from the stack
    // and not stay as an undo without effect.
    QTest::newRow("keys-back-to-the-start-leave-no-step") << "there-and-back" << 0 << "" << 1;
    // Undo takes back w1, the last entry changed, so w0 stays at the 3 that its own run gave it.
    QTest::newRow("other-entries-are-another-step")
        << "keys-other-entry-keys" << 2 << "Delay 3 (1 weapon spawn point)" << 3;
}

void EditHistoryTest::aGestureIsOneStep() {
    QFETCH(QString, gesture);
    QFETCH(int, steps);
    QFETCH(QString, top);
    QFETCH(int, delay);

    MainFixture f;
    f.OpenVmf(Spawners());
    auto* weapons = f.Find<QListWidget>("lstWeapons");
    auto* bar = f.Find<ScrollBar>("scrWeapon");
    auto* pick = f.Find<DropDownList>("cmbWeapons");
    // Moves the thumb through every value on the way, as a slow drag does, instead of jumping to
    // the end. Slider positions count from 0 at the least delay, so with a least delay of 1 the
    // value 9 is position 8. A second drag goes on from where the bar stands.
    const auto drag = [bar](int to) {
        bar->setSliderDown(true);
        for (int value = bar->Value() + 1; value <= to; ++value) {
            bar->setSliderPosition(value - bar->Min());
        }
        bar->setSliderDown(false);
    };
    ClickEntry(weapons, 0);
    if (gesture == "keys") {
        Keys(bar, Qt::Key_Right, 4);
        Keys(bar, Qt::Key_PageDown, 2); // steps of one too
    } else if (gesture == "drag") {
        drag(9);
    } else if (gesture == "drag-reselect-drag") {
        drag(9);
        ClickEntry(weapons, 1);
        ClickEntry(weapons, 0);
        drag(12);
    } else if (gesture == "keys-pick-keys") {
        Keys(bar, Qt::Key_Right, 2);
        QTest::keyClick(pick, Qt::Key_Down);
        QTest::keyClick(bar, Qt::Key_Right);
    } else if (gesture == "keys-import-keys") {
        Keys(bar, Qt::Key_Right, 2);
        // The copy already holds w0 at 3, so the import finds the weapons in place and changes
        // nothing but i0.
        core::MapState changed = f.state;
        changed.ItemSpawns[0].Delay = 20;
        f.dialogs.openAnswers.append(test::WriteFile(
            f.dir, "saved.txt", loadout::BuildLoadoutText(changed, ExampleLists())));
        f.Action("mnuImport")->trigger();
        Keys(bar, Qt::Key_Right, 2);
    } else if (gesture == "there-and-back") {
        Keys(bar, Qt::Key_Right, 3);
        Keys(bar, Qt::Key_Left, 3);
    } else if (gesture == "keys-other-entry-keys") {
        Keys(bar, Qt::Key_Right, 2);
        ClickEntry(weapons, 1);
        Keys(bar, Qt::Key_Right, 2);
    }

    QCOMPARE(Steps(f).count(), steps);
    QCOMPARE(Steps(f).undoText(), top);
    QCOMPARE(f.Action("mnuUndo")->isEnabled(), steps > 0);
    // The row that leaves no step has nothing to undo, and w0 is then checked as it stands.
    if (steps > 0) {
        f.Action("mnuUndo")->trigger();
    }
    QCOMPARE(f.state.WeaponSpawns[0].Delay, delay);
}

void EditHistoryTest::runEndsWhenTheControlLosesTheFocus() {
    MainFixture f;
    f.OpenVmf(Spawners());
    // Focus events are sent within the active window, and this test depends on the bar really
    // losing the focus.
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    auto* weapons = f.Find<QListWidget>("lstWeapons");
    auto* bar = f.Find<ScrollBar>("scrWeapon");
    ClickEntry(weapons, 0);
    bar->setFocus(Qt::TabFocusReason);
    Keys(bar, Qt::Key_Right, 2);
    // The selection stays on w0 while the focus goes to the list and back, so the focus alone must
    // end the run. The bar goes from 1 to 3 and then from 3 to 5, and one undo gives 3.
    weapons->setFocus(Qt::TabFocusReason);
    bar->setFocus(Qt::TabFocusReason);
    Keys(bar, Qt::Key_Right, 2);

    QCOMPARE(Steps(f).count(), 2);
    f.Action("mnuUndo")->trigger();
    QCOMPARE(f.state.WeaponSpawns[0].Delay, 3);
}

void EditHistoryTest::everyPickFromTheOpenListIsAStep() {
    MainFixture f;
    f.OpenVmf(Spawners());
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    ClickEntry(f.Find<QListWidget>("lstWeapons"), 1);
    auto* pick = f.Find<DropDownList>("cmbWeapons");
    // Each round opens the list, moves one entry down and confirms, so the choice goes from 0 to 1
    // and then to 2. Presses on the closed list merge into one step, but a confirmed pick from the
    // open list is complete in itself. One undo must thus return to 1.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(pick, Qt::LeftButton); // opens the list
        QVERIFY(QApplication::activePopupWidget() != nullptr);
        QTest::keyClick(pick->view(), Qt::Key_Down);
        QTest::keyClick(pick->view(), Qt::Key_Return);
        QVERIFY(QApplication::activePopupWidget() == nullptr);
    }

    QCOMPARE(f.state.WeaponSpawns[1].Choice, 2);
    QCOMPARE(Steps(f).count(), 2);
    QCOMPARE(Steps(f).undoText(), QStringLiteral("Weapon weapon_beta (1 weapon spawn point)"));
    f.Action("mnuUndo")->trigger();
    QCOMPARE(f.state.WeaponSpawns[1].Choice, 1);
}

void EditHistoryTest::onlyChangesPushSteps() {
    MainFixture f;
    f.OpenVmf(Spawners());
    auto* weapons = f.Find<QListWidget>("lstWeapons");
    auto* bar = f.Find<ScrollBar>("scrWeapon");
    auto* pick = f.Find<DropDownList>("cmbWeapons");
    // Values the selection shows come from the program's own writes: no step.
    const std::uint32_t second = 1;
    const core::SpawnUpdate values(std::int16_t{8}, std::int16_t{2});
    // Writes delay 8 and choice 2 into w1 through the document and not through the controls. The
    // two spans run side by side: one index and the values that belong to it.
    f.document.Change(core::WeaponKind, std::span(&second, 1), std::span(&values, 1));
    // The bar follows from w0's 1 to w1's 8, by way of a selection of everything. Its movements
    // here only show values, and must not be taken for changes by the user.
    ClickEntry(weapons, 0);
    ClickEntry(weapons, 1);
    QTest::keyClick(weapons, Qt::Key_A, Qt::ControlModifier);
    ClickEntry(weapons, 1);
    QCOMPARE(bar->Value(), 8);
    // Setting what the entry already has is no change either.
    QTest::keyClick(pick, Qt::Key_End);
    ClickEntry(weapons, 0);
    QTest::keyClick(bar, Qt::Key_Left); // at the least delay already
    QTest::keyClick(pick, Qt::Key_Home);

    QCOMPARE(Steps(f).count(), 0);
    QVERIFY(!f.Action("mnuUndo")->isEnabled());
    QCOMPARE(test::Caption(f.Action("mnuUndo")), QStringLiteral("Undo"));

    // Nor is an import that finds every value in place.
    f.dialogs.openAnswers.append(
        test::WriteFile(f.dir, "same.txt", loadout::BuildLoadoutText(f.state, ExampleLists())));
    f.Action("mnuImport")->trigger();
    QCOMPARE(Steps(f).count(), 0);
}

void EditHistoryTest::stepsAreDroppedOnOpenAndClose() {
    MainFixture f;
    f.OpenVmf(Spawners());
    auto* bar = f.Find<ScrollBar>("scrWeapon");
    ClickEntry(f.Find<QListWidget>("lstWeapons"), 0);
    QTest::keyClick(bar, Qt::Key_Right);
    // After the undo the step is waiting to be redone, so closing has to drop that direction as
    // well. The count below would still be 1 if it stayed.
    f.Action("mnuUndo")->trigger();
    QVERIFY(f.Action("mnuRedo")->isEnabled());
    f.Action("mnuClose")->trigger();
    QCOMPARE(Steps(f).count(), 0);
    QVERIFY(!f.Action("mnuUndo")->isEnabled());
    QVERIFY(!f.Action("mnuRedo")->isEnabled());
    QCOMPARE(test::Caption(f.Action("mnuRedo")), QStringLiteral("Redo"));

    // The second half leaves out the closing: opening another map over one with a step must empty
    // the history too. The bar found earlier is still the same widget.
    f.OpenVmf(Spawners());
    ClickEntry(f.Find<QListWidget>("lstWeapons"), 0);
    QTest::keyClick(bar, Qt::Key_Right);
    QVERIFY(f.Action("mnuUndo")->isEnabled());
    f.OpenVmf(Spawners(), "other.vmf");
    QCOMPARE(Steps(f).count(), 0);
    QVERIFY(!f.Action("mnuUndo")->isEnabled());
}

void EditHistoryTest::scatteredChangesComeBackSelectedAlone() {
    MainFixture f;
    std::vector<Spawner> many;
    for (int i = 0; i < 300; ++i) {
        many.push_back({"qm_weaponspawner", "w" + std::to_string(i)});
    }
    f.OpenVmf(many);
    // Every other spawn point has the delay already: the change leaves it out, and its undo
    // selects 150 stretches of one.
    for (std::size_t i = 1; i < many.size(); i += 2) {
        // std::nullopt leaves the choice as it is. These writes make no step, as the count of 1
        // further down shows.
        f.SetValues(core::WeaponKind, i, 6, std::nullopt);
    }
    auto* weapons = f.Find<QListWidget>("lstWeapons");
    ClickEntry(weapons, 0);
    QTest::keyClick(weapons, Qt::Key_A, Qt::ControlModifier);
    // The first entry, w0, still has delay 1, so the bar stands there and really moves to 6.
    f.Find<ScrollBar>("scrWeapon")->SetValue(6);
    QCOMPARE(Steps(f).count(), 1);
    std::vector<int> changed;
    // The even rows 0 to 298, 150 in all, are the ones that the change reached.
    for (int i = 0; i < 300; i += 2) {
        changed.push_back(i);
    }

    for (const bool undo : {true, false, true}) {
        f.Action(undo ? "mnuUndo" : "mnuRedo")->trigger();
        QCOMPARE(SelectedRows(weapons), changed);
        for (std::size_t i = 0; i < many.size(); ++i) {
            // The odd rows had 6 from the start and keep it throughout. The even ones have 1 after
            // an undo and 6 after the redo.
            QCOMPARE(f.state.WeaponSpawns[i].Delay, i % 2 == 1 || !undo ? 6 : 1);
        }
        // The label can name a single delay because just the changed entries are selected. With
        // the odd rows among them it would read "mixed" after an undo.
        QCOMPARE(f.Find<QLabel>("Label1")->text(),
                 undo ? QStringLiteral("Entity Delay - 1") : QStringLiteral("Entity Delay - 6"));
    }
    // The selection is the user's own again: a click on one entry leaves it alone.
    ClickEntry(weapons, 5);
    QCOMPARE(SelectedRows(weapons), std::vector<int>{5});
}

void EditHistoryTest::keysTakeBackAndMakeAgain_data() {
    QTest::addColumn<QKeySequence>("redo");
    QTest::newRow("ctrl-y") << QKeySequence(Qt::CTRL | Qt::Key_Y);
    QTest::newRow("ctrl-shift-z") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
}

void EditHistoryTest::keysTakeBackAndMakeAgain() {
    QFETCH(QKeySequence, redo);
    MainFixture f;
    f.OpenVmf(Spawners());
    f.window->activateWindow(); // a display without a window manager activates nothing itself
    // An X11 server on a loaded machine may take a while to activate it.
    QVERIFY(QTest::qWaitForWindowActive(f.window.get(), 30000));
    auto* weapons = f.Find<QListWidget>("lstWeapons");
    ClickEntry(weapons, 2);
    Keys(f.Find<ScrollBar>("scrWeapon"), Qt::Key_Right, 5);
    // The shortcuts are pressed with the list focused, so they must reach the Edit menu from a
    // widget other than the one that made the change.
    weapons->setFocus();

    // Five presses took w2 from 1 to 6. The platform's first undo key brings back 1, and the redo
    // key of the row gives 6 again.
    QTest::keySequence(QApplication::focusWidget(),
                       QKeySequence::keyBindings(QKeySequence::Undo)[0]);
    QCOMPARE(f.state.WeaponSpawns[2].Delay, 1);
    QTest::keySequence(QApplication::focusWidget(), redo);
    QCOMPARE(f.state.WeaponSpawns[2].Delay, 6);
}

QTEST_MAIN(EditHistoryTest)
#include "EditHistoryTest.moc"
