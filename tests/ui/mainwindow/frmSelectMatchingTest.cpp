// Edit > Select Matching: the tool window that selects spawn points by name in both lists.

#include "ui/mainwindow/frmSelectMatching.h"

#include "UiTestSupport.h"

#include "ui/overview/MapOverview.h"
#include "ui/widgets/ScrollBar.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QUndoStack>
#include <QtTest>

using namespace tambrix;
using namespace tambrix::ui;
using test::MainFixture;
using test::Spawner;

namespace {

using Rows = std::vector<int>;

// Weapons: w_17, W_170, rack, w_2, (empty name), café (0xE9); items: w_17_ammo, crate, i_w.
// Each stands on its own place, far apart: weapons along the west, items along the east.
const std::vector<Spawner> Named = {
    {"qm_weaponspawner", "w_17", 0, "-3000 -3000 0"},
    {"qm_itemspawner", "w_17_ammo", 0, "3000 3000 0"},
    {"qm_weaponspawner", "W_170", 0, "-3000 -1000 0"},
    {"qm_weaponspawner", "rack", 0, "-3000 1000 0"},
    {"qm_itemspawner", "crate", 0, "3000 1000 0"},
    {"qm_weaponspawner", "w_2", 0, "-3000 3000 0"},
    {"qm_weaponspawner", "", 0, "-1000 0 0"},
    {"qm_itemspawner", "i_w", 0, "3000 -1000 0"},
    {"qm_weaponspawner", "caf\xE9", 0, "-2000 0 0"},
};

QListWidget* List(const MainFixture& f, const char* name) {
    return f.Find<QListWidget>(name);
}

/// Opens the map of named spawn points with the weapon "rack" and the item "crate" selected.
void OpenNamed(MainFixture& f) {
    f.OpenVmf(Named);
    List(f, "lstWeapons")->setCurrentRow(2, QItemSelectionModel::ClearAndSelect);
    List(f, "lstItems")->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
}

/// How long a window system may take to show or activate a window on a loaded machine.
constexpr int WindowSystemMs = 30000;

/// Opens Select Matching as Ctrl+F does and waits for it to take the keys, as the user does
/// before typing: an X11 server activates it a while after it is shown, and until then its
/// Escape key does nothing.
frmSelectMatching* OpenSelect(MainFixture& f) {
    f.window->activateWindow();
    if (!QTest::qWaitForWindowActive(f.window.get(), WindowSystemMs)) {
        return nullptr;
    }
    QTest::keyClick(f.window.get(), Qt::Key_F, Qt::ControlModifier);
    frmSelectMatching* select = f.window->SelectMatchingWindow();
    // Not qWaitForWindowActive: a tool window counts as active already while its main window is.
    if (select == nullptr || !QTest::qWaitForWindowExposed(select, WindowSystemMs) ||
        !QTest::qWaitFor([select] { return QApplication::activeWindow() == select; },
                         WindowSystemMs)) {
        return nullptr;
    }
    return select;
}

/// Types `text` into the field over what it held, as the user does.
void Type(QLineEdit* field, const QString& text) {
    for (const QChar c : text) {
        // A character beyond ASCII comes as the text of a key, as a keyboard layout gives it.
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

/// Types `text` into the field over what it held and presses Return.
void TypeAndReturn(frmSelectMatching* select, const QString& text) {
    QLineEdit* field = select->findChild<QLineEdit*>("txtPattern");
    field->selectAll();
    Type(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

/// The frames of the two spawn lists, on the screen.
QRect ListsOnScreen(const MainFixture& f) {
    QRect lists;
    for (const char* name : {"Frame1", "Frame2"}) {
        const auto* frame = f.Find<QWidget>(name);
        lists |= QRect(frame->mapToGlobal(QPoint(0, 0)), frame->size());
    }
    return lists;
}

} // namespace

class frmSelectMatchingTest : public QObject {
    Q_OBJECT

private slots:
    void editMenuOffersItWhileAMapIsOpen();
    void returnSelectsMatchesInBothLists_data();
    void returnSelectsMatchesInBothLists();
    void noMatchSaysSoAndChangesNothing_data();
    void noMatchSaysSoAndChangesNothing();
    void escapeClosesAndChangesNothing();
    void groupEditThenSetsEveryMatch();
    void overviewShowsTheMatchesInView();
    void opensJustBelowTheMainWindow();
    void keepsClearOfListsAndOverview_data();
    void keepsClearOfListsAndOverview();
    void controlsHaveTheirOwnNames();
};

void frmSelectMatchingTest::editMenuOffersItWhileAMapIsOpen() {
    MainFixture f;
    QAction* action = f.Action("mnuSelectMatching");
    QVERIFY(action != nullptr);
    QCOMPARE(test::Caption(action), QStringLiteral("Select Matching..."));
    QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    QVERIFY(!action->isEnabled());
    action->trigger();
    QVERIFY(f.window->SelectMatchingWindow() == nullptr);
    OpenNamed(f);
    QVERIFY(action->isEnabled());
    frmSelectMatching* select = OpenSelect(f);
    QVERIFY(select != nullptr);
    QCOMPARE(select->windowTitle(), QStringLiteral("Select Matching"));
    QVERIFY(select->windowFlags().testFlag(Qt::Tool));
    QVERIFY(!select->isModal());
    QTRY_COMPARE(QApplication::focusWidget(), select->findChild<QLineEdit*>("txtPattern"));
    // Closing the map closes it.
    f.Action("mnuClose")->trigger();
    QVERIFY(!select->isVisible());
    QVERIFY(!action->isEnabled());
}

void frmSelectMatchingTest::returnSelectsMatchesInBothLists_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<Rows>("weapons");
    QTest::addColumn<Rows>("items");
    QTest::addColumn<QString>("focused");
    // "rack" (weapon 2) and "crate" (item 1) are selected before; a list without a match keeps
    // its selection.
    QTest::newRow("part-of-names-both-kinds") << "w_17" << Rows{0, 1} << Rows{0} << "lstWeapons";
    QTest::newRow("any-letter-case") << "RACK" << Rows{2} << Rows{1} << "lstWeapons";
    QTest::newRow("star-whole-names") << "w_*" << Rows{0, 1, 3} << Rows{0} << "lstWeapons";
    QTest::newRow("question-mark-one-character") << "w_?" << Rows{3} << Rows{1} << "lstWeapons";
    QTest::newRow("trailing-star") << "w_17*" << Rows{0, 1} << Rows{0} << "lstWeapons";
    QTest::newRow("double-star") << "**_w" << Rows{2} << Rows{2} << "lstItems";
    QTest::newRow("items-only-focus-items") << "ammo" << Rows{2} << Rows{0} << "lstItems";
    QTest::newRow("non-ascii-self")
        << QString::fromUtf8("café") << Rows{5} << Rows{1} << "lstWeapons";
    QTest::newRow("star-every-name")
        << "*" << Rows{0, 1, 2, 3, 4, 5} << Rows{0, 1, 2} << "lstWeapons";
}

void frmSelectMatchingTest::returnSelectsMatchesInBothLists() {
    QFETCH(QString, pattern);
    QFETCH(Rows, weapons);
    QFETCH(Rows, items);
    QFETCH(QString, focused);
    MainFixture f;
    OpenNamed(f);
    const QStringList weaponNames = test::Entries(List(f, "lstWeapons"));
    const QStringList itemNames = test::Entries(List(f, "lstItems"));
    const int steps = f.window->History().Stack().count();
    frmSelectMatching* select = OpenSelect(f);
    QVERIFY(select != nullptr);
    TypeAndReturn(select, pattern);
    QCOMPARE(test::SelectedRows(List(f, "lstWeapons")), weapons);
    QCOMPARE(test::SelectedRows(List(f, "lstItems")), items);
    QVERIFY(!select->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), List(f, qPrintable(focused)));
    QCOMPARE(List(f, qPrintable(focused))->currentRow(),
             focused == "lstWeapons" ? weapons.front() : items.front());
    // Selecting is no step, and no entry's text changes (the empty name stays empty).
    QCOMPARE(f.window->History().Stack().count(), steps);
    QVERIFY(!f.Action("mnuUndo")->isEnabled());
    QCOMPARE(test::Entries(List(f, "lstWeapons")), weaponNames);
    QCOMPARE(test::Entries(List(f, "lstItems")), itemNames);
    QCOMPARE(weaponNames.at(4), QString());
}

void frmSelectMatchingTest::noMatchSaysSoAndChangesNothing_data() {
    QTest::addColumn<QString>("pattern");
    QTest::newRow("no-part") << "zzz";
    QTest::newRow("whole-name-needed") << "ac*";
    QTest::newRow("no-case-beyond-ascii") << QString::fromUtf8("CAFÉ");
    QTest::newRow("character-beyond-the-code-page") << QString::fromUtf8("w_☃");
    QTest::newRow("question-marks-longer-than-every-name") << "??????????";
}

void frmSelectMatchingTest::noMatchSaysSoAndChangesNothing() {
    QFETCH(QString, pattern);
    MainFixture f;
    OpenNamed(f);
    frmSelectMatching* select = OpenSelect(f);
    QVERIFY(select != nullptr);
    TypeAndReturn(select, pattern);
    QCOMPARE(select->Note(), QStringLiteral("No spawn point matches"));
    QLineEdit* field = select->findChild<QLineEdit*>("txtPattern");
    QCOMPARE(field->accessibleDescription(), QStringLiteral("No spawn point matches"));
    QCOMPARE(field->text(), pattern); // kept, to be mended
    QVERIFY(select->isVisible());
    QCOMPARE(test::SelectedRows(List(f, "lstWeapons")), Rows{2});
    QCOMPARE(test::SelectedRows(List(f, "lstItems")), Rows{1});
    QVERIFY(!f.Action("mnuUndo")->isEnabled());
    // Mending the pattern takes the note away; a match then selects.
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(select->Note(), QString());
    TypeAndReturn(select, "rack");
    QVERIFY(!select->isVisible());
}

void frmSelectMatchingTest::escapeClosesAndChangesNothing() {
    MainFixture f;
    OpenNamed(f);
    frmSelectMatching* select = OpenSelect(f);
    QVERIFY(select != nullptr);
    QLineEdit* field = select->findChild<QLineEdit*>("txtPattern");
    Type(field, "w_");
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!select->isVisible());
    QCOMPARE(test::SelectedRows(List(f, "lstWeapons")), Rows{2});
    QCOMPARE(test::SelectedRows(List(f, "lstItems")), Rows{1});
    QVERIFY(!f.Action("mnuUndo")->isEnabled());
    // Opened again, it shows the pattern selected, ready to be typed over.
    select = OpenSelect(f);
    QVERIFY(select != nullptr);
    QCOMPARE(field->text(), QStringLiteral("w_"));
    QCOMPARE(field->selectedText(), QStringLiteral("w_"));
}

void frmSelectMatchingTest::groupEditThenSetsEveryMatch() {
    MainFixture f;
    OpenNamed(f);
    frmSelectMatching* select = OpenSelect(f);
    QVERIFY(select != nullptr);
    TypeAndReturn(select, "w_*");
    QTRY_COMPARE(QApplication::focusWidget(), List(f, "lstWeapons"));
    f.Find<ScrollBar>("scrWeapon")->SetValue(42);
    std::vector<int> delays;
    for (int i = 0; i < f.state.WeaponSpawnCount; ++i) {
        delays.push_back(f.state.WeaponSpawns[static_cast<std::size_t>(i)].Delay);
    }
    QCOMPARE(delays, (std::vector<int>{42, 42, 1, 42, 1, 1}));
    // The item matched too, but its own group was not touched.
    QCOMPARE(f.state.ItemSpawns[0].Delay, std::int16_t{1});
    // One step, which Undo takes back from every one of them.
    QCOMPARE(f.window->History().Stack().count(), 1);
    f.Action("mnuUndo")->trigger();
    for (int i = 0; i < f.state.WeaponSpawnCount; ++i) {
        QCOMPARE(f.state.WeaponSpawns[static_cast<std::size_t>(i)].Delay, std::int16_t{1});
    }
}

void frmSelectMatchingTest::overviewShowsTheMatchesInView() {
    MainFixture f;
    OpenNamed(f);
    f.Action("mnuOverview")->trigger();
    MapOverview* overview = f.window->OverviewWindow();
    QVERIFY(overview != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(overview));
    QTRY_VERIFY(!overview->GeometryPending()); // its end would fit the whole map in
    OverviewCanvas* canvas = overview->Canvas();
    // Zoomed in far on the middle of the map, where no spawn point stands.
    OverviewView view = canvas->View();
    view.CentreX = 0;
    view.CentreY = 0;
    view.Scale = 4;
    canvas->SetView(view);
    frmSelectMatching* select = OpenSelect(f);
    QVERIFY(select != nullptr);
    QVERIFY(!select->frameGeometry().intersects(overview->frameGeometry()));
    // w_17 and W_170 in the south-west, w_17_ammo in the north-east.
    TypeAndReturn(select, "w_17");
    const std::vector<OverviewCanvas::Marker> matches = {
        {core::WeaponKind, 0, QPointF(-3000, -3000)},
        {core::WeaponKind, 1, QPointF(-3000, -1000)},
        {core::ItemKind, 0, QPointF(3000, 3000)}};
    for (const OverviewCanvas::Marker& marker : matches) {
        QVERIFY(canvas->IsSelected(marker));
        QVERIFY2(canvas->rect().contains(canvas->ScreenOf(marker).toPoint()),
                 qPrintable(QStringLiteral("row %1 of kind %2 is out of view")
                                .arg(marker.Row)
                                .arg(static_cast<int>(marker.Kind))));
    }
    QVERIFY(!canvas->IsSelected({core::WeaponKind, 3, {}}));
}

void frmSelectMatchingTest::opensJustBelowTheMainWindow() {
    MainFixture f;
    OpenNamed(f);
    f.window->move(f.window->screen()->availableGeometry().topLeft() + QPoint(40, 40));
    frmSelectMatching* select = OpenSelect(f);
    QVERIFY(select != nullptr);
    const QRect main = f.window->frameGeometry();
    QTRY_COMPARE(select->frameGeometry().top(), main.bottom() + 1);
    QCOMPARE(select->frameGeometry().left(), main.left());
    QCOMPARE(select->width(), f.window->width());
    QVERIFY(!select->frameGeometry().intersects(ListsOnScreen(f)));
    QVERIFY(f.window->screen()->availableGeometry().contains(select->frameGeometry()));
}

void frmSelectMatchingTest::keepsClearOfListsAndOverview_data() {
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QRect>("overview");
    QTest::addColumn<QRect>("expected");
    // A screen of 1000 x 800; the main window 380 x 320 with its lists in its upper half; the
    // window 380 x 60.
    const QRect below(100, 420, 380, 60);
    QTest::newRow("below") << QRect(100, 100, 380, 320) << QRect() << below;
    QTest::newRow("below-beside-overview-on-the-right")
        << QRect(100, 100, 380, 320) << QRect(480, 100, 500, 400) << below;
    QTest::newRow("below-kept-at-the-screen-edge")
        << QRect(700, 100, 380, 320) << QRect() << QRect(620, 420, 380, 60);
    QTest::newRow("below-slid-left-of-an-overview-below")
        << QRect(500, 100, 380, 320) << QRect(600, 420, 400, 380) << QRect(220, 420, 380, 60);
    QTest::newRow("above-where-no-room-below")
        << QRect(100, 460, 380, 320) << QRect() << QRect(100, 400, 380, 60);
    QTest::newRow("above-where-the-overview-fills-below")
        << QRect(100, 300, 380, 320) << QRect(0, 620, 1000, 180) << QRect(100, 240, 380, 60);
    QTest::newRow("left-where-neither-has-room")
        << QRect(500, 0, 380, 800) << QRect() << QRect(120, 740, 380, 60);
    QTest::newRow("right-where-the-left-has-none")
        << QRect(0, 0, 380, 800) << QRect() << QRect(380, 740, 380, 60);
    QTest::newRow("over-the-groups-where-nothing-else-has-room")
        << QRect(0, 0, 1000, 800) << QRect() << QRect(0, 401, 380, 60);
}

void frmSelectMatchingTest::keepsClearOfListsAndOverview() {
    QFETCH(QRect, main);
    QFETCH(QRect, overview);
    QFETCH(QRect, expected);
    const QRect area(0, 0, 1000, 800);
    const QRect lists(main.left() + 8, main.top() + 30, main.width() - 16,
                      main.height() / 2 - 30 + 1);
    const QRect frame = SelectMatchingFrame(main, lists, overview, QSize(380, 60), area);
    QCOMPARE(frame, expected);
    QVERIFY(area.contains(frame));
    QVERIFY(!frame.intersects(lists));
    QVERIFY(overview.isEmpty() || !frame.intersects(overview));
}

void frmSelectMatchingTest::controlsHaveTheirOwnNames() {
    MainFixture f;
    OpenNamed(f);
    frmSelectMatching* select = OpenSelect(f);
    QVERIFY(select != nullptr);
    QLineEdit* field = select->findChild<QLineEdit*>("txtPattern");
    QCOMPARE(field->accessibleName(), QStringLiteral("Select spawn points matching"));
    QCOMPARE(select->accessibleName(), QStringLiteral("Select Matching"));
    QStringList names;
    for (const QWidget* widget : select->findChildren<QWidget*>()) {
        if (!widget->accessibleName().isEmpty()) {
            QVERIFY2(!names.contains(widget->accessibleName()),
                     qPrintable(widget->accessibleName()));
            names << widget->accessibleName();
        }
    }
}

QTEST_MAIN(frmSelectMatchingTest)
#include "frmSelectMatchingTest.moc"
