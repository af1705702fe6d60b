// The legend of the Map Overview: what it shows of each colouring, the buttons of its entries,
// and, in the overview of an open map, the counts it follows and the spawn points it selects.

#include "ui/overview/LegendPanel.h"

#include "UiTestSupport.h"

#include "loadout/LoadoutWriter.h"
#include "ui/overview/MapOverview.h"
#include "ui/widgets/DropDownList.h"
#include "ui/widgets/ScrollBar.h"

#include <QFileInfo>
#include <QLabel>
#include <QSet>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

#include <map>

using namespace tambrix;
using namespace tambrix::ui;
using namespace tambrix::ui::test;

namespace {

/// Weapons None and weapon_1 to weapon_10, items None and item_alpha, delays 1 to 60.
std::string TenWeaponSettings() {
    // count=11 takes in None, so the pick list has the indexes 0 to 10 and the index of weapon_N
    // is N itself. The tests rely on this when they give a row the choice 5 and expect weapon_5.
    std::string text = "[weapons]\r\ncount=11\r\n0=None\r\n";
    for (int i = 1; i <= 10; ++i) {
        text += std::to_string(i) + "=weapon_" + std::to_string(i) + "\r\n";
    }
    return text + "[items]\r\ncount=2\r\n0=None\r\n1=item_alpha\r\n[entdelay]\r\nmin=1\r\n"
                  "max=60\r\n[appinfo]\r\ncolorize=0\r\n";
}

/// `weapons` weapon spawn points w_0, w_1, ... in a row from west to east, and `items` item spawn
/// points i_0, i_1, ... in a row north of them, far from the lamp at the map's origin.
std::vector<Spawner> Rows(int weapons, int items) {
    // Twelve weapons run from x = -600 to x = 500 in steps of 100, three items stand at -600, -300
    // and 0. All weapons precede all items, and callers that erase from the result count on that
    // order.
    std::vector<Spawner> spawners;
    for (int i = 0; i < weapons; ++i) {
        spawners.push_back({"qm_weaponspawner", "w_" + std::to_string(i), 0,
                            std::to_string(-600 + 100 * i) + " -200 16"});
    }
    for (int i = 0; i < items; ++i) {
        spawners.push_back({"qm_itemspawner", "i_" + std::to_string(i), 0,
                            std::to_string(-600 + 150 * i) + " 200 16"});
    }
    return spawners;
}

/// The overview of the open map, open and of a fixed size, coloured by `action`.
MapOverview* ShowOverview(MainFixture& f, const QString& action) {
    // The colouring is chosen before the window opens, so the overview starts in it. The result is
    // null when no overview opened, which callers must check before they use it.
    f.Action(action)->trigger();
    f.Action("mnuOverview")->trigger();
    MapOverview* overview = f.window->OverviewWindow();
    if (overview != nullptr) {
        // qWait keeps the event loop running while the shape of the map is read. The wait ends
        // after about ten seconds at the latest, so a reading that never ends cannot hang the
        // test.
        for (int waited = 0; overview->GeometryPending() && waited < 10000; waited += 10) {
            QTest::qWait(10);
        }
        // Fit comes after the resize because the view it chooses depends on the size of the
        // picture.
        overview->resize(800, 600);
        overview->Canvas()->Fit();
    }
    return overview;
}

// Finds the panel by its object name. Callers dereference the result at once, so the overview must
// have a child of this name and type.
LegendPanel* Legend(const MapOverview& overview) {
    return overview.findChild<LegendPanel*>("legOverview");
}

/// The lines of the legend of `kind` as the user reads them: entry text and count.
std::map<QString, int> LegendCounts(const MapOverview& overview, core::SpawnKind kind) {
    std::map<QString, int> counts;
    // The text of a button does not tell its kind, since "None 1" may stand under weapons and
    // under items alike. The accessible name does, as it starts with the kind.
    const QString prefix = kind == core::WeaponKind ? "Weapon " : "Item ";
    for (const QToolButton* button : Legend(overview)->Buttons()) {
        if (!button->accessibleName().startsWith(prefix)) {
            continue;
        }
        const QString text = button->text();
        // Splitting at the last space keeps names that contain spaces whole: "weapon_1 4" gives
        // "weapon_1" and 4.
        const qsizetype space = text.lastIndexOf(' ');
        counts[text.left(space)] = text.mid(space + 1).toInt();
    }
    return counts;
}

/// The spawn points of `kind` in the tables, counted by the name of their entry.
std::map<QString, int> TableCounts(const MainFixture& f, core::SpawnKind kind) {
    // These lists repeat the names of TenWeaponSettings in the same order, because a slot's Choice
    // is used as the index into them. A change to those settings has to be made here too.
    const QStringList weapons{"None",     "weapon_1", "weapon_2", "weapon_3",
                              "weapon_4", "weapon_5", "weapon_6", "weapon_7",
                              "weapon_8", "weapon_9", "weapon_10"};
    const QStringList names =
        kind == core::WeaponKind ? weapons : QStringList{"None", "item_alpha"};
    std::map<QString, int> counts;
    const std::vector<core::SpawnSlot>& table = f.state.Table(kind);
    for (std::size_t i = 0; i < f.state.SpawnCount(kind); ++i) {
        // Only entries in use get a key, so the size of the result is the number of different
        // entries in the table. A choice past the end of the list is counted under a name of its
        // own.
        ++counts[names.value(table[i].Choice, QStringLiteral("(beyond the list)"))];
    }
    return counts;
}

// Puts counts on one line for the message of a failed check, sorted by name because the map is.
QString Described(const std::map<QString, int>& counts) {
    QStringList lines;
    for (const auto& [text, count] : counts) {
        lines << text + ' ' + QString::number(count);
    }
    return lines.join(", ");
}

/// The legend tells the tables: every entry it names with the count of the tables, at most eight
/// entries, the rest of the spawn points as "other".
void VerifyLegendTellsTables(const MainFixture& f, const MapOverview& overview) {
    // The expected counts are taken from the tables afresh at each call, so this can follow any
    // edit. A failing check returns from this function only: the test is marked as failed, but its
    // caller goes on.
    for (const core::SpawnKind kind : {core::WeaponKind, core::ItemKind}) {
        const std::map<QString, int> legend = LegendCounts(overview, kind);
        const std::map<QString, int> tables = TableCounts(f, kind);
        int named = 0;
        int entries = 0;
        for (const auto& [text, count] : legend) {
            if (text == "other") {
                continue;
            }
            // This check also guards the lookup below, where at() would throw for a name the
            // tables do not have.
            QVERIFY2(tables.count(text) == 1,
                     qPrintable(Described(legend) + " / " + Described(tables)));
            QCOMPARE(count, tables.at(text));
            named += count;
            ++entries;
        }
        // With eleven weapons in use the legend must name eight; with two items in use it must
        // name both. The "other" line is not counted among the eight.
        QCOMPARE(entries, std::min<int>(8, int(tables.size())));
        const int all = int(f.state.SpawnCount(kind));
        // A legend without an "other" line passes only if its named entries add up to all spawn
        // points of the kind.
        QCOMPARE(legend.count("other") ? legend.at("other") : 0, all - named);
    }
}

/// Gives the selected weapon spawn points `rows` entry `choice` with the pick list, as the user
/// does: one step.
void PickForWeapons(MainFixture& f, const std::vector<int>& rows, int choice) {
    // `rows` must hold at least one row and be in ascending order, as it is compared with the
    // selected rows of the list. The rows stay selected afterwards, and callers use that to edit
    // their delay next.
    QListWidget* list = f.Find<QListWidget>("lstWeapons");
    // ClearAndSelect drops whatever was selected before; the rows after the first are then added
    // with Select.
    list->setCurrentRow(rows.front(), QItemSelectionModel::ClearAndSelect);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        list->setCurrentRow(rows[i], QItemSelectionModel::Select);
    }
    // Checked before the pick, since the pick list changes whichever rows are selected.
    QCOMPARE(SelectedRows(list), rows);
    QVERIFY(f.Find<DropDownList>("cmbWeapons")->SetListIndex(choice));
}

} // namespace

