// What a screen reader finds in each window: the accessible interfaces Qt hands to the desktop's
// bridge, walked as a reader walks them.

#include "UiTestSupport.h"

#include "ui/mainwindow/SpawnEditGroup.h"
#include "ui/mainwindow/frmAbout.h"
#include "ui/mainwindow/frmOutput.h"
#include "ui/mainwindow/frmSelectMatching.h"
#include "ui/overview/MapOverview.h"
#include "ui/overview/OverviewCanvas.h"
#include "ui/overview/OverviewGrid.h"
#include "ui/widgets/DropDownList.h"
#include "ui/widgets/ScrollBar.h"
#include "ui/widgets/SpawnList.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QLabel>
#include <QMetaEnum>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>

using namespace tambrix;
using namespace tambrix::ui;
using test::MainFixture;
using test::Spawner;

namespace {

// A value the enum does not list gives an empty string, since valueToKey returns null for it. The
// keys are also how the expected rows spell roles: QAccessible::Button becomes "Button", as in
// "Button OK".
QString RoleName(QAccessible::Role role) {
    return QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(role));
}

/// One interface of a window as a reader meets it.
struct Found {
    // Borrowed from Qt's accessibility cache, which owns it: never delete it, and use it only
    // while the window it belongs to exists.
    QAccessibleInterface* iface;
    QAccessible::Role role;
    // A copy taken during the walk, so it does not follow later changes of the control; ask iface
    // again for the current name.
    QString name;
    QString path; ///< the roles and names from the window down, for messages
    // NoRole for the window itself. IsEntry needs it to tell a list's own entries from list items
    // found elsewhere.
    QAccessible::Role parentRole;
};

// Depth first, each interface before its children, so `found` is in the order a reader going down
// meets them. The checks inside return from this call alone: the test is marked as failed, while
// the callers above go on with their next child. That is also why the result goes through a
// parameter, as the macros need a void function.
void Walk(QAccessibleInterface* iface, const QString& path, QAccessible::Role parentRole,
          std::vector<Found>& found) {
    // Each level adds one step to the path it was given. A button straight under the About window
    // would read: / Dialog "About Tambrix " / Button "OK".
    const QString here = path + QStringLiteral(" / ") + RoleName(iface->role()) +
                         QStringLiteral(" \"") + iface->text(QAccessible::Name) + QLatin1Char('"');
    found.push_back({iface, iface->role(), iface->text(QAccessible::Name), here, parentRole});
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        // Checked before use, because childCount may promise a child that child(i) does not
        // deliver.
        QVERIFY2(child != nullptr, qPrintable(here + QStringLiteral(": a child is missing")));
        // The way up must match the way down: a reader that enters at a child finds its
        // surroundings through parent().
        QCOMPARE(child->parent(), iface);
        Walk(child, here, iface->role(), found);
    }
}

// Gives an empty vector when Qt has no interface for the window, so a caller has to check that
// something was found before it trusts a loop over the result.
std::vector<Found> WalkWindow(QWidget* window) {
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
    std::vector<Found> found;
    if (root != nullptr) {
        Walk(root, QString(), QAccessible::NoRole, found);
    }
    return found;
}

/// An entry of a list: named by its text, which may repeat.
bool IsEntry(const Found& f) {
    // Both roles count. A list item under any other parent is treated as a control and must have a
    // name of its own.
    return f.role == QAccessible::ListItem && f.parentRole == QAccessible::List;
}

