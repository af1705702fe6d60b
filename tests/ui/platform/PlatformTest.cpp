// The small platform layer under the windows: scroll bar, drop-down list, rich-text box, dialogs.

#include "UiTestSupport.h"

#include "ui/platform/Accessibility.h"
#include "ui/widgets/DropDownList.h"
#include "ui/widgets/LoadoutView.h"
#include "ui/widgets/RichTextBoxAdapter.h"
#include "ui/widgets/ScrollBar.h"

#include <QAccessible>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

using namespace tambrix;
using namespace tambrix::ui;

// Checks the thin widgets and helpers through their public calls, mostly from tables whose rows Qt
// Test feeds to the function named like the _data function. The scroll bar and drop-down tests set
// a starting state, attach a signal spy and then count what later calls raise, so the spy must
// come after the preparation. The rich-text tests select by byte offset, colour the selection, and
// keep a vector with one colour per byte beside it; the support code turns that vector into
// document colours for comparison. The remaining tests cover filter strings, cancelled dialogs and
// what a screen reader is told.
class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void scrollBarKeepsValueInRange_data();
    void scrollBarKeepsValueInRange();
    void scrollBarRaisesChangeOnlyForNewValue();
    void scrollBarDragRaisesScrollThenChange();
    void scrollBarWithMinAboveMaxRunsDownwards();
    void dropDownListSelection_data();
    void dropDownListSelection();
    void dropDownListKeepsNoSelectionWhenFilled();
    void richTextBoxColoursByTextOffset_data();
    void richTextBoxColoursByTextOffset();
    void richTextBoxBatchGivesSameColours();
    void richTextBoxColoursEveryLineOfALongText();
    void qtFilterOf_data();
    void qtFilterOf();
    void commonDialogCancelKeepsFileName();
    void accessibleRoleHoldsAlsoAfterAName();
    void menusAreNamedByTheirCaptions();
};

void PlatformTest::scrollBarKeepsValueInRange_data() {
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("valueAfterRange");
    QTest::addColumn<int>("set");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("valueAfterSet");

    QTest::newRow("initial-range") << 0 << 60 << 1 << 60 << true << 60;
    // The starting value 1 lies below the new least value and is pulled up to 5. A value outside
    // the range, here 31, is refused rather than clamped, so 5 stays.
    QTest::newRow("least-above-one") << 5 << 30 << 5 << 31 << false << 5;
    QTest::newRow("greatest-below-one") << -10 << -3 << -3 << -10 << true << -10;
    // A least value above the greatest still spans 10 to 40. The value 1 is pulled to the nearer
    // end, 10, and 25 is accepted as lying between.
    QTest::newRow("min-above-max") << 40 << 10 << 10 << 25 << true << 25;
    QTest::newRow("min-above-max-outside") << 40 << 10 << 10 << 41 << false << 10;
    // This range has 65536 values, more than a 16-bit difference can hold, so work on the span
    // needs a wider type.
    QTest::newRow("full-16-bit-range") << -32768 << 32767 << 1 << -32768 << true << -32768;
}

void PlatformTest::scrollBarKeepsValueInRange() {
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, valueAfterRange);
    QFETCH(int, set);
    QFETCH(bool, accepted);
    QFETCH(int, valueAfterSet);

    ScrollBar bar;
    QCOMPARE(bar.Min(), 0);
    QCOMPARE(bar.Max(), 60);
    QCOMPARE(bar.Value(), 1);
    // The settings give the greatest value first, then the least.
    bar.SetMax(static_cast<std::int16_t>(max));
    // Between the two calls the range may be reversed for a moment: with -10 and -3 it runs from 0
    // to -3 first. The value must still end up right.
    bar.SetMin(static_cast<std::int16_t>(min));
    QCOMPARE(bar.Min(), min);
    QCOMPARE(bar.Max(), max);
    QCOMPARE(bar.Value(), valueAfterRange);
    QCOMPARE(bar.SetValue(static_cast<std::int16_t>(set)), accepted);
    QCOMPARE(bar.Value(), valueAfterSet);
}

void PlatformTest::scrollBarRaisesChangeOnlyForNewValue() {
    ScrollBar bar;
    QSignalSpy change(&bar, &ScrollBar::Change);
    int valueSeenInside = -1;
    connect(&bar, &ScrollBar::Change, this, [&] { valueSeenInside = bar.Value(); });

    QVERIFY(bar.SetValue(7));
    QCOMPARE(change.count(), 1);
    QCOMPARE(valueSeenInside, 7); // raised inside the call, with the new value in place
    // Setting the present value again succeeds but raises nothing, so a handler that writes the
    // value back does not call itself without end.
    QVERIFY(bar.SetValue(7));
    QCOMPARE(change.count(), 1);
    QVERIFY(!bar.SetValue(61));
    QCOMPARE(change.count(), 1);

    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd); // an arrow click
    QCOMPARE(bar.Value(), 8);
    QCOMPARE(change.count(), 2);
    // A page is one step here, the same as an arrow: 8 goes back to 7.
    bar.triggerAction(QAbstractSlider::SliderPageStepSub); // a track click
    QCOMPARE(bar.Value(), 7);
    QCOMPARE(change.count(), 3);
}