// Two of the tests fill a LegendPanel of their own; the others open a map in the main window and
// read the legend of its overview. A slot ending in _data supplies the rows for the slot of the
// same name, which runs once for each row and builds its window and state anew each time.
class LegendPanelTest : public QObject {
    Q_OBJECT

private slots:
    void entriesShowTheirCountsWithNamesOfTheirOwn();
    void delaysShowTheirRange_data();
    void delaysShowTheirRange();
    void legendCountsFollowTheTables_data();
    void legendCountsFollowTheTables();
    void legendClickSelectsExactlyThoseSpawnPoints_data();
    void legendClickSelectsExactlyThoseSpawnPoints();
    void markersAreDrawnInTheColoursOfEachChoice_data();
    void markersAreDrawnInTheColoursOfEachChoice();
    void legendShowsWholeAfterEachChange_data();
    void legendShowsWholeAfterEachChange();
    void delayLegendRunsFromTheLeastToTheGreatestOfTheSettings_data();
    void delayLegendRunsFromTheLeastToTheGreatestOfTheSettings();
    void markersTakeTheirNewColourAtOnce_data();
    void markersTakeTheirNewColourAtOnce();
};

void LegendPanelTest::entriesShowTheirCountsWithNamesOfTheirOwn() {
    core::MapState state;
    core::ResetMapState(state);
    state.WeaponSpawns = {{1, 1, "a"}, {1, 1, "b"}, {1, 0, "c"}};
    // The count is held apart from the table, so both have to be set by hand here.
    state.WeaponSpawnCount = 3;
    // The second item has choice 5, but the item list below has only the entries 0 and 1, so it
    // must turn up as "other".
    state.ItemSpawns = {{1, 1, "d"}, {1, 5, "e"}};
    state.ItemSpawnCount = 2;
    const EntryColours colours(state, {{"None", "weapon_alpha"}, {"", "item_&alpha"}});
    LegendPanel panel;
    std::vector<LegendEntry> clicked;
    // Records the entry handed over with each click, to be compared with the entry that the
    // colours hold.
    panel.EntryClicked = [&clicked](const LegendEntry& entry) { clicked.push_back(entry); };
    panel.ShowEntries(colours);
    panel.show();

    QStringList texts, names;
    for (const QToolButton* button : panel.Buttons()) {
        texts << button->text();
        names << button->accessibleName();
    }
    // The most used entry comes first within its kind. The ampersand is doubled in the text
    // because a tool button takes a single one as the mark of a shortcut letter; the accessible
    // name keeps it single.
    QCOMPARE(texts, (QStringList{"weapon_alpha 2", "None 1", "item_&&alpha 1", "other 1"}));
    QCOMPARE(names,
             (QStringList{"Weapon weapon_alpha, 2 spawn points", "Weapon None, 1 spawn point",
                          "Item item_&alpha, 1 spawn point", "Item other, 1 spawn point"}));
    // A set drops duplicates, so equal sizes prove that no two buttons share a name. The click
    // test finds its button by this name.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    QVERIFY(panel.findChild<QLabel*>("lblLegendWeapons") != nullptr);
    QVERIFY(panel.findChild<QLabel*>("lblLegendItems") != nullptr);

    // The two weapon entries come first, so the button at index 2 is the first item entry.
    QTest::mouseClick(panel.Buttons()[2], Qt::LeftButton);
    QCOMPARE(clicked.size(), std::size_t{1});
    QCOMPARE(clicked.front(), colours.Entries(core::ItemKind).front());

    // Shown anew, the old buttons are gone.
    panel.ShowEntries(EntryColours());
    QVERIFY(panel.Buttons().empty());
    // Looks among the children as well, so buttons that were merely hidden, or that still waited
    // as children to be deleted later, would fail here.
    QVERIFY(panel.findChildren<QToolButton*>().isEmpty());
}

