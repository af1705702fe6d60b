// Editing spawn points in the main window: selecting a list entry, the delay scroll bar and the
// pick list of each kind.

#include "UiTestSupport.h"

#include "ui/DropDownList.h"
#include "ui/ScrollBar.h"

#include <QLabel>
#include <QListWidget>
#include <QtTest>

using namespace tambrix;
using namespace tambrix::ui;
using test::MainFixture;
using test::Spawner;

namespace {

// The kinds alternate, so a row in a list differs from the place in the map: i0 is the second
// spawner but row 0 of the items. With two of each, a write into the wrong row shows.
const std::vector<Spawner> TwoOfEach = {{"qm_weaponspawner", "w0"},
                                        {"qm_itemspawner", "i0"},
                                        {"qm_weaponspawner", "w1"},
                                        {"qm_itemspawner", "i1"}};

// Selects entry `row` with the mouse, as the user does.
void ClickEntry(QListWidget* list, int row) {
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list widget itself.
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

// QTest runs the private slots, and a slot ending in _data supplies the rows for the one it is
// named after. Each test makes its own MainFixture, so no test depends on the order or on what
// another left behind. The class stands in a .cpp file, so the generated moc file is included at
// the end.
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
};

void SpawnEditGroupTest::selectShowsEntryAndLeavesItUnchanged_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("shownChoice");

    QTest::newRow("weapon-5-2") << "Weapon" << 5 << 2 << 2;
    QTest::newRow("item-60-1") << "Item" << 60 << 1 << 1;
    // The delay of 1 and choice of 0 are what an entry holds after opening with the example
    // settings, whose least delay is 1.
    QTest::newRow("untouched-entry") << "Weapon" << 1 << 0 << 0;
    // The item list holds just None and item_alpha, so choice 7 has no entry to show: the list
    // index is -1 while the stored 7 must survive the selection.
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
    std::vector<core::SpawnSlot>& table = weapon ? f.state.WeaponSpawns : f.state.ItemSpawns;
    table[1].Delay = static_cast<std::int16_t>(delay);
    table[1].Choice = static_cast<std::int16_t>(choice);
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
    QCOMPARE(table[1], before);
}

void SpawnEditGroupTest::dragWritesEveryStepIntoSelectedEntryOnly() {
    MainFixture f;
    f.OpenVmf(TwoOfEach);
    f.state.WeaponSpawns[0].Delay = 5;
    // state refers to the live data, so a copy is needed to compare the other entries with
    // afterwards.
    const core::MapState before = f.state;
    ClickEntry(f.Find<QListWidget>("lstWeapons"), 0);
    auto* bar = f.Find<ScrollBar>("scrWeapon");
    auto* label = f.Find<QLabel>("Label1");

    // While the slider is down, a changed setSliderPosition counts as a drag and emits
    // sliderMoved, as under the user's mouse.
    bar->setSliderDown(true);
    for (int value = 6; value <= 9; ++value) {
        // Slider positions count from 0 at the least delay, so with Min 1 the delay 6 stands at
        // position 5.
        bar->setSliderPosition(value - bar->Min());
        // Checked inside the loop, because the label and the entry must follow each step and not
        // wait for the release.
        QCOMPARE(label->text(), QStringLiteral("Entity Delay - %1").arg(value));
        QCOMPARE(f.state.WeaponSpawns[0].Delay, value);
    }
    bar->setSliderDown(false);

    QCOMPARE(f.state.WeaponSpawns[0].Delay, 9);
    QCOMPARE(f.state.WeaponSpawns[1], before.WeaponSpawns[1]);
    QCOMPARE(f.state.ItemSpawns, before.ItemSpawns);
}

void SpawnEditGroupTest::arrowAndPickWriteAtOnce_data() {
    QTest::addColumn<int>("arrowSteps");
    QTest::addColumn<int>("pick");
    QTest::addColumn<int>("delay");

    QTest::newRow("third-entry") << 3 << 2 << 4;
    QTest::newRow("first-entry-means-none") << 0 << 0 << 1;
    // Seventy steps from 1 would reach 71; the bar stops at the greatest delay, 60.
    QTest::newRow("past-greatest-delay") << 70 << 1 << 60;
}