void PlatformTest::scrollBarDragRaisesScrollThenChange() {
    ScrollBar bar;
    // Done before the spies exist, so this change is not counted.
    QVERIFY(bar.SetValue(5));
    QSignalSpy change(&bar, &ScrollBar::Change);
    QSignalSpy scroll(&bar, &ScrollBar::Scroll);
    QList<int> seen;
    connect(&bar, &ScrollBar::Scroll, this, [&] { seen << bar.Value(); });

    bar.setSliderDown(true);
    // While the slider is held, Value already follows each move, but only Scroll is raised. Change
    // waits for the release and comes once for the whole drag.
    for (int position = 6; position <= 9; ++position) {
        bar.setSliderPosition(position);
    }
    QCOMPARE(seen, (QList<int>{6, 7, 8, 9}));
    QCOMPARE(change.count(), 0);
    bar.setSliderDown(false);
    QCOMPARE(change.count(), 1);
    QCOMPARE(bar.Value(), 9);
}

void PlatformTest::scrollBarWithMinAboveMaxRunsDownwards() {
    ScrollBar bar;
    bar.SetMax(10);
    bar.SetMin(40);
    QVERIFY(bar.SetValue(40));
    // With 40 as least and 10 as greatest value, position 0 stands for 40 and each step to the
    // right lowers the value by one, so the far end gives 10.
    QCOMPARE(bar.sliderPosition(), 0); // the least value stands at the left
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(bar.Value(), 39);
    bar.triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(bar.Value(), 10);
}

void PlatformTest::dropDownListSelection_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("clicks");

    QTest::newRow("first-entry") << 0 << true << 0 << 1;
    QTest::newRow("last-entry") << 2 << true << 2 << 1;
    // Choosing the entry already selected is accepted without a click.
    QTest::newRow("same-entry") << 1 << true << 1 << 0;
    // -1 is a valid choice that clears the selection, and it counts as a click when an entry was
    // selected before.
    QTest::newRow("no-selection") << -1 << true << -1 << 1;
    // A refused index leaves entry 1 selected and raises nothing.
    QTest::newRow("past-the-end") << 3 << false << 1 << 0;
    QTest::newRow("below-minus-one") << -2 << false << 1 << 0;
}

void PlatformTest::dropDownListSelection() {
    QFETCH(int, index);
    QFETCH(bool, accepted);
    QFETCH(int, selected);
    QFETCH(int, clicks);

    DropDownList list;
    list.AddEntries({QStringLiteral("None"), QStringLiteral("a"), QStringLiteral("b")});
    // Every row starts from entry 1, chosen before the spy listens.
    QVERIFY(list.SetListIndex(1));
    QSignalSpy click(&list, &DropDownList::Click);
    QCOMPARE(list.SetListIndex(index), accepted);
    QCOMPARE(list.ListIndex(), selected);
    QCOMPARE(click.count(), clicks);
    QVERIFY(!list.isEditable());
}

void PlatformTest::dropDownListKeepsNoSelectionWhenFilled() {
    DropDownList list;
    QSignalSpy click(&list, &DropDownList::Click);
    list.AddEntries({QStringLiteral("None"), QStringLiteral("a")});
    // A plain QComboBox selects its first entry when filled from empty; this list must stay at -1
    // and silent until something is chosen.
    QCOMPARE(list.ListIndex(), -1);
    QCOMPARE(list.count(), 2);
    QCOMPARE(click.count(), 0);
}

// Offsets count bytes, with \r\n as two, while the document holds one break. In "ab\r\ncd\r\nef"
// the c has offset 4 but document position 3.
void PlatformTest::richTextBoxColoursByTextOffset_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");

    QTest::newRow("first-line") << QByteArray("ab\r\ncd\r\nef") << 0 << 2;
    QTest::newRow("after-one-break") << QByteArray("ab\r\ncd\r\nef") << 4 << 2;
    // Offsets 1 to 8 run from b to e over both breaks, four bytes of which are only two places in
    // the document.
    QTest::newRow("across-breaks") << QByteArray("ab\r\ncd\r\nef") << 1 << 8;
    QTest::newRow("last-character") << QByteArray("ab\r\ncd\r\nef") << 9 << 1;
    QTest::newRow("lone-line-feed") << QByteArray("ab\ncd\r\nef") << 3 << 5;
    // A lone \r is one byte and also ends a line. The range covers c, d and the \r\n, so it ends
    // exactly where the last line starts.
    QTest::newRow("lone-carriage-return") << QByteArray("ab\rcd\r\nef") << 3 << 4;
    // Bytes above 0x7F count one offset each and must come back from Text() unchanged.
    QTest::newRow("code-page-bytes") << QByteArray("\xE9\x80\r\n\x81\x9D") << 1 << 4;
}

