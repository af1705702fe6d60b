// The status bar's path: shown whole while it fits, else shortened in the middle, and never wider
// than the label, whatever the letters of the folders and whatever the width of the window.

#include "ui/widgets/PathLabel.h"

#include <QDir>
#include <QFontMetricsF>
#include <QtTest>

using namespace tambrix::ui;

class PathLabelTest : public QObject {
    Q_OBJECT

private slots:
    void shownTextFitsEveryWidth_data();
    void shownTextFitsEveryWidth();
};

void PathLabelTest::shownTextFitsEveryWidth_data() {
    QTest::addColumn<QString>("path");
    // Folder names such as a temporary folder gets: narrow and wide letters mixed, in any case.
    QTest::newRow("narrow-and-wide") << "/tmp/frmMainTest-VJVlis/lockdown_final.vmf";
    QTest::newRow("wide-letters") << "/tmp/WMWQmwOD-GHKNUw/lockdown_final.vmf";
    QTest::newRow("narrow-letters") << "/tmp/iljftr-1lIfj/lockdown_final.vmf";
    QTest::newRow("deep-folder")
        << "/home/mapper/maps_of_the_quillmere_mapping_contest_0/"
           "maps_of_the_quillmere_mapping_contest_1/Tryouts AVA/lockdown_final.vmf";
}

void PathLabelTest::shownTextFitsEveryWidth() {
    QFETCH(QString, path);
    PathLabel label;
    label.SetPath(path);
    label.show(); // a hidden label hears of its size only when shown
    const QString whole = QDir::toNativeSeparators(path);
    const QFontMetricsF metrics(label.font());
    const qreal wholeWidth = metrics.horizontalAdvance(whole);
    for (int width = 40; width <= qCeil(wholeWidth) + 4; ++width) {
        label.resize(width, label.sizeHint().height());
        const int room = label.contentsRect().width();
        const QString shown = label.text();
        const QString at = QStringLiteral("%1 px: \"%2\"").arg(room).arg(shown);
        QVERIFY2(metrics.horizontalAdvance(shown) <= room, qPrintable(at));
        QCOMPARE(shown == whole, wholeWidth <= room);
        if (shown != whole) { // the start and the end of the path, an ellipsis between them
            const qsizetype cut = shown.indexOf(QChar(0x2026));
            QVERIFY2(cut >= 0, qPrintable(at));
            QVERIFY2(whole.startsWith(shown.left(cut)), qPrintable(at));
            QVERIFY2(whole.endsWith(shown.mid(cut + 1)), qPrintable(at));
        }
        QCOMPARE(label.toolTip(), whole);
        QCOMPARE(label.Path(), path);
    }
}

QTEST_MAIN(PathLabelTest)
#include "PathLabelTest.moc"
