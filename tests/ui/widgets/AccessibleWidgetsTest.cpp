// What a screen reader learns of our own controls: the delay scroll bar, the drop-down list and
// the spawn list, each on its own.

#include "UiTestSupport.h"

#include "ui/widgets/DropDownList.h"
#include "ui/widgets/ScrollBar.h"
#include "ui/widgets/SpawnList.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QSignalSpy>
#include <QtTest>

using namespace tambrix;
using namespace tambrix::ui;

class AccessibleWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void scrollBarTellsItsValue_data();
    void scrollBarTellsItsValue();
    void scrollBarTakesNoValueWhileDisabled();
    void dropDownListKeepsItsName();
    void spawnListNamesEmptyEntries();
};

void AccessibleWidgetsTest::scrollBarTellsItsValue_data() {
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");      // pressed once at `start`
    QTest::addColumn<int>("afterKey"); // the value the reader then hears
    QTest::addColumn<int>("set");      // set through the reader
    QTest::addColumn<int>("afterSet"); // the value it then has

    QTest::newRow("1 to 60") << 1 << 60 << 5 << int{Qt::Key_Right} << 6 << 30 << 30;
    QTest::newRow("below zero") << -10 << 10 << -3 << int{Qt::Key_Left} << -4 << 7 << 7;
    QTest::newRow("page down steps by one") << 1 << 60 << 5 << int{Qt::Key_PageDown} << 6 << 2 << 2;
    QTest::newRow("past the greatest") << 1 << 60 << 5 << int{Qt::Key_End} << 60 << 99 << 60;
    QTest::newRow("below the least") << 1 << 60 << 5 << int{Qt::Key_Home} << 1 << -4 << 1;
    // The least value at the left end lies above the greatest at the right: the reader hears
    // delays, never the slider's positions underneath.
    QTest::newRow("counting down") << 40 << 10 << 25 << int{Qt::Key_Right} << 24 << 12 << 12;
    QTest::newRow("counting down to the end")
        << 40 << 10 << 25 << int{Qt::Key_End} << 10 << 50 << 40;
    QTest::newRow("full 16-bit range")
        << -32768 << 32767 << 0 << int{Qt::Key_Home} << -32768 << 32767 << 32767;
}

void AccessibleWidgetsTest::scrollBarTellsItsValue() {
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, afterKey);
    QFETCH(int, set);
    QFETCH(int, afterSet);
    ScrollBar bar;
    bar.SetMin(static_cast<std::int16_t>(min));
    bar.SetMax(static_cast<std::int16_t>(max));
    QVERIFY(bar.SetValue(static_cast<std::int16_t>(start)));
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));

    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&bar);
    QCOMPARE(reader->role(), QAccessible::ScrollBar);
    QAccessibleValueInterface* value = reader->valueInterface();
    QVERIFY(value != nullptr);
    QCOMPARE(value->minimumValue().toInt(), std::min(min, max));
    QCOMPARE(value->maximumValue().toInt(), std::max(min, max));
    QCOMPARE(value->minimumStepSize().toInt(), 1);
    QCOMPARE(value->currentValue().toInt(), start);
    QCOMPARE(reader->text(QAccessible::Value), QString::number(start));

    // The keys keep their steps, and the reader hears where they went.
    QTest::keyClick(&bar, static_cast<Qt::Key>(key));
    QCOMPARE(int{bar.Value()}, afterKey);
    QCOMPARE(value->currentValue().toInt(), afterKey);

    // A value set through the reader moves the bar as a key does, into its range, and raises
    // Change once.
    const QSignalSpy changes(&bar, &ScrollBar::Change);
    value->setCurrentValue(set);
    QCOMPARE(int{bar.Value()}, afterSet);
    QCOMPARE(value->currentValue().toInt(), afterSet);
    QCOMPARE(reader->text(QAccessible::Value), QString::number(afterSet));
    QCOMPARE(changes.count(), afterSet == afterKey ? 0 : 1);
}

void AccessibleWidgetsTest::scrollBarTakesNoValueWhileDisabled() {
    ScrollBar bar;
    bar.setEnabled(false);
    const QSignalSpy changes(&bar, &ScrollBar::Change);
    QAccessible::queryAccessibleInterface(&bar)->valueInterface()->setCurrentValue(30);
    QCOMPARE(int{bar.Value()}, 1);
    QCOMPARE(changes.count(), 0);
}

void AccessibleWidgetsTest::dropDownListKeepsItsName() {
    DropDownList list;
    list.setAccessibleName(QStringLiteral("Weapon"));
    list.AddEntries({QStringLiteral("None"), QStringLiteral("weapon_alpha")});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&list);
    QCOMPARE(reader->role(), QAccessible::ComboBox);
    QCOMPARE(reader->childCount(), 1);
    QAccessibleInterface* entries = reader->child(0);
    QCOMPARE(entries->role(), QAccessible::List);
    QCOMPARE(entries->parent(), reader);
    QCOMPARE(reader->indexOfChild(entries), 0);
    const auto chosen = [entries] {
        QStringList names;
        for (int i = 0; i < entries->childCount(); ++i) {
            if (entries->child(i)->state().selected) {
                names << entries->child(i)->text(QAccessible::Name);
            }
        }
        return names;
    };
    for (const int index : {1, 0, -1}) {
        QVERIFY(list.SetListIndex(index));
        // Named as before whatever is chosen; the choice is the value, and the one entry
        // selected in the list of entries, also while that list is closed.
        QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Weapon"));
        QCOMPARE(reader->text(QAccessible::Value), list.currentText());
        QCOMPARE(chosen(), index < 0 ? QStringList() : QStringList{list.itemText(index)});
    }
    // The reader opens and closes the list as a click does.
    QAccessibleActionInterface* actions = reader->actionInterface();
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    QVERIFY(!reader->state().expanded);
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    QTRY_VERIFY(list.view()->isVisible());
    QVERIFY(reader->state().expanded);
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    QTRY_VERIFY(!list.view()->isVisible());
}

void AccessibleWidgetsTest::spawnListNamesEmptyEntries() {
    SpawnList list;
    list.AddEntries({QStringLiteral("w_hall")});
    list.AddEntries({QString(), QStringLiteral("w_roof"), QString()});
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&list);
    QCOMPARE(reader->role(), QAccessible::List);
    const QStringList texts = test::Entries(&list);
    QCOMPARE(texts, QStringList({"w_hall", QString(), "w_roof", QString()}));
    QStringList heard;
    for (int row = 0; row < reader->childCount(); ++row) {
        QCOMPARE(reader->child(row)->role(), QAccessible::ListItem);
        heard << reader->child(row)->text(QAccessible::Name);
        QCOMPARE(list.item(row)->toolTip(), texts[row]);
    }
    QCOMPARE(heard, QStringList({"w_hall", "(empty name)", "w_roof", "(empty name)"}));
}

QTEST_MAIN(AccessibleWidgetsTest)
#include "AccessibleWidgetsTest.moc"