void PlatformTest::richTextBoxColoursByTextOffset() {
    QFETCH(QByteArray, text);
    QFETCH(int, start);
    QFETCH(int, length);

    LoadoutView edit;
    edit.show();
    RichTextBoxAdapter box(edit);
    const std::string bytes = text.toStdString();
    box.SetText(bytes);
    QCOMPARE(box.Text(), bytes);

    // Start goes before length, since setting the start drops the selection. The whole text is
    // coloured first, so that the second colouring must replace colours only inside its range.
    box.SetSelStart(0);
    box.SetSelLength(static_cast<std::int32_t>(bytes.size()));
    box.SetSelColor(loadout::Green);
    box.SetSelStart(start);
    box.SetSelLength(length);
    box.SetSelColor(loadout::DarkRed);

    std::vector<std::uint32_t> expected(bytes.size(), loadout::Green);
    std::fill_n(expected.begin() + start, length, loadout::DarkRed);
    QCOMPARE(test::ShownColours(edit), test::TextToDocumentColours(bytes, expected));
    // Colouring must leave the selection where it was set, now in document positions.
    QCOMPARE(edit.textCursor().selectionStart(), box.DocumentPosition(start));
    QCOMPARE(edit.textCursor().selectionEnd(), box.DocumentPosition(start + length));
}

void PlatformTest::richTextBoxBatchGivesSameColours() {
    const std::string text = "//x\r\n{\r\n  \"a\" delay\r\n}";
    LoadoutView direct;
    LoadoutView batched;
    direct.show();
    batched.show();
    RichTextBoxAdapter directBox(direct);
    RichTextBoxAdapter batchedBox(batched);
    directBox.SetText(text);
    batchedBox.SetText(text);
    // One box gathers its colourings until EndBatch while the other applies them at once; the same
    // calls to both must end in the same picture.
    batchedBox.BeginBatch();
    for (RichTextBoxAdapter* box : {&directBox, &batchedBox}) {
        box->SetSelStart(0);
        box->SetSelLength(static_cast<std::int32_t>(text.size()));
        box->SetSelColor(loadout::Green);
        // Offsets 11 to 13 are the letter a, the closing quote and the blank after it.
        box->SetSelStart(11);
        box->SetSelLength(3);
        box->SetSelColor(loadout::DarkRed);
        // Offsets 15 to 19 are "elay" and the \r, so this range ends in the middle of a line
        // break.
        box->SetSelStart(15);
        box->SetSelLength(5);
        box->SetSelColor(loadout::Blue);
        // Moves the caret to the start and leaves nothing selected, which must still hold once the
        // batch has ended.
        box->SetSelStart(0);
    }
    batchedBox.EndBatch();
    QCOMPARE(test::ShownColours(batched), test::ShownColours(direct));
    QCOMPARE(batched.textCursor().position(), 0);
    QVERIFY(!batched.textCursor().hasSelection());
}

// Colours reach lines far below the first page, lines drawn before a later colouring take the new
// colours, and the view scrolls through every line of the text.
void PlatformTest::richTextBoxColoursEveryLineOfALongText() {
    std::string text;
    for (int line = 0; line < 1000; ++line) {
        text += "line " + std::to_string(line) + (line % 7 == 0 ? "\r" : "\r\n");
    }
    text += "end";
    LoadoutView view;
    view.resize(300, 200);
    view.show();
    RichTextBoxAdapter box(view);
    box.SetText(text);
    // Both kinds of break count as one line end each, 1000 in all, with "end" on a last line of
    // its own.
    QCOMPARE(view.toPlainText().count(QLatin1Char('\n')), 1000);

    const auto size = static_cast<std::int32_t>(text.size());
    std::vector<std::uint32_t> expected(text.size(), loadout::Green);
    box.SetSelStart(0);
    box.SetSelLength(size);
    box.SetSelColor(loadout::Green);
    QCOMPARE(test::ShownColours(view), test::TextToDocumentColours(text, expected));
    QVERIFY(view.verticalScrollBar()->maximum() > 900); // one step per line, from the start

    // Every third character blue, now that every line has been drawn once.
    for (std::int32_t at = 0; at < size; at += 3) {
        box.SetSelStart(at);
        box.SetSelLength(1);
        box.SetSelColor(loadout::Blue);
        expected[static_cast<std::size_t>(at)] = loadout::Blue;
    }
    // The final "end" turns red after the loop, replacing any blue there, and stays selected for
    // the checks below.
    box.SetSelStart(size - 3);
    box.SetSelLength(3);
    box.SetSelColor(loadout::DarkRed);
    std::fill(expected.end() - 3, expected.end(), loadout::DarkRed);
    QCOMPARE(test::ShownColours(view), test::TextToDocumentColours(text, expected));
    QCOMPARE(view.textCursor().selectionStart(), box.DocumentPosition(size - 3));
    QCOMPARE(view.textCursor().selectionEnd(), box.DocumentPosition(size));
}