void LegendPanelTest::delaysShowTheirRange_data() {
    QTest::addColumn<int>("least");
    QTest::addColumn<int>("greatest");
    QTest::addColumn<QString>("text");
    QTest::newRow("a range") << 1 << 60 << "Delay 1 to 60";
    // With equal ends the text gives a single number in place of a range.
    QTest::newRow("one delay") << 5 << 5 << "Delay 5";
}

void LegendPanelTest::delaysShowTheirRange() {
    QFETCH(int, least);
    QFETCH(int, greatest);
    QFETCH(QString, text);
    LegendPanel panel;
    panel.ShowDelays(least, greatest);
    panel.show();
    QCOMPARE(panel.DelayText(), text);
    QVERIFY(panel.Buttons().empty());
    const QLabel* ramp = panel.findChild<QLabel*>("picLegendRamp");
    QVERIFY(ramp != nullptr);
    const QImage picture = ramp->pixmap().toImage();
    // The first and the last column are sampled at half height, so the ramp must reach the colours
    // of the least and the greatest delay at its very edges.
    const QRgb left = picture.pixel(0, picture.height() / 2);
    const QRgb right = picture.pixel(picture.width() - 1, picture.height() / 2);
    // Compared as names such as "#440154", which leave out the alpha value and can be read in a
    // failure message.
    QCOMPARE(QColor::fromRgb(left).name(),
             QColor::fromRgb(DelayColour(least, least, greatest)).name());
    QCOMPARE(QColor::fromRgb(right).name(),
             QColor::fromRgb(DelayColour(greatest, least, greatest)).name());
}

