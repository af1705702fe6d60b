// The selection of a spawn list without the focus: told apart from the focused one and never lost
// against the list's background, in every style the program may run in, on the drawn pixels.

#include "ui/widgets/SelectionPalette.h"

#include "ui/widgets/SpawnList.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <QtTest>

#include <memory>

using namespace tambrix::ui;

namespace {

/// The colours Windows gives every program by default: a white list, a blue selection, and
/// a selection without focus in the colour of the window's face, nearly white.
QPalette WindowsSystemPalette() {
    // Built on the palette of the style current at the call, so roles not set below keep that
    // style's colours; the style must therefore be set before this runs.
    QPalette palette = QApplication::style()->standardPalette();
    // The Disabled group is left as the style has it.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, QColor(0xFF, 0xFF, 0xFF));
        palette.setColor(group, QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
        palette.setColor(group, QPalette::Text, QColor(0x00, 0x00, 0x00));
    }
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(0x00, 0x78, 0xD7));
    palette.setColor(QPalette::Active, QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xFF));
    // Against the white Base this Highlight has a contrast of only about 1.14, the last pair in
    // the ratio table below, so a selection drawn with it as it stands would hardly show.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xF0, 0xF0, 0xF0));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(0x00, 0x00, 0x00));
    return palette;
}

/// A dark theme, as some users choose.
QPalette DarkPalette() {
    QPalette palette = QApplication::style()->standardPalette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
        palette.setColor(group, QPalette::Window, QColor(0x2D, 0x2D, 0x2D));
        palette.setColor(group, QPalette::Text, QColor(0xF0, 0xF0, 0xF0));
        // Both groups get the same Highlight, so a list drawing these colours unchanged would show
        // its selection alike with and without the focus.
        palette.setColor(group, QPalette::Highlight, QColor(0x26, 0x4F, 0x78));
        palette.setColor(group, QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xFF));
    }
    return palette;
}

// Travels through the test table as an int; Style means that the test sets no palette of its own.
enum class Colours { Style, WindowsSystem, Dark };

} // namespace

class SelectionPaletteTest : public QObject {
    Q_OBJECT

private slots:
    void contrastRatioOfKnownPairs_data();
    void contrastRatioOfKnownPairs();
    void unfocusedSelectionIsSeenAndToldApart_data();
    void unfocusedSelectionIsSeenAndToldApart();
    void cleanup();
};

void SelectionPaletteTest::contrastRatioOfKnownPairs_data() {
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");
    // The greatest ratio there is: (1 + 0.05) / (0 + 0.05) = 21, from the relative luminances of
    // white and black.
    QTest::newRow("black-on-white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("alike") << QColor(0x30, 0x8C, 0xC6) << QColor(0x30, 0x8C, 0xC6) << 1.0;
    QTest::newRow("grey-767676-on-white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
    QTest::newRow("window-face-on-white") << QColor(0xF0, 0xF0, 0xF0) << QColor(Qt::white) << 1.14;
}

void SelectionPaletteTest::contrastRatioOfKnownPairs() {
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    // The expected ratios are rounded to two decimals, hence the tolerance.
    QVERIFY2(qAbs(ContrastRatio(a, b) - ratio) < 0.01,
             qPrintable(QString::number(ContrastRatio(a, b))));
    // The order of the two colours must not matter.
    QVERIFY(qAbs(ContrastRatio(b, a) - ratio) < 0.01);
}

void SelectionPaletteTest::unfocusedSelectionIsSeenAndToldApart_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("colours");
    QStringList styles{QStringLiteral("Fusion"), QStringLiteral("Windows")};
#ifdef Q_OS_WIN
    styles << QStringLiteral("windowsvista"); // the style the program gets on Windows
#endif
    // Three rows for each style: six in all, nine on Windows.
    for (const QString& style : styles) {
        const QByteArray name = style.toLatin1();
        QTest::newRow(name + "-own-colours") << style << int(Colours::Style);
        QTest::newRow(name + "-windows-system-colours") << style << int(Colours::WindowsSystem);
        QTest::newRow(name + "-dark-colours") << style << int(Colours::Dark);
    }
}

void SelectionPaletteTest::unfocusedSelectionIsSeenAndToldApart() {
    QFETCH(QString, style);
    QFETCH(int, colours);
    QStyle* made = QStyleFactory::create(style);
    QVERIFY2(made != nullptr, qPrintable(style + QStringLiteral(" is not built in")));
    // The application takes ownership of the style. This comes before the palettes, which start
    // from the current style's colours.
    QApplication::setStyle(made);
    if (colours == int(Colours::WindowsSystem)) {
        QApplication::setPalette(WindowsSystemPalette());
    } else if (colours == int(Colours::Dark)) {
        QApplication::setPalette(DarkPalette());
    }

    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    // Two lists in one window, so that one can lack the focus while the window stays active. The
    // window owns both.
    SpawnList* lists[2] = {new SpawnList(&window), new SpawnList(&window)};
    for (SpawnList* list : lists) {
        list->addItems({QStringLiteral("weapon_spawn_hall"), QStringLiteral("weapon_spawn_roof")});
        // Row 0 is selected in both lists; row 1 stays unselected for comparison.
        list->setCurrentRow(0);
        layout->addWidget(list);
    }
    // Tall enough to leave bare background below the two entries, where it is sampled.
    window.resize(400, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // The colour at the right end of the selected entry, clear of its text, and of the list's
    // background below the entries.
    const auto drawn = [](SpawnList* list, int row) {
        const QImage image = list->viewport()->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        const QRect rect = list->visualItemRect(list->item(row));
        // Item rectangles are in logical pixels, the image in device pixels: at a ratio of 2, the
        // point (150, 8) is read at (300, 16).
        return image.pixelColor(QPoint(rect.right() - 3, rect.center().y()) * ratio);
    };
    const auto background = [](SpawnList* list) {
        const QImage image = list->viewport()->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(
            QPoint(list->viewport()->width() / 2, list->viewport()->height() - 4) * ratio);
    };

    // Each list takes both parts; in the second pass the unfocused list is the one that has just
    // lost the focus.
    for (int focus = 0; focus < 2; ++focus) {
        SpawnList* focused = lists[focus];
        SpawnList* other = lists[1 - focus];
        focused->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(focused));
        const QColor seen = drawn(other, 0);
        const QColor behind = background(other);
        const QColor unselected = drawn(other, 1);
        const QColor withFocus = drawn(focused, 0);
        const QString told = QStringLiteral("unfocused %1, background %2, focused %3")
                                 .arg(seen.name(), behind.name(), withFocus.name());
        QVERIFY2(ContrastRatio(seen, behind) >= UnfocusedSelectionContrast, qPrintable(told));
        QVERIFY2(ContrastRatio(seen, unselected) >= UnfocusedSelectionContrast, qPrintable(told));
        // Measured as a distance, not as a contrast, since two colours of different hue can be
        // equally light and then have a ratio near 1.
        QVERIFY2(ColourDistance(seen, withFocus) > DistinctColours, qPrintable(told));
    }
}

// Runs after every row, also a failed one. The palette belongs to the whole application and would
// otherwise carry over into the next row.
void SelectionPaletteTest::cleanup() {
    QApplication::setPalette(QApplication::style()->standardPalette());
}

QTEST_MAIN(SelectionPaletteTest)
#include "SelectionPaletteTest.moc"
