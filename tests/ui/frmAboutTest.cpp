// The About window and the program's pictures.

#include "ui/frmAbout.h"

#include "UiTestSupport.h"

#include "ui/ProgramArt.h"
#include "ui/Twips.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace tambrix;
using namespace tambrix::ui;

// Each slot is a test of its own that QTEST_MAIN runs. The first one opens the window through the
// main window's menu action. The key and banner tests build frmAbout without a parent, and the
// icon test needs no window at all.
class frmAboutTest : public QObject {
    Q_OBJECT

private slots:
    void aboutIsModalAndOkClosesIt();
    void aboutIgnoresEnterAndEscape();
    void iconHoldsEveryImage_data();
    void iconHoldsEveryImage();
    void bannerFillsItsPicture();
};

void frmAboutTest::aboutIsModalAndOkClosesIt() {
    test::MainFixture f;
    for (int round = 0; round < 2; ++round) { // the second showing starts afresh
        bool shown = false;
        // The test counts on trigger() below not returning until the window is closed, so the
        // checks are queued beforehand and run from the window's own event loop. Finding no modal
        // window leaves shown false, which fails the test after trigger().
        QTimer::singleShot(0, f.window.get(), [&] {
            auto* about = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
            if (about == nullptr) {
                return;
            }
            shown = true;
            // The comparison is exact, so the blank at the end belongs to the title.
            QCOMPARE(about->windowTitle(), QStringLiteral("About Tambrix "));
            QCOMPARE(about->parentWidget(), f.window.get());
            QVERIFY(!(about->windowFlags() & Qt::WindowCloseButtonHint));
            // A twip is 1/1440 inch: at 96 dots per inch this makes 351 by 112 pixels.
            QCOMPARE(about->size(), QSize(TwipsToPixels(5265, about), TwipsToPixels(1680, about)));
            const auto* credit = about->findChild<QLabel*>("Label1");
            QVERIFY(credit->text().contains(QStringLiteral("Tambrix project")));
            QVERIFY(credit->text().contains(QStringLiteral("home page")));
            auto* ok = about->findChild<QPushButton*>("Command1");
            QCOMPARE(ok->text(), QStringLiteral("OK"));
            QVERIFY(!ok->isDefault());
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        f.window->findChild<QAction*>("mnuAbout")->trigger();
        QVERIFY(shown);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }
}

void frmAboutTest::aboutIgnoresEnterAndEscape() {
    frmAbout about(nullptr);
    about.show();
    // The window is shown without blocking, so keys can be sent straight from here. A plain
    // QDialog would close on Escape.
    QTest::keyClick(&about, Qt::Key_Escape);
    QTest::keyClick(&about, Qt::Key_Return);
    QVERIFY(about.isVisible());
    // Closing by the button proves that the window could have closed, so the check after the two
    // keys means something.
    QTest::mouseClick(about.findChild<QPushButton*>("Command1"), Qt::LeftButton);
    QVERIFY(!about.isVisible());
}

void frmAboutTest::iconHoldsEveryImage_data() {
    QTest::addColumn<int>("size");
    for (int size : {16, 24, 32, 48, 64, 72, 96, 128}) {
        QTest::newRow(QByteArray::number(size)) << size;
    }
}

void frmAboutTest::iconHoldsEveryImage() {
    QFETCH(int, size);
    const QIcon icon = ProgramIcon();
    // The icon must carry the exact size as an image of its own, not leave it to be scaled from a
    // neighbour.
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));
    const QImage image = DrawIconImage(size);
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);               // rounded corner
    QVERIFY(qAlpha(image.pixel(size / 2, size / 2)) > 0); // drawn centre
    if (size <= 48) {
        const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        QVERIFY(indexed.colorCount() <= 256);
    }
}

void frmAboutTest::bannerFillsItsPicture() {
    const QImage banner = DrawBanner();
    QCOMPARE(banner.size(), QSize(351, 45));
    frmAbout about(nullptr);
    const auto* image = about.findChild<QLabel*>("Image1");
    // The pixmap keeps its 351 by 45 pixels at any resolution, while the label is measured in
    // twips. The two sizes agree at 96 dots per inch, where 5265 and 675 twips are 351 and 45
    // pixels.
    QCOMPARE(image->pixmap().size(), QSize(351, 45));
    QCOMPARE(image->geometry(),
             QRect(0, 0, TwipsToPixels(5265, &about), TwipsToPixels(675, &about)));
}

QTEST_MAIN(frmAboutTest)
#include "frmAboutTest.moc"
