// Selecting several spawn points in a spawn list: Ctrl, Shift, Ctrl+A and the context menu, and a
// selection that never becomes empty once made; entries without a name drawn as such.

#include "ui/widgets/SpawnList.h"

#include "UiTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QTimer>
#include <QtTest>

#include <algorithm>

using namespace tambrix;
using namespace tambrix::ui;
using test::MainFixture;
using test::Spawner;

namespace {

// Five weapon spawn points; three of them share the name "a".
const std::vector<Spawner> Five = {{"qm_weaponspawner", "a"},
                                   {"qm_weaponspawner", "b"},
                                   {"qm_weaponspawner", "a"},
                                   {"qm_weaponspawner", "c"},
                                   {"qm_weaponspawner", "a"}};

QList<int> Selected(const QListWidget* list) {
    QList<int> rows;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->isSelected()) {
            rows << row;
        }
    }
    return rows;
}

void Click(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = {},
           Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(list->viewport(), button, modifiers,
                      list->visualItemRect(list->item(row)).center());
}

/// What one entry of a shown list draws besides the list's background.
struct EntryInk {
    int pixels = 0;       ///< pixels that differ from the background
    int darkest = 255;    ///< the least of red, green and blue over those pixels
    int widestSpread = 0; ///< the largest difference between red, green and blue of one of them
};

EntryInk InkOf(QListWidget* list, int row) {
    const QImage image = list->viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QRect rect = list->visualItemRect(list->item(row));
    const QColor background =
        image.pixelColor(qRound((rect.right() - 1) * ratio), qRound(rect.center().y() * ratio));
    EntryInk ink;
    for (int y = qRound(rect.top() * ratio); y < qRound((rect.bottom() + 1) * ratio); ++y) {
        for (int x = qRound(rect.left() * ratio); x < qRound((rect.right() + 1) * ratio); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (ColourDistance(c, background) < 30) {
                continue;
            }
            ++ink.pixels;
            ink.darkest = std::min({ink.darkest, c.red(), c.green(), c.blue()});
            ink.widestSpread =
                std::max(ink.widestSpread, std::max({c.red(), c.green(), c.blue()}) -
                                               std::min({c.red(), c.green(), c.blue()}));
        }
    }
    return ink;
}

} // namespace

class SpawnListTest : public QObject {
    Q_OBJECT

private slots:
    void selectsByMouseAndKeys_data();
    void selectsByMouseAndKeys();
    void contextMenuSelects_data();
    void contextMenuSelects();
    void entryWithoutNameShowsGreyNoName();
};

void SpawnListTest::selectsByMouseAndKeys_data() {
    QTest::addColumn<QString>("steps"); // click N, ctrl N, shift N, down, shift-down, ctrl-a, below
    QTest::addColumn<QList<int>>("selected");

    QTest::newRow("ctrl-click-adds") << "click 0, ctrl 2" << QList<int>{0, 2};
    QTest::newRow("ctrl-click-removes") << "click 0, ctrl 2, ctrl 0" << QList<int>{2};
    QTest::newRow("ctrl-click-on-the-only-entry") << "click 1, ctrl 1" << QList<int>{1};
    QTest::newRow("shift-click-range") << "click 1, shift 3" << QList<int>{1, 2, 3};
    QTest::newRow("shift-click-backwards") << "click 3, shift 0" << QList<int>{0, 1, 2, 3};
    QTest::newRow("shift-arrow-extends")
        << "click 1, shift-down, shift-down" << QList<int>{1, 2, 3};
    QTest::newRow("arrow-moves-one") << "click 1, shift 3, down" << QList<int>{4};
    QTest::newRow("ctrl-a-all") << "click 2, ctrl-a" << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("click-below-keeps-many") << "click 0, ctrl 3, below" << QList<int>{0, 3};
}