/// Shows `window` and lets it be laid out.
void Show(QWidget* window) {
    window->show();
    // A window that never appears fails the test here, but the return leaves only this helper, and
    // the calling test carries on.
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

/// The weapons "w_hall", one without a name and "w_roof", and the item "i_cellar".
const std::vector<Spawner> Spawners = {{"qm_weaponspawner", "w_hall"},
                                       {"qm_weaponspawner", ""},
                                       {"qm_weaponspawner", "w_roof"},
                                       {"qm_itemspawner", "i_cellar"}};

/// The windows a row of the table looks at, each made as the user reaches it.
struct Windows {
    // Declared before `about` so that it is destroyed after it: the About window is made with this
    // fixture's main window and has to go first.
    MainFixture main;
    std::unique_ptr<frmAbout> about;

    // The rows "main" and "about" return before any map is opened; the others work on the map made
    // from Spawners. The returned window stays owned by this object or its fixture, so the Windows
    // object must outlive its use. Any name not compared here, "overview" among them, ends at the
    // plain overview.
    QWidget* Open(const QString& which) {
        if (which == QLatin1String("main")) {
            return main.window.get();
        }
        if (which == QLatin1String("about")) {
            about = std::make_unique<frmAbout>(main.window.get(), main.settingsPath);
            return about.get();
        }
        main.OpenVmf(Spawners);
        if (which == QLatin1String("main with map")) {
            // Selects w_hall, so that the delay set next has a spawn point to change. The row for
            // this window expects the results: the label "Weapon delay: 5" and the undo entry for
            // one weapon spawn point.
            test::ClickEntry(main.window->Weapons()->List, 0);
            // An edit, so that the status bar tells that the loadout is not saved.
            main.window->Weapons()->Scroll->SetValue(5);
            return main.window.get();
        }
        if (which == QLatin1String("output")) {
            frmOutput* output = main.window->OutputWindow();
            output->ShowLoadout(true);
            return output;
        }
        if (which == QLatin1String("select matching")) {
            // Goes through the menu action, as the user does, before asking for the window.
            main.Action(QStringLiteral("mnuSelectMatching"))->trigger();
            return main.window->SelectMatchingWindow();
        }
        if (which == QLatin1String("overview by entry")) {
            // The colouring is picked before the overview is opened at the end, so the window is
            // first seen with its legend.
            main.Action(QStringLiteral("mnuColourByEntry"))->trigger();
        }
        if (which == QLatin1String("overview by delay")) {
            // Delays from 1 to 60 among the spawn points.
            main.SetValues(core::WeaponKind, 1, 5, std::nullopt);
            // Sets the upper end of the range. The spawn points left alone keep the delay of a new
            // one, 1, which is the lower end, hence "1 to 60" in the legend.
            main.SetValues(core::ItemKind, 0, 60, std::nullopt);
            main.Action(QStringLiteral("mnuColourByDelay"))->trigger();
        }
        // Shared by the three overview rows, whichever colouring was chosen above.
        main.Action(QStringLiteral("mnuOverview"))->trigger();
        return main.window->OverviewWindow();
    }
};

} // namespace

// Each test makes its own fixture, and everyControlIsNamedOnce makes one for each row, so no
// selection, edit or open window passes from one to the next. That test checks whole windows by
// walking them; the others take single controls and compare what a reader hears with the widget
// and the loadout state while these change.
class AccessibleWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void everyControlIsNamedOnce_data();
    void everyControlIsNamedOnce();
    void entriesAreNamedByTheirText();
    void delayBarSetByReaderIsAnEdit();
    void delayLabelsTellTheirKind();
    void pickListsKeepTheirNames();
    void aboutClosesOnlyByOk();
    void overviewTellsItsScale();
};