// The steps of a row run in order on the same map, and the legend is checked after each of them.
// An empty list checks only the state that all rows start from.
void LegendPanelTest::legendCountsFollowTheTables_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("as opened") << QStringList{};
    QTest::newRow("a group edit of the pick list") << QStringList{"pick"};
    QTest::newRow("a group edit of the delay") << QStringList{"delay"};
    QTest::newRow("the edit taken back") << QStringList{"pick", "undo"};
    QTest::newRow("taken back and made again") << QStringList{"pick", "undo", "redo"};
    QTest::newRow("a loadout imported") << QStringList{"pick", "import"};
    QTest::newRow("the import taken back") << QStringList{"pick", "import", "undo"};
    QTest::newRow("reloaded without two spawn points") << QStringList{"pick", "reload"};
    QTest::newRow("the reload taken back") << QStringList{"pick", "reload", "undo"};
}

void LegendPanelTest::legendCountsFollowTheTables() {
    QFETCH(QStringList, steps);
    MainFixture f(TenWeaponSettings());
    // The path is kept because the reload step writes a smaller map under the same file name.
    const QString map = f.OpenVmf(Rows(12, 3));
    MapOverview* overview = ShowOverview(f, "mnuColourByEntry");
    QVERIFY(overview != nullptr);
    // Eleven entries in use: w_0 to w_9 each an entry of its own, w_10 and w_11 None; i_0 takes
    // item_alpha.
    for (int row = 0; row < 10; ++row) {
        // The overview is already open, so each of these ten picks must reach the legend by
        // itself.
        PickForWeapons(f, {row}, row + 1);
    }
    ClickEntry(f.Find<QListWidget>("lstItems"), 0);
    QVERIFY(f.Find<DropDownList>("cmbItem")->SetListIndex(1));
    VerifyLegendTellsTables(f, *overview);
    // None has two spawn points and the ten weapons one each. Eight entries are named, None and
    // seven weapons, which makes 2 + 7 = 9 of 12 and leaves 3.
    QCOMPARE(LegendCounts(*overview, core::WeaponKind)["other"], 3);

    // Built before the first step, so an import after "pick" brings back the choices from before
    // that pick.
    const std::string loadout =
        loadout::BuildLoadoutText(
            f.state, {{"None", "weapon_1", "weapon_2", "weapon_3", "weapon_4", "weapon_5",
                       "weapon_6", "weapon_7", "weapon_8", "weapon_9", "weapon_10"},
                      {"None", "item_alpha"}}) +
        "\r\n";
    for (const QString& step : steps) {
        if (step == "pick") {
            // Together with w_4 that makes five of weapon_5. With None twice and weapon_6 to
            // weapon_10 once each, seven entries cover all twelve, so the "other" line must go.
            PickForWeapons(f, {0, 1, 2, 3}, 5); // weapon_5 four more times
        } else if (step == "delay") {
            // The pick leaves w_0 and w_1 selected, and the scroll bar then sets the delay of
            // both. The change of delay must leave the counts alone.
            PickForWeapons(f, {0, 1}, 1);
            QVERIFY(f.Find<ScrollBar>("scrWeapon")->SetValue(30));
        } else if (step == "undo") {
            f.Action("mnuUndo")->trigger();
        } else if (step == "redo") {
            f.Action("mnuRedo")->trigger();
        } else if (step == "import") {
            f.window->ImportLoadout(WriteFile(f.dir, "saved.txt", loadout));
        } else if (step == "reload") {
            std::vector<Spawner> fewer = Rows(12, 3);
            // Erasing w_4 moves the items up by one, from index 12 to index 11, so the second
            // erase hits i_0. The two lines cannot change places without new indexes.
            fewer.erase(fewer.begin() + 4);  // w_4
            fewer.erase(fewer.begin() + 11); // i_0
            WriteFile(f.dir, QFileInfo(map).fileName(), MakeVmf(fewer));
            f.Action("mnuReload")->trigger();
            QCOMPARE(f.state.WeaponSpawnCount, 11);
        }
        VerifyLegendTellsTables(f, *overview);
    }
    QCOMPARE(Legend(*overview)->isVisible(), true);
}