// The filter is a row of description and pattern pairs divided by bars. Qt wants the patterns in
// brackets, divided by blanks instead of semicolons, and the pairs joined by two semicolons.
void PlatformTest::qtFilterOf_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qt");

    QTest::newRow("one-entry") << "Quillmere Map|*.bsp"
                               << "Quillmere Map (*.bsp)";
    QTest::newRow("two-entries") << "Text File|*.txt|All Files|*.*"
                                 << "Text File (*.txt);;All Files (*.*)";
    QTest::newRow("several-patterns") << "Maps|*.vmf;*.bsp"
                                      << "Maps (*.vmf *.bsp)";
    // A last description without a pattern is dropped, not shown as an empty entry.
    QTest::newRow("description-without-pattern") << "Text File|*.txt|Dangling"
                                                 << "Text File (*.txt)";
}

void PlatformTest::qtFilterOf() {
    QFETCH(QString, filter);
    QFETCH(QString, qt);
    QCOMPARE(QtFilterOf(filter), qt);
}

void PlatformTest::commonDialogCancelKeepsFileName() {
    test::FakeDialogs dialogs;
    CommonDialog cd(dialogs);
    cd.FileName = QStringLiteral("/maps/kept.vmf");
    // No answer is queued, which stands for a cancelled dialog: the name from before must survive.
    // The queued save answer below does replace it.
    cd.ShowOpen(nullptr);
    QCOMPARE(cd.FileName, QStringLiteral("/maps/kept.vmf"));
    dialogs.saveAnswers << QStringLiteral("/out/loadout.txt");
    cd.ShowSave(nullptr);
    QCOMPARE(cd.FileName, QStringLiteral("/out/loadout.txt"));
}

void PlatformTest::accessibleRoleHoldsAlsoAfterAName() {
    // Named first, and asked for by a reader, the widget already had Qt's interface.
    QWidget picture;
    picture.setAccessibleName(QStringLiteral("Map picture"));
    QCOMPARE(QAccessible::queryAccessibleInterface(&picture)->role(), QAccessible::Client);
    SetAccessibleRole(picture, QAccessible::Canvas);
    // The interface is asked for again, as the one handed out earlier need not be the one in use
    // now. The role changes and the name must not be lost with it.
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&picture);
    QCOMPARE(reader->role(), QAccessible::Canvas);
    QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Map picture"));
    // Widgets without it keep Qt's own.
    QWidget other;
    QCOMPARE(QAccessible::queryAccessibleInterface(&other)->role(), QAccessible::Client);
}

void PlatformTest::menusAreNamedByTheirCaptions() {
    QMenuBar bar;
    QMenu* file = bar.addMenu(QStringLiteral("&File"));
    // A submenu, reached only through its parent. Its caption has both uses of the ampersand: a
    // single one marks the access key and goes, a double one stands for a real "&" and stays as
    // one.
    QMenu* recent = file->addMenu(QStringLiteral("&Recent && Old Maps"));
    QMenu* help = bar.addMenu(QStringLiteral("Help"));
    NameMenus(bar);
    QCOMPARE(bar.accessibleName(), QStringLiteral("Menu bar"));
    QCOMPARE(file->accessibleName(), QStringLiteral("File menu"));
    QCOMPARE(recent->accessibleName(), QStringLiteral("Recent & Old Maps menu"));
    QCOMPARE(help->accessibleName(), QStringLiteral("Help menu"));
    QCOMPARE(QAccessible::queryAccessibleInterface(recent)->text(QAccessible::Name),
             QStringLiteral("Recent & Old Maps menu"));
}

// Widgets need a full QApplication, which this macro creates. The moc file comes last because the
// class with Q_OBJECT is declared in this source file.
QTEST_MAIN(PlatformTest)
#include "PlatformTest.moc"