// A row lists what must be there, not everything that may be: further controls are accepted as
// long as they have names of their own. The strings are compared whole, as role key, one space and
// name, so a change of wording in a window has to be made here too.
void AccessibleWindowsTest::everyControlIsNamedOnce_data() {
    QTest::addColumn<QString>("window");
    // Interfaces the window must have, each as its role and name.
    QTest::addColumn<QStringList>("expected");

    // Shared by both main window rows. A menu's entry and the popup it opens are two interfaces,
    // so they carry different names, such as "File" and "File menu"; the same name for both would
    // be reported as shared.
    const QStringList menus = {"MenuBar Menu bar",        "MenuItem File",
                               "PopupMenu File menu",     "MenuItem Open BSP",
                               "MenuItem Open VMF",       "MenuItem Import Loadout...",
                               "MenuItem Reload",         "PopupMenu Recent Maps menu",
                               "MenuItem Close Current",  "MenuItem Exit",
                               "PopupMenu Edit menu",     "PopupMenu View menu",
                               "MenuItem Map Overview",   "PopupMenu Colour By menu",
                               "MenuItem Kind",           "MenuItem Weapon or item",
                               "MenuItem Delay",          "PopupMenu Output menu",
                               "MenuItem Create Loadout", "PopupMenu Help menu",
                               "MenuItem About",          "MenuItem Select Matching..."};
    // Controls whose names do not depend on an open map. The groupings that count spawn points and
    // the delay labels do depend on it, and stand in the rows themselves.
    const QStringList controls = {"Window Tambrix Beta",
                                  "Client Spawn lists",
                                  "List Weapon spawn points",
                                  "ScrollBar Weapon entity delay",
                                  "ComboBox Weapon",
                                  "List Weapon choices",
                                  "List Item spawn points",
                                  "ScrollBar Item entity delay",
                                  "ComboBox Item",
                                  "List Item choices",
                                  "Grouping WeaponControl",
                                  "Grouping ItemControl",
                                  "StatusBar Status bar",
                                  "ProgressBar Reading the map"};
    // Without a map the groupings carry no count and the delay labels report no selection, but the
    // choices of the pick lists are already there.
    QTest::newRow("main window, no map open")
        << "main"
        << menus + controls +
               QStringList{"Grouping WeaponSpawns",
                           "Grouping ItemSpawns",
                           "StaticText Weapon delay: no spawn point selected",
                           "StaticText Item delay: no spawn point selected",
                           "StaticText No map open",
                           "ListItem None",
                           "ListItem weapon_alpha",
                           "ListItem item_alpha"};
    // The counts follow from Spawners: three weapons and one item. Only a weapon was clicked, so
    // the item label still reports no selection.
    QTest::newRow("main window with a map")
        << "main with map"
        << menus + controls +
               QStringList{"Grouping WeaponSpawns - 3",
                           "Grouping ItemSpawns - 1",
                           "StaticText Weapon delay: 5",
                           "StaticText Item delay: no spawn point selected",
                           "StaticText Not saved as a loadout",
                           "ListItem w_hall",
                           "ListItem (empty name)",
                           "ListItem i_cellar",
                           "MenuItem Undo Delay 5 (1 weapon spawn point)"};
    // The two scroll bars belong to the same text and add their direction to its name, which keeps
    // the names apart.
    QTest::newRow("output window") << "output"
                                   << QStringList{"Dialog Loadout Created",
                                                  "MenuBar Menu bar",
                                                  "MenuItem File",
                                                  "PopupMenu File menu",
                                                  "MenuItem Save",
                                                  "MenuItem Close",
                                                  "MenuItem Edit",
                                                  "PopupMenu Edit menu",
                                                  "MenuItem Copy to Clipboard",
                                                  "MenuItem Colorized",
                                                  "EditableText Loadout text",
                                                  "ScrollBar Loadout text left and right",
                                                  "ScrollBar Loadout text up and down"};
    // The space at the end of "About Tambrix " is part of the window's name; without it the exact
    // comparison would not find the dialog.
    QTest::newRow("About window") << "about"
                                  << QStringList{"Dialog About Tambrix ", "Graphic Tambrix banner",
                                                 "Button OK"};
    QTest::newRow("Select Matching window")
        << "select matching"
        << QStringList{"Window Select Matching", "EditableText Select spawn points matching"};
    QTest::newRow("overview") << "overview"
                              << QStringList{"Window Map Overview - map.vmf", "Canvas Map picture"};
    // No spawn point has been given a weapon or item in this row, so each legend has "None" with
    // the full count, in the plural for 3 and the singular for 1.
    QTest::newRow("overview coloured by weapon or item")
        << "overview by entry"
        << QStringList{"Window Map Overview - map.vmf",
                       "Canvas Map picture",
                       "Border Colour legend",
                       "StaticText Weapons",
                       "Button Weapon None, 3 spawn points",
                       "StaticText Items",
                       "Button Item None, 1 spawn point"};
    QTest::newRow("overview coloured by delay")
        << "overview by delay"
        << QStringList{"Window Map Overview - map.vmf",  "Canvas Map picture",
                       "Border Colour legend",           "StaticText Delay",
                       "Graphic Delay colours, 1 to 60", "StaticText Delay range 1 to 60"};
}

