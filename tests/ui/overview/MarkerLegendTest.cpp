// The legend of the overview's colours: which entries take a colour, what they count, and which
// spawn points a line of the legend stands for.

#include "ui/overview/MarkerLegend.h"

#include <QColor>
#include <QStringList>
#include <QtTest>

#include <string>
#include <vector>

using namespace tambrix;
using namespace tambrix::ui;

namespace {

/// A pick list of `count` entries named "None", then "weapon_1", "weapon_2", ...
std::vector<std::string> PickList(const std::string& stem, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back(i == 0 ? std::string("None") : stem + "_" + std::to_string(i));
    }
    return names;
}

/// A map whose weapon spawn points have `weapons` as choices and item spawn points `items`; the
/// tables hold a blank entry beyond the counts, as a reading leaves them.
core::MapState MapWith(const std::vector<int>& weapons, const std::vector<int>& items) {
    core::MapState state;
    core::ResetMapState(state);
    state.WeaponSpawns.clear();
    state.ItemSpawns.clear();
    for (std::size_t i = 0; i < weapons.size(); ++i) {
        state.WeaponSpawns.emplace_back(std::int16_t{1}, static_cast<std::int16_t>(weapons[i]),
                                        "w_" + std::to_string(i));
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        state.ItemSpawns.emplace_back(std::int16_t{1}, static_cast<std::int16_t>(items[i]),
                                      "i_" + std::to_string(i));
    }
    state.WeaponSpawnCount = static_cast<std::int32_t>(weapons.size());
    state.ItemSpawnCount = static_cast<std::int32_t>(items.size());
    // Beyond the counts: never counted.
    state.WeaponSpawns.emplace_back(std::int16_t{1}, std::int16_t{1}, "");
    state.ItemSpawns.emplace_back(std::int16_t{1}, std::int16_t{1}, "");
    return state;
}

/// The legend of `kind` as one line: "text count colour" for each entry.
QString Shown(const EntryColours& colours, core::SpawnKind kind) {
    QStringList lines;
    for (const LegendEntry& entry : colours.Entries(kind)) {
        lines << QStringLiteral("%1 %2 %3")
                     .arg(QString::fromStdString(entry.Text))
                     .arg(entry.Count)
                     .arg(QColor::fromRgb(entry.Colour).name());
    }
    return lines.join(QStringLiteral("; "));
}

} // namespace

class MarkerLegendTest : public QObject {
    Q_OBJECT

private slots:
    void mostUsedEntriesTakeTheColours_data();
    void mostUsedEntriesTakeTheColours();
    void markersTakeTheColourOfTheirEntry();
    void aLineStandsForExactlyItsSpawnPoints_data();
    void aLineStandsForExactlyItsSpawnPoints();
};

void MarkerLegendTest::mostUsedEntriesTakeTheColours_data() {
    QTest::addColumn<int>("listSize");
    QTest::addColumn<std::vector<int>>("choices");
    QTest::addColumn<QString>("legend");
    QTest::newRow("nothing spawned") << 3 << std::vector<int>{} << "";
    QTest::newRow("one entry, every spawn point")
        << 3 << std::vector<int>{1, 1, 1} << "weapon_1 3 #d55e00";
    QTest::newRow("None counts as an entry")
        << 3 << std::vector<int>{0, 2, 0} << "None 2 #d55e00; weapon_2 1 #0072b2";
    QTest::newRow("most used first, colours in the order of the pick list")
        << 4 << std::vector<int>{3, 3, 3, 1, 2, 2}
        << "weapon_3 3 #009e73; weapon_2 2 #0072b2; weapon_1 1 #d55e00";
    QTest::newRow("equal counts: the earlier in the pick list first")
        << 4 << std::vector<int>{3, 1, 3, 1} << "weapon_1 2 #d55e00; weapon_3 2 #0072b2";
    // Ten entries in use: entries 1 to 8 are used twice and more, 9 and 10 once.
    QTest::newRow("beyond eight, the rest together as other")
        << 11 << std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 8, 9, 10}
        << "weapon_8 3 #000000; weapon_1 2 #d55e00; weapon_2 2 #0072b2; weapon_3 2 #009e73; "
           "weapon_4 2 #cc79a7; weapon_5 2 #e69f00; weapon_6 2 #56b4e9; weapon_7 2 #f0e442; "
           "other 2 #c8c8c8";
    QTest::newRow("the most used eight need not come first in the pick list")
        << 11 << std::vector<int>{10, 10, 9, 9, 8, 8, 7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 1}
        << "weapon_3 2 #d55e00; weapon_4 2 #0072b2; weapon_5 2 #009e73; weapon_6 2 #cc79a7; "
           "weapon_7 2 #e69f00; weapon_8 2 #56b4e9; weapon_9 2 #f0e442; weapon_10 2 #000000; "
           "other 2 #c8c8c8";
    QTest::newRow("a choice beyond the pick list is other")
        << 3 << std::vector<int>{1, 7, -2, 1} << "weapon_1 2 #d55e00; other 2 #c8c8c8";
    QTest::newRow("an empty pick list: everything is other")
        << 0 << std::vector<int>{0, 1} << "other 2 #c8c8c8";
}