// Each row gives the accessible name of a button and the rows selected in both lists after the
// click. The list of the other kind must keep what was selected before: row 4 for weapons, row 2
// for items.
void LegendPanelTest::legendClickSelectsExactlyThoseSpawnPoints_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<std::vector<int>>("weapons");
    QTest::addColumn<std::vector<int>>("items");
    QTest::newRow("an entry of weapons")
        << "Weapon weapon_1, 3 spawn points" << std::vector<int>{0, 1, 11} << std::vector<int>{2};
    QTest::newRow("None of weapons")
        << "Weapon None, 1 spawn point" << std::vector<int>{10} << std::vector<int>{2};
    QTest::newRow("other of weapons")
        << "Weapon other, 2 spawn points" << std::vector<int>{8, 9} << std::vector<int>{2};
    QTest::newRow("an entry of items")
        << "Item item_alpha, 2 spawn points" << std::vector<int>{4} << std::vector<int>{0, 1};
}

void LegendPanelTest::legendClickSelectsExactlyThoseSpawnPoints() {
    QFETCH(QString, line);
    QFETCH(std::vector<int>, weapons);
    QFETCH(std::vector<int>, items);
    MainFixture f(TenWeaponSettings());
    f.OpenVmf(Rows(12, 3));
    // weapon_1 three times; None and weapon_2 to weapon_9 once each, of which weapon_8 and
    // weapon_9 (the last in the pick list) are beyond the eight most used.
    const std::vector<int> choices{1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1};
    // Nine entries share a count of one, and only seven of them fit beside weapon_1. The earlier
    // ones in the pick list get the places, so rows 8 and 9 fall under "other".
    for (std::size_t row = 0; row < choices.size(); ++row) {
        f.SetValues(core::WeaponKind, row, std::nullopt, choices[row]);
    }
    f.SetValues(core::ItemKind, 0, std::nullopt, 1);
    f.SetValues(core::ItemKind, 1, std::nullopt, 1);
    MapOverview* overview = ShowOverview(f, "mnuColourByEntry");
    QVERIFY(overview != nullptr);
    // What the user had selected before the click.
    f.Find<QListWidget>("lstWeapons")->setCurrentRow(4, QItemSelectionModel::ClearAndSelect);
    f.Find<QListWidget>("lstItems")->setCurrentRow(2, QItemSelectionModel::ClearAndSelect);
    // Setting up the map may have made steps already, so the count after the click is compared
    // with this one and not with zero.
    const int steps = f.window->History().Stack().count();

    QToolButton* button = nullptr;
    for (QToolButton* candidate : Legend(*overview)->Buttons()) {
        if (candidate->accessibleName() == line) {
            button = candidate;
        }
    }
    QVERIFY2(button != nullptr, qPrintable(line));
    QTest::mouseClick(button, Qt::LeftButton);

    QCOMPARE(SelectedRows(f.Find<QListWidget>("lstWeapons")), weapons);
    QCOMPARE(SelectedRows(f.Find<QListWidget>("lstItems")), items);
    QCOMPARE(f.window->History().Stack().count(), steps); // a selection is no step
    // The markers show the selection, and the editing group sets them all at once.
    for (const OverviewCanvas::Marker& marker : overview->Canvas()->Markers()) {
        const std::vector<int>& rows = marker.Kind == core::WeaponKind ? weapons : items;
        QCOMPARE(overview->Canvas()->IsSelected(marker),
                 std::find(rows.begin(), rows.end(), marker.Row) != rows.end());
    }
    const bool weaponLine = line.startsWith("Weapon");
    // The map opens with every delay at 1, so a delay of 44 can only come from this edit.
    QVERIFY(f.Find<ScrollBar>(weaponLine ? "scrWeapon" : "scrItem")->SetValue(44));
    const std::vector<int>& set = weaponLine ? weapons : items;
    const core::SpawnKind kind = weaponLine ? core::WeaponKind : core::ItemKind;
    for (std::size_t i = 0; i < f.state.SpawnCount(kind); ++i) {
        const bool inSet = std::find(set.begin(), set.end(), int(i)) != set.end();
        // Comparing the two truths checks both directions: each row of the set got the delay, and
        // no row outside it did.
        QCOMPARE(f.state.Table(kind)[i].Delay == 44, inSet);
    }
}