// Collects the faults of the whole window before failing, so that one run shows every unnamed
// control, shared name and missing control together.
void AccessibleWindowsTest::everyControlIsNamedOnce() {
    QFETCH(QString, window);
    QFETCH(QStringList, expected);
    Windows windows;
    QWidget* shown = windows.Open(window);
    QVERIFY(shown != nullptr);
    Show(shown);

    const std::vector<Found> found = WalkWindow(shown);
    QVERIFY(!found.empty());
    // Holds the path of the first control met under each name, to be quoted when a second one
    // turns up.
    std::map<QString, QString> named; // name: path, of every control
    QStringList present;
    QStringList faults;
    for (const Found& f : found) {
        // Recorded before anything is skipped, so an expected row can also ask for list entries,
        // as "ListItem w_hall" does.
        present << RoleName(f.role) + QLatin1Char(' ') + f.name;
        if (f.role == QAccessible::Separator) {
            continue; // a line between menu entries, skipped by readers
        }
        // A note in the status bar or the overview has its text for its name; it is hidden while
        // it has nothing to say.
        const bool hiddenNote =
            f.role == QAccessible::StaticText && f.iface->state().invisible && f.name.isEmpty();
        // A name made only of spaces counts as none, since a reader has nothing to say for it.
        if (f.name.trimmed().isEmpty() && !hiddenNote) {
            faults << f.path + QStringLiteral(" has no name");
        }
        // Hidden notes have to be left out here as well: their names are empty, so two of them
        // would be reported as sharing one. An unnamed control that is not such a note does go on
        // to the map, so a second one is reported twice, as unnamed and as sharing the empty name.
        if (IsEntry(f) || hiddenNote) {
            continue; // entries are named by their texts, which may repeat
        }
        // emplace changes nothing when the name is taken and points to the entry already there, so
        // the message gives the earlier path first and this one after it.
        if (const auto [at, added] = named.emplace(f.name, f.path); !added) {
            faults << QStringLiteral("two controls share a name:\n    ") + at->second +
                          QStringLiteral("\n    ") + f.path;
        }
    }
    for (const QString& control : expected) {
        if (!present.contains(control)) {
            faults << control + QStringLiteral(" is missing");
        }
    }
    if (!faults.isEmpty()) {
        // The full list is printed only on failure, to show what a missing control is called now.
        qInfo().noquote() << "found:\n " << present.join(QStringLiteral("\n  "));
        QFAIL(qPrintable(faults.join(QStringLiteral("\n  "))));
    }
}

// Compares each list's interface row by row with the texts of the widget, then makes sure that the
// words spoken for an empty name have not found their way into the list or the loadout state.
void AccessibleWindowsTest::entriesAreNamedByTheirText() {
    MainFixture f;
    f.OpenVmf(Spawners);
    for (SpawnEditGroup* group : {f.window->Weapons(), f.window->Items()}) {
        const QStringList texts = test::Entries(group->List);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(group->List);
        QCOMPARE(list->role(), QAccessible::List);
        // One child for each row and nothing else, so that child(row) below is the entry of the
        // same row.
        QCOMPARE(list->childCount(), texts.size());
        for (int row = 0; row < texts.size(); ++row) {
            QAccessibleInterface* entry = list->child(row);
            QCOMPARE(entry->role(), QAccessible::ListItem);
            QCOMPARE(entry->text(QAccessible::Name),
                     texts[row].isEmpty() ? QStringLiteral("(empty name)") : texts[row]);
        }
    }
    // The entry itself stays as empty as the name in the map.
    QCOMPARE(test::Entries(f.window->Weapons()->List),
             QStringList({"w_hall", QString(), "w_roof"}));
    // Row 1 is the weapon without a name. Its stored name must stay empty too, as the spoken
    // "(empty name)" is for the reader only.
    QCOMPARE(f.state.WeaponSpawns[1].UniqueName, std::string());
}