void SpawnListTest::selectsByMouseAndKeys() {
    QFETCH(QString, steps);
    QFETCH(QList<int>, selected);

    MainFixture f;
    f.OpenVmf(Five);
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    auto* list = f.Find<QListWidget>("lstWeapons");
    for (const QString& step : steps.split(QStringLiteral(", "))) {
        const QStringList words = step.split(QLatin1Char(' '));
        const int row = words.size() > 1 ? words[1].toInt() : -1;
        if (words[0] == QStringLiteral("click")) {
            Click(list, row);
        } else if (words[0] == QStringLiteral("ctrl")) {
            Click(list, row, Qt::ControlModifier);
        } else if (words[0] == QStringLiteral("shift")) {
            Click(list, row, Qt::ShiftModifier);
        } else if (words[0] == QStringLiteral("down")) {
            QTest::keyClick(list, Qt::Key_Down);
        } else if (words[0] == QStringLiteral("shift-down")) {
            QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
        } else if (words[0] == QStringLiteral("ctrl-a")) {
            QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        } else if (words[0] == QStringLiteral("below")) {
            const QRect last = list->visualItemRect(list->item(list->count() - 1));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              QPoint(last.center().x(), last.bottom() + 10));
        } else {
            QFAIL(qPrintable(step));
        }
    }
    QCOMPARE(Selected(list), selected);
}

void SpawnListTest::contextMenuSelects_data() {
    QTest::addColumn<int>("clicked"); // the entry under the right click
    QTest::addColumn<QString>("action");
    QTest::addColumn<QList<int>>("selected");

    QTest::newRow("select-all") << 3 << "mnuSelectAll" << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("same-name-shared") << 2 << "mnuSelectSameName" << QList<int>{0, 2, 4};
    QTest::newRow("same-name-unique") << 1 << "mnuSelectSameName" << QList<int>{1};
}

void SpawnListTest::contextMenuSelects() {
    QFETCH(int, clicked);
    QFETCH(QString, action);
    QFETCH(QList<int>, selected);

    MainFixture f;
    f.OpenVmf(Five);
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    auto* list = f.Find<QListWidget>("lstWeapons");
    Click(list, 3);
    // The user right-clicks the entry; the menu runs its own loop until an item is chosen.
    QStringList captions;
    QTimer::singleShot(0, f.window.get(), [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        for (QAction* item : menu->actions()) {
            captions << item->text();
        }
        auto* chosen = menu->findChild<QAction*>(action);
        QVERIFY(chosen != nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    });
    const QPoint at = list->visualItemRect(list->item(clicked)).center();
    Click(list, clicked, {}, Qt::RightButton);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &menuEvent);

    QCOMPARE(captions, (QStringList{"Select All", "Select Same Name"}));
    QCOMPARE(Selected(list), selected);
}

// A spawn point whose uniquename is empty reads "(no name)" in grey, not as an empty row; the
// entry's text stays empty, as the name in the map and in the loadout is.
void SpawnListTest::entryWithoutNameShowsGreyNoName() {
    MainFixture f;
    f.OpenVmf({{"qm_weaponspawner", ""}, {"qm_weaponspawner", "hall"}});
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QCoreApplication::processEvents(); // the list lays out its entries
    auto* list = f.Find<QListWidget>("lstWeapons");
    QCOMPARE(list->count(), 2);

    QCOMPARE(list->item(0)->text(), QString());
    QCOMPARE(f.state.WeaponSpawns[0].UniqueName, std::string());
    const EntryInk nameless = InkOf(list, 0);
    const EntryInk named = InkOf(list, 1);
    // Grey letters: drawn, nowhere darker than a mid grey, without colour.
    QVERIFY2(nameless.pixels >= 20, qPrintable(QString::number(nameless.pixels)));
    QVERIFY2(nameless.darkest >= 100 && nameless.darkest <= 160,
             qPrintable(QString::number(nameless.darkest)));
    QVERIFY2(nameless.widestSpread <= 16, qPrintable(QString::number(nameless.widestSpread)));
    // A name keeps the list's own, dark text.
    QVERIFY2(named.darkest < 60, qPrintable(QString::number(named.darkest)));

    // Selected, it keeps its text empty and is still drawn.
    Click(list, 0);
    QCOMPARE(list->currentItem()->text(), QString());
    QCOMPARE(list->item(0)->text(), QString());
}

QTEST_MAIN(SpawnListTest)
#include "SpawnListTest.moc"