void LegendPanelTest::markersAreDrawnInTheColoursOfEachChoice_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("weapons"); // w_0 to w_3
    QTest::addColumn<QStringList>("items");   // i_0 to i_1
    QTest::addColumn<QString>("delays");      // the legend's delays; empty: no delay legend
    // w_0 and w_1 weapon_alpha, delays 1 and 60; w_2 weapon_beta, delay 30; w_3 None, delay 1;
    // i_0 item_alpha, delay 60; i_1 None, delay 1.
    QTest::newRow("Kind") << "mnuColourByKind"
                          << QStringList{"#d55e00", "#d55e00", "#d55e00", "#d55e00"}
                          << QStringList{"#0072b2", "#0072b2"} << "";
    // The colour belongs to the entry, not to its rank by use: None is #d55e00 here, where
    // weapon_alpha is used more, and also in markersTakeTheirNewColourAtOnce, where None is the
    // only entry.
    QTest::newRow("Weapon or item")
        << "mnuColourByEntry" << QStringList{"#0072b2", "#0072b2", "#009e73", "#d55e00"}
        << QStringList{"#0072b2", "#d55e00"} << "";
    // Delay 30 lies at 29/59 of the way from 1 to 60, a little under the middle, so its colour is
    // close to the #21918c that a single delay gets.
    QTest::newRow("Delay") << "mnuColourByDelay"
                           << QStringList{"#440154", "#fde725", "#228f8c", "#440154"}
                           << QStringList{"#fde725", "#440154"} << "Delay 1 to 60";
}

void LegendPanelTest::markersAreDrawnInTheColoursOfEachChoice() {
    QFETCH(QString, action);
    QFETCH(QStringList, weapons);
    QFETCH(QStringList, items);
    QFETCH(QString, delays);
    MainFixture f;
    f.OpenVmf(Rows(4, 2));
    // Each pair is the delay and then the choice.
    const std::vector<std::pair<int, int>> weaponValues{{1, 1}, {60, 1}, {30, 2}, {1, 0}};
    for (std::size_t row = 0; row < weaponValues.size(); ++row) {
        f.SetValues(core::WeaponKind, row, weaponValues[row].first, weaponValues[row].second);
    }
    f.SetValues(core::ItemKind, 0, 60, 1);
    f.SetValues(core::ItemKind, 1, 1, 0);
    // Opened in another colouring first: the choice is followed at once.
    MapOverview* overview =
        ShowOverview(f, action == "mnuColourByKind" ? "mnuColourByDelay" : "mnuColourByKind");
    QVERIFY(overview != nullptr);
    f.Action(action)->trigger();
    // Selected markers are drawn in a colour of their own, which would hide the one under test.
    f.Find<QListWidget>("lstWeapons")->clearSelection();
    f.Find<QListWidget>("lstItems")->clearSelection();

    OverviewCanvas* canvas = overview->Canvas();
    const QImage picture = canvas->grab().toImage();
    // The grabbed picture includes the legend, so a marker beneath it would show the legend's
    // pixels. A hidden legend gives an empty rectangle, which contains no point.
    const QRect legend = Legend(*overview)->isVisible() ? Legend(*overview)->geometry() : QRect();
    for (const OverviewCanvas::Marker& marker : canvas->Markers()) {
        const QPoint at = canvas->ScreenOf(marker).toPoint();
        QVERIFY(!legend.contains(at));
        const QStringList& expected = marker.Kind == core::WeaponKind ? weapons : items;
        QCOMPARE(QColor::fromRgb(picture.pixel(at)).name(),
                 expected[static_cast<qsizetype>(marker.Row)]);
    }
    QCOMPARE(Legend(*overview)->isVisible(), action != "mnuColourByKind");
    QCOMPARE(Legend(*overview)->DelayText(), delays);
}