void MarkerLegendTest::mostUsedEntriesTakeTheColours() {
    QFETCH(int, listSize);
    QFETCH(std::vector<int>, choices);
    QFETCH(QString, legend);
    // The same choices for both kinds, each kind named by its own pick list.
    const core::MapState state = MapWith(choices, choices);
    const core::PickLists lists{PickList("weapon", listSize), PickList("item", listSize)};
    const EntryColours colours(state, lists);
    QCOMPARE(Shown(colours, core::WeaponKind), legend);
    QCOMPARE(Shown(colours, core::ItemKind), QString(legend).replace("weapon_", "item_"));
    // Every spawn point is counted once.
    int counted = 0;
    for (const LegendEntry& entry : colours.Entries(core::WeaponKind)) {
        counted += entry.Count;
    }
    QCOMPARE(counted, int(choices.size()));
}

void MarkerLegendTest::markersTakeTheColourOfTheirEntry() {
    const core::MapState state = MapWith({1, 1, 2, 9}, {0});
    const core::PickLists lists{PickList("weapon", 10), PickList("item", 2)};
    const EntryColours colours(state, lists);
    for (const LegendEntry& entry : colours.Entries(core::WeaponKind)) {
        for (const std::int16_t choice : entry.Choices) {
            QCOMPARE(colours.ColourOf(core::WeaponKind, choice), entry.Colour);
        }
    }
    QCOMPARE(colours.ColourOf(core::ItemKind, 0), EntryPalette[0]);
    // An entry nobody spawns, and a choice beyond the pick list, are grey.
    QCOMPARE(colours.ColourOf(core::WeaponKind, 5), OtherEntryColour);
    QCOMPARE(colours.ColourOf(core::WeaponKind, 40), OtherEntryColour);
    QCOMPARE(colours.ColourOf(core::ItemKind, -1), OtherEntryColour);
    QCOMPARE(EntryColours().ColourOf(core::WeaponKind, 1), OtherEntryColour);
}

void MarkerLegendTest::aLineStandsForExactlyItsSpawnPoints_data() {
    QTest::addColumn<std::vector<int>>("choices");
    QTest::addColumn<QString>("line");
    QTest::addColumn<std::vector<std::uint32_t>>("positions");
    const std::vector<int> nine{1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 1, 12};
    QTest::newRow("one entry") << nine << "weapon_1" << std::vector<std::uint32_t>{0, 10};
    QTest::newRow("the most used") << nine << "weapon_9" << std::vector<std::uint32_t>{8, 9};
    // Entries 7 and 8 are the last of the equals; 12 lies beyond the pick list.
    QTest::newRow("other: the rest, and choices beyond the pick list")
        << nine << "other" << std::vector<std::uint32_t>{7, 11};
}

void MarkerLegendTest::aLineStandsForExactlyItsSpawnPoints() {
    QFETCH(std::vector<int>, choices);
    QFETCH(QString, line);
    QFETCH(std::vector<std::uint32_t>, positions);
    const core::MapState state = MapWith(choices, {});
    const EntryColours colours(state, {PickList("weapon", 11), PickList("item", 2)});
    const std::vector<LegendEntry>& entries = colours.Entries(core::WeaponKind);
    const auto it = std::find_if(entries.begin(), entries.end(), [&line](const LegendEntry& e) {
        return QString::fromStdString(e.Text) == line;
    });
    QVERIFY2(it != entries.end(), qPrintable(Shown(colours, core::WeaponKind)));
    QCOMPARE(PositionsOf(state, *it), positions);
    QCOMPARE(it->Count, int(positions.size()));
}

QTEST_GUILESS_MAIN(MarkerLegendTest)
#include "MarkerLegendTest.moc"
