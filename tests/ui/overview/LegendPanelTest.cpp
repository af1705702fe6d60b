// The legend of the Map Overview: what it shows of each colouring, the buttons of its entries,
// and, in the overview of an open map, the counts it follows and the spawn points it selects.

#include "ui/overview/LegendPanel.h"

#include "UiTestSupport.h"

#include <QLabel>
#include <QSet>
#include <QToolButton>
#include <QtTest>

using namespace tambrix;
using namespace tambrix::ui;
using namespace tambrix::ui::test;

class LegendPanelTest : public QObject {
    Q_OBJECT

private slots:
    void entriesShowTheirCountsWithNamesOfTheirOwn();
    void delaysShowTheirRange_data();
    void delaysShowTheirRange();
};

void LegendPanelTest::entriesShowTheirCountsWithNamesOfTheirOwn() {
    core::MapState state;
    core::ResetMapState(state);
    state.WeaponSpawns = {{1, 1, "a"}, {1, 1, "b"}, {1, 0, "c"}};
    state.WeaponSpawnCount = 3;
    state.ItemSpawns = {{1, 1, "d"}, {1, 5, "e"}};
    state.ItemSpawnCount = 2;
    const EntryColours colours(state, {{"None", "weapon_alpha"}, {"", "item_&alpha"}});
    LegendPanel panel;
    std::vector<LegendEntry> clicked;
    panel.EntryClicked = [&clicked](const LegendEntry& entry) { clicked.push_back(entry); };
    panel.ShowEntries(colours);
    panel.show();

    QStringList texts, names;
    for (const QToolButton* button : panel.Buttons()) {
        texts << button->text();
        names << button->accessibleName();
    }
    QCOMPARE(texts, (QStringList{"weapon_alpha 2", "None 1", "item_&&alpha 1", "other 1"}));
    QCOMPARE(names,
             (QStringList{"Weapon weapon_alpha, 2 spawn points", "Weapon None, 1 spawn point",
                          "Item item_&alpha, 1 spawn point", "Item other, 1 spawn point"}));
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    QVERIFY(panel.findChild<QLabel*>("lblLegendWeapons") != nullptr);
    QVERIFY(panel.findChild<QLabel*>("lblLegendItems") != nullptr);

    QTest::mouseClick(panel.Buttons()[2], Qt::LeftButton);
    QCOMPARE(clicked.size(), std::size_t{1});
    QCOMPARE(clicked.front(), colours.Entries(core::ItemKind).front());

    // Shown anew, the old buttons are gone.
    panel.ShowEntries(EntryColours());
    QVERIFY(panel.Buttons().empty());
    QVERIFY(panel.findChildren<QToolButton*>().isEmpty());
}

void LegendPanelTest::delaysShowTheirRange_data() {
    QTest::addColumn<int>("least");
    QTest::addColumn<int>("greatest");
    QTest::addColumn<QString>("text");
    QTest::newRow("a range") << 1 << 60 << "Delay 1 to 60";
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
    const QRgb left = picture.pixel(0, picture.height() / 2);
    const QRgb right = picture.pixel(picture.width() - 1, picture.height() / 2);
    QCOMPARE(QColor::fromRgb(left).name(),
             QColor::fromRgb(DelayColour(least, least, greatest)).name());
    QCOMPARE(QColor::fromRgb(right).name(),
             QColor::fromRgb(DelayColour(greatest, least, greatest)).name());
}

QTEST_MAIN(LegendPanelTest)
#include "LegendPanelTest.moc"