void LegendPanelTest::legendShowsWholeAfterEachChange_data() {
    // The choices are made one after the other in the same overview, so lines left over from an
    // earlier colouring would show in the final number.
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<int>("rows"); // the legend's lines in the end; 0: no legend
    // Entries: Weapons, None, weapon_alpha, Items, None. Delays: Delay, the ramp, the range.
    QTest::newRow("entries, then delays")
        << QStringList{"mnuColourByEntry", "mnuColourByDelay"} << 3;
    QTest::newRow("delays, then entries")
        << QStringList{"mnuColourByDelay", "mnuColourByEntry"} << 5;
    QTest::newRow("entries, kind, entries again")
        << QStringList{"mnuColourByEntry", "mnuColourByKind", "mnuColourByEntry"} << 5;
    QTest::newRow("delays, then kind") << QStringList{"mnuColourByDelay", "mnuColourByKind"} << 0;
    QTest::newRow("an edit adds a line") << QStringList{"mnuColourByEntry", "edit"} << 6;
}

void LegendPanelTest::legendShowsWholeAfterEachChange() {
    QFETCH(QStringList, choices);
    QFETCH(int, rows);
    MainFixture f;
    f.OpenVmf(Rows(4, 2));
    // One weapon gets weapon_alpha and the other three stay at None, which gives the two weapon
    // lines that the expected numbers count on.
    f.SetValues(core::WeaponKind, 1, std::nullopt, 1);
    MapOverview* overview = ShowOverview(f, "mnuColourByKind");
    QVERIFY(overview != nullptr);
    for (const QString& choice : choices) {
        if (choice == "edit") {
            PickForWeapons(f, {2}, 2); // weapon_beta
        } else {
            f.Action(choice)->trigger();
        }
        // Lets posted events, such as those of the layout, run before the next choice, as they
        // would between two actions of a user.
        QCoreApplication::processEvents();
    }
    LegendPanel* legend = Legend(*overview);
    QCOMPARE(legend->isVisible(), rows > 0);
    if (rows == 0) {
        return;
    }
    // Every line stands inside the legend, none cut off, and the legend in the canvas's top right.
    QList<QWidget*> lines;
    // The search goes through all levels below the panel. Only visible labels and buttons count as
    // lines, so plain container widgets are left out.
    for (QWidget* line : legend->findChildren<QWidget*>()) {
        if ((qobject_cast<QLabel*>(line) != nullptr ||
             qobject_cast<QToolButton*>(line) != nullptr) &&
            line->isVisible()) {
            lines << line;
        }
    }
    QCOMPARE(lines.size(), rows);
    const QRect inside = legend->rect();
    for (const QWidget* line : lines) {
        // A line may sit in a nested widget, so its corner is mapped to the legend before the two
        // rectangles are compared.
        const QRect at(line->mapTo(legend, QPoint(0, 0)), line->size());
        QVERIFY2(inside.contains(at), qPrintable(line->objectName()));
        // A line narrower than its size hint could cut off its text even though it lies inside the
        // legend.
        QVERIFY(line->width() >= line->sizeHint().width());
    }
    const QRect canvas = overview->Canvas()->rect();
    QVERIFY(canvas.contains(legend->geometry()));
    QVERIFY(legend->geometry().right() > canvas.width() - 20);
    QVERIFY(legend->geometry().top() < 20);
}

// With min above max, as in 20 and 5, the legend still runs upwards, while a spawn point at min
// has the greatest delay and so the last colour of the ramp.
void LegendPanelTest::delayLegendRunsFromTheLeastToTheGreatestOfTheSettings_data() {
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("legend");
    QTest::addColumn<QString>("least"); // the colour of a spawn point at min
    QTest::newRow("1 to 60") << 1 << 60 << "Delay 1 to 60"
                             << "#440154";
    QTest::newRow("counting down") << 20 << 5 << "Delay 5 to 20"
                                   << "#fde725";
    QTest::newRow("one delay") << 7 << 7 << "Delay 7"
                               << "#21918c";
}