void AccessibleWindowsTest::delayBarSetByReaderIsAnEdit() {
    MainFixture f;
    f.OpenVmf(Spawners);
    SpawnEditGroup* weapons = f.window->Weapons();
    test::ClickEntry(weapons->List, 0); // a new spawn point has the least delay, 1
    // Kept through the edit and the undo, and asked again each time, so the test also shows that
    // one interface follows the bar's changes.
    QAccessibleValueInterface* value =
        QAccessible::queryAccessibleInterface(weapons->Scroll)->valueInterface();
    QCOMPARE(value->currentValue().toInt(), 1);

    // A value set through the reader is a change as the user makes it, a step to take back.
    value->setCurrentValue(30);
    // The new value has to arrive in the state, the visible label and the undo history, which
    // shows that it took the same way as an edit by hand.
    QCOMPARE(f.state.WeaponSpawns[0].Delay, 30);
    QCOMPARE(weapons->Label->text(), QStringLiteral("Entity Delay - 30"));
    QCOMPARE(f.window->History().UndoText(),
             QStringLiteral("Undo Delay 30 (1 weapon spawn point)"));
    f.window->mnuUndo_Click();
    QCOMPARE(f.state.WeaponSpawns[0].Delay, 1);
    // The bar itself must go back with the state, or the reader would go on hearing 30.
    QCOMPARE(value->currentValue().toInt(), 1);
}

// The visible label reads "Entity Delay" without telling weapons from items, so the accessible
// name has to say which of the two it belongs to. The test takes it through no selection, one
// delay, mixed delays and a closed map.
void AccessibleWindowsTest::delayLabelsTellTheirKind() {
    MainFixture f;
    f.OpenVmf(Spawners);
    SpawnEditGroup* weapons = f.window->Weapons();
    const auto name = [](SpawnEditGroup* group) {
        return QAccessible::queryAccessibleInterface(group->Label)->text(QAccessible::Name);
    };
    QCOMPARE(name(weapons), QStringLiteral("Weapon delay: no spawn point selected"));
    QCOMPARE(name(f.window->Items()), QStringLiteral("Item delay: no spawn point selected"));
    test::ClickEntry(weapons->List, 0);
    weapons->Scroll->SetValue(7);
    QCOMPARE(name(weapons), QStringLiteral("Weapon delay: 7"));
    // Shift extends the selection from the clicked row 0 to row 2. Their delays are then 7, 1 and
    // 1, which is what makes the label "mixed".
    QTest::mouseClick(weapons->List->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      weapons->List->visualItemRect(weapons->List->item(2)).center());
    QCOMPARE(weapons->Label->text(), QStringLiteral("Entity Delay - mixed"));
    QCOMPARE(name(weapons), QStringLiteral("Weapon delay: mixed"));
    f.window->mnuClose_Click();
    // Closing the map ends the selection, and the name must not keep the last delay.
    QCOMPARE(name(weapons), QStringLiteral("Weapon delay: no spawn point selected"));
}

void AccessibleWindowsTest::pickListsKeepTheirNames() {
    MainFixture f;
    f.OpenVmf(Spawners);
    SpawnEditGroup* weapons = f.window->Weapons();
    test::ClickEntry(weapons->List, 0);
    QAccessibleInterface* pick = QAccessible::queryAccessibleInterface(weapons->Pick);
    // The entries are not children of the pick list itself but of the list that is its first
    // child.
    QAccessibleInterface* choices = pick->child(0);
    QCOMPARE(choices->role(), QAccessible::List);
    // Goes through every entry and returns all selected ones, so a comparison with a single name
    // also rules out an old choice left selected.
    const auto chosen = [choices] {
        QStringList names;
        for (int i = 0; i < choices->childCount(); ++i) {
            if (choices->child(i)->state().selected) {
                names << choices->child(i)->text(QAccessible::Name);
            }
        }
        return names;
    };
    // Ending on 0 after 2 makes the way back to the first entry a change as well, not merely the
    // state it began with.
    for (const int choice : {1, 2, 0}) {
        weapons->Pick->SetListIndex(choice);
        // Named as before whatever is chosen; the choice is its value, and selected among its
        // entries, closed as the list is.
        QCOMPARE(pick->text(QAccessible::Name), QStringLiteral("Weapon"));
        QCOMPARE(pick->text(QAccessible::Value), weapons->Pick->itemText(choice));
        QCOMPARE(chosen(), QStringList{weapons->Pick->itemText(choice)});
        QCOMPARE(f.state.WeaponSpawns[0].Choice, choice);
    }
    f.window->mnuClose_Click();
    QCOMPARE(pick->text(QAccessible::Name), QStringLiteral("Weapon"));
    // With no map there is nothing to choose for, so no entry may stay selected, while the name
    // remains.
    QCOMPARE(chosen(), QStringList());
}