void SpawnEditGroupTest::arrowAndPickWriteAtOnce() {
    QFETCH(int, arrowSteps);
    QFETCH(int, pick);
    QFETCH(int, delay);

    MainFixture f;
    f.OpenVmf(TwoOfEach);
    f.state.WeaponSpawns[0].Choice = 1;
    ClickEntry(f.Find<QListWidget>("lstWeapons"), 0);
    auto* bar = f.Find<ScrollBar>("scrWeapon");
    for (int i = 0; i < arrowSteps; ++i) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    }
    // The pick list as the user works it: open it, choose with the keyboard.
    auto* combo = f.Find<DropDownList>("cmbWeapons");
    combo->setFocus();
    // Home goes to the first entry whatever was chosen, so pick presses of Down end at index pick.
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
    QVERIFY(f.Find<ScrollBar>("scrWeapon")->SetValue(20));
    ClickEntry(f.Find<QListWidget>("lstItems"), 0);
    QVERIFY(f.Find<ScrollBar>("scrItem")->SetValue(30));
    QVERIFY(f.Find<DropDownList>("cmbItem")->SetListIndex(1));
    ClickEntry(f.Find<QListWidget>("lstWeapons"), 0); // never edited
    QCOMPARE(f.Find<ScrollBar>("scrWeapon")->Value(), 1);
    QCOMPARE(f.Find<DropDownList>("cmbWeapons")->ListIndex(), 0);
    ClickEntry(f.Find<QListWidget>("lstWeapons"), 1);

    // Coming back shows that 20 was kept in the entry, as the bar had moved to 1 in between.
    QCOMPARE(f.Find<ScrollBar>("scrWeapon")->Value(), 20);
    QCOMPARE(f.Find<QLabel>("Label1")->text(), QStringLiteral("Entity Delay - 20"));
    QCOMPARE(f.Find<QLabel>("Label2")->text(), QStringLiteral("Entity Delay - 30"));
    QCOMPARE(f.Find<QListWidget>("lstItems")->currentRow(), 0);
    // The slot reads delay, choice, name. The extra parentheses keep the macro from splitting the
    // braces at their commas.
    QCOMPARE(f.state.WeaponSpawns[0], (core::SpawnSlot{1, 0, "w0"}));
    QCOMPARE(f.state.WeaponSpawns[1], (core::SpawnSlot{20, 0, "w1"}));
    QCOMPARE(f.state.ItemSpawns[0], (core::SpawnSlot{30, 1, "i0"}));
    QCOMPARE(f.state.ItemSpawns[1], (core::SpawnSlot{1, 0, "i1"}));
}

void SpawnEditGroupTest::emptyPickListStillEnablesGroup() {
    MainFixture f("[weapons]\ncount=0\n[items]\ncount=0\n[entdelay]\nmin=1\nmax=60\n");
    f.OpenVmf(TwoOfEach);
    f.state.WeaponSpawns[0].Delay = 8;
    f.state.WeaponSpawns[0].Choice = 2;
    ClickEntry(f.Find<QListWidget>("lstWeapons"), 0);

    QVERIFY(f.Find<DropDownList>("cmbWeapons")->isEnabled());
    // An empty list has no index for the stored choice 2, so it shows -1, and the entry keeps its
    // 2.
    QCOMPARE(f.Find<DropDownList>("cmbWeapons")->ListIndex(), -1);
    QCOMPARE(f.Find<ScrollBar>("scrWeapon")->Value(), 8);
    QCOMPARE(f.state.WeaponSpawns[0].Choice, 2);
}

void SpawnEditGroupTest::negativeLeastDelayIsShownAndGiven() {
    MainFixture f("[weapons]\ncount=1\n0=None\n[items]\ncount=1\n0=None\n"
                  "[entdelay]\nmin=-3\nmax=10\n");
    f.OpenVmf(TwoOfEach);
    // Opening gives each entry the least delay of the settings, here below zero, before anything
    // is selected.
    QCOMPARE(f.state.WeaponSpawns[1].Delay, -3);
    QCOMPARE(f.state.ItemSpawns[0].Delay, -3);
    ClickEntry(f.Find<QListWidget>("lstItems"), 1);
    // The first dash belongs to the label's text and the second is the minus sign.
    QCOMPARE(f.Find<QLabel>("Label2")->text(), QStringLiteral("Entity Delay - -3"));
}

void SpawnEditGroupTest::newOpeningDisablesBothGroups() {
    MainFixture f;
    f.OpenVmf(TwoOfEach);
    // Both groups are enabled first, or the checks after the second opening would prove nothing.
    ClickEntry(f.Find<QListWidget>("lstWeapons"), 0);
    ClickEntry(f.Find<QListWidget>("lstItems"), 0);
    f.OpenVmf(TwoOfEach, "second.vmf");

    for (const char* name : {"scrWeapon", "scrItem"}) {
        QVERIFY(!f.Find<ScrollBar>(name)->isEnabled());
    }
    for (const char* name : {"cmbWeapons", "cmbItem"}) {
        QVERIFY(!f.Find<DropDownList>(name)->isEnabled());
        QCOMPARE(f.Find<DropDownList>(name)->ListIndex(), -1);
    }
    QCOMPARE(f.Find<QLabel>("Label1")->text(), QStringLiteral("Entity Delay"));
    QCOMPARE(f.Find<QLabel>("Label2")->text(), QStringLiteral("Entity Delay"));
}

QTEST_MAIN(SpawnEditGroupTest)
#include "SpawnEditGroupTest.moc"