void LegendPanelTest::delayLegendRunsFromTheLeastToTheGreatestOfTheSettings() {
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QString, legend);
    QFETCH(QString, least);
    MainFixture f("[weapons]\r\ncount=2\r\n0=None\r\n1=weapon_alpha\r\n[items]\r\ncount=1\r\n"
                  "0=None\r\n[entdelay]\r\nmin=" +
                  std::to_string(min) + "\r\nmax=" + std::to_string(max) + "\r\n");
    // The map has no items, so the first marker below is a weapon and its row can be looked up in
    // the weapon table.
    f.OpenVmf(Rows(2, 0));
    MapOverview* overview = ShowOverview(f, "mnuColourByDelay");
    QVERIFY(overview != nullptr);
    QCOMPARE(Legend(*overview)->DelayText(), legend);
    // A map opens with every spawn point at min.
    f.Find<QListWidget>("lstWeapons")->clearSelection();
    const OverviewCanvas::Marker& marker = overview->Canvas()->Markers().front();
    QCOMPARE(f.state.Table(marker.Kind)[static_cast<std::size_t>(marker.Row)].Delay, min);
    const QImage picture = overview->Canvas()->grab().toImage();
    QCOMPARE(QColor::fromRgb(picture.pixel(overview->Canvas()->ScreenOf(marker).toPoint())).name(),
             least);
}

// The step is one string that is tested by its start and its end: "delay undo" sets the delay and
// then takes it back.
void LegendPanelTest::markersTakeTheirNewColourAtOnce_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("weapons"); // w_0 and w_1 afterwards
    // As opened: every weapon None at delay 1.
    QTest::newRow("by entry, a pick") << "mnuColourByEntry"
                                      << "pick" << QStringList{"#0072b2", "#0072b2"};
    QTest::newRow("by entry, a delay: colours stay")
        << "mnuColourByEntry"
        << "delay" << QStringList{"#d55e00", "#d55e00"};
    QTest::newRow("by delay, a delay") << "mnuColourByDelay"
                                       << "delay" << QStringList{"#fde725", "#fde725"};
    QTest::newRow("by delay, taken back") << "mnuColourByDelay"
                                          << "delay undo" << QStringList{"#440154", "#440154"};
    QTest::newRow("by kind, a pick") << "mnuColourByKind"
                                     << "pick" << QStringList{"#d55e00", "#d55e00"};
}

void LegendPanelTest::markersTakeTheirNewColourAtOnce() {
    QFETCH(QString, action);
    QFETCH(QString, step);
    QFETCH(QStringList, weapons);
    MainFixture f;
    f.OpenVmf(Rows(3, 0));
    MapOverview* overview = ShowOverview(f, action);
    QVERIFY(overview != nullptr);
    // Without a drawing before the change, the picture below would be the first one, and a stale
    // one kept from earlier could not be noticed.
    overview->Canvas()->grab(); // drawn once before the change
    // Both rows already have None, so this pick changes no value. It serves to select them for the
    // edit that follows.
    PickForWeapons(f, {0, 1}, 0);
    if (step.startsWith("pick")) {
        QVERIFY(f.Find<DropDownList>("cmbWeapons")->SetListIndex(1));
    } else {
        // 60 is the greatest delay of the fixture's settings, so by delay both markers must take
        // the last colour of the ramp.
        QVERIFY(f.Find<ScrollBar>("scrWeapon")->SetValue(60));
    }
    if (step.endsWith("undo")) {
        f.Action("mnuUndo")->trigger();
    }
    // w_2 selected (a list always keeps one selected), w_0 and w_1 drawn in their colours.
    f.Find<QListWidget>("lstWeapons")->setCurrentRow(2, QItemSelectionModel::ClearAndSelect);
    const QImage picture = overview->Canvas()->grab().toImage();
    for (const OverviewCanvas::Marker& marker : overview->Canvas()->Markers()) {
        QCOMPARE(overview->Canvas()->IsSelected(marker), marker.Row == 2);
        if (marker.Row == 2) {
            continue;
        }
        QCOMPARE(
            QColor::fromRgb(picture.pixel(overview->Canvas()->ScreenOf(marker).toPoint())).name(),
            weapons[static_cast<qsizetype>(marker.Row)]);
    }
}

// The macro writes a main function that creates the application and runs the slots. The moc output
// is included below it because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_MAIN(LegendPanelTest)
#include "LegendPanelTest.moc"