void AccessibleWindowsTest::aboutClosesOnlyByOk() {
    MainFixture f;
    frmAbout about(f.window.get(), f.settingsPath);
    // Has to come before the window is shown, since a change of modality takes effect only on
    // showing. Using show() and not exec() lets the test go on while the dialog is open.
    about.setModal(true);
    Show(&about);
    // Every action a reader offers in the window, but the button's, leaves it open.
    QAccessibleInterface* ok = nullptr;
    for (const Found& found : WalkWindow(&about)) {
        QAccessibleActionInterface* actions = found.iface->actionInterface();
        // Any button other than OK fails the name check. The button is put aside, not pressed,
        // because closing the window would spoil the checks of the interfaces after it.
        if (found.role == QAccessible::Button) {
            QCOMPARE(found.name, QStringLiteral("OK"));
            ok = found.iface;
            continue;
        }
        // An interface without actions gives an empty list, so the loop body, which uses
        // `actions`, does not run for it.
        for (const QString& action : actions ? actions->actionNames() : QStringList()) {
            actions->doAction(action);
            // Lets a close that was only queued happen before the window's visibility is checked.
            QCoreApplication::processEvents();
            QVERIFY2(about.isVisible(), qPrintable(found.path + QStringLiteral(": ") + action));
        }
    }
    // Guards the call below, and also catches a walk that found nothing, in which case the loop
    // would have tested nothing.
    QVERIFY(ok != nullptr);
    ok->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Waits with the event loop running, as the press need not have closed the window by the time
    // doAction returns.
    QTRY_VERIFY(!about.isVisible());
    QCOMPARE(about.result(), int{QDialog::Accepted});
}

void AccessibleWindowsTest::overviewTellsItsScale() {
    MainFixture f;
    f.OpenVmf(Spawners);
    f.Action(QStringLiteral("mnuOverview"))->trigger();
    OverviewCanvas* canvas = f.window->OverviewWindow()->Canvas();
    Show(f.window->OverviewWindow());
    QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(canvas);
    // Both lambdas read anew at each call: this one what the reader hears, the next one the scale
    // text worked out from the canvas's current view. The test then only needs to find the second
    // within the first.
    const auto heard = [picture] { return picture->text(QAccessible::Description); };
    const auto shown = [canvas] { return GridScaleText(GridSpacing(canvas->View().Scale)); };
    QVERIFY2(heard().contains(shown()), qPrintable(heard()));
    // Zoomed in by the keys to a finer grid, and out again to the whole map.
    const QString whole = shown();
    canvas->setFocus();
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(canvas, Qt::Key_Plus);
    }
    // Makes sure the four steps reached another grid spacing. If the text had stayed the same, a
    // description that never changed would pass the next check.
    QVERIFY(shown() != whole);
    QVERIFY2(heard().contains(shown()), qPrintable(heard()));
    QTest::keyClick(canvas, Qt::Key_Home);
    // Home must restore the first scale exactly, so that the text kept before zooming can be
    // looked for once more.
    QCOMPARE(shown(), whole);
    QVERIFY2(heard().contains(whole), qPrintable(heard()));
}

QTEST_MAIN(AccessibleWindowsTest)
#include "AccessibleWindowsTest.moc"
