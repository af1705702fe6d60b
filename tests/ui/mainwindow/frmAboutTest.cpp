// The About window and the program's pictures.

#include "ui/mainwindow/frmAbout.h"

#include "UiTestSupport.h"

#include "ui/app/ProgramArt.h"
#include "ui/platform/Twips.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QtTest>

using namespace tambrix;
using namespace tambrix::ui;

// Checks the About window and the program's drawn icon and banner. The window tests find widgets
// by object name and send them mouse and key events; the modal test does so from a timer that
// fires inside the dialog's own event loop. The picture tests call the drawing functions directly,
// compare sizes, formats and pixels, and read the assembled icon file back. They rely on the order
// of the images: four indexed ones first, then nine with 32 bits.
class frmAboutTest : public QObject {
    Q_OBJECT

private slots:
    void aboutIsModalAndOkClosesIt();
    void aboutIgnoresEnterAndEscape();
    void creditNamesVersionAndLicences();
    void iconHoldsEveryImage_data();
    void iconHoldsEveryImage();
    void iconFileHoldsEveryImage();
    void bannerFillsItsPicture();
};

void frmAboutTest::aboutIsModalAndOkClosesIt() {
    test::MainFixture f;
    for (int round = 0; round < 2; ++round) { // the second showing starts afresh
        bool shown = false;
        // Triggering the action blocks until the dialog closes, so the checks are queued
        // beforehand and run while it is up. The captured locals stay alive because this loop
        // round is still waiting in the trigger.
        QTimer::singleShot(0, f.window.get(), [&] {
            auto* about = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
            if (about == nullptr) {
                return;
            }
            shown = true;
            QCOMPARE(about->windowTitle(), QStringLiteral("About Tambrix "));
            QCOMPARE(about->parentWidget(), f.window.get());
            // A fixed dialog without a control box.
            const Qt::WindowFlags flags = about->windowFlags();
            // The mask strips the hint bits and leaves the window type alone, so the hints can be
            // checked separately below.
            QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
            QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
            QCOMPARE(about->minimumSize(), about->maximumSize());
            // Minimised by a window manager that offers it anyway, it comes back at once.
            about->showMinimized();
            // The window is restored through events, so the state is polled instead of read once.
            QTRY_VERIFY(!about->isMinimized());
            QCOMPARE(QApplication::activeModalWidget(), about);
            // Sizes are given in twips, 1440 to the inch. At 96 dots per inch that is 15 per
            // pixel, so 5265 by 1680 becomes 351 by 112.
            QCOMPARE(about->size(), QSize(TwipsToPixels(5265, about), TwipsToPixels(1680, about)));
            const auto* credit = about->findChild<QLabel*>("Label1");
            QVERIFY(credit->text().contains(QStringLiteral("Tambrix project")));
            auto* ok = about->findChild<QPushButton*>("Command1");
            QCOMPARE(ok->text(), QStringLiteral("OK"));
            QVERIFY(!ok->isDefault());
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        f.window->findChild<QAction*>("mnuAbout")->trigger();
        // Stays false if no About window came up, so the checks in the timer cannot be skipped
        // unnoticed.
        QVERIFY(shown);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }
}

void frmAboutTest::aboutIgnoresEnterAndEscape() {
    frmAbout about(nullptr);
    about.show();
    // A plain QDialog closes on Escape and presses its default button on Return; here neither may
    // happen, and only the button closes the window.
    QTest::keyClick(&about, Qt::Key_Escape);
    QTest::keyClick(&about, Qt::Key_Return);
    QVERIFY(about.isVisible());
    QTest::mouseClick(about.findChild<QPushButton*>("Command1"), Qt::LeftButton);
    QVERIFY(!about.isVisible());
}

// The credit line names the program's version, its licence and Qt's, and its wrapped lines end
// above the settings file.
void frmAboutTest::creditNamesVersionAndLicences() {
    frmAbout about(nullptr, QStringLiteral("/home/ann/.config/tambrix/appinfo.ini"));
    about.show();
    const auto* credit = about.findChild<QLabel*>("Label1");
    const QString text = credit->text();
    // The space after the version keeps a short version from matching the beginning of a longer
    // one.
    QVERIFY2(text.contains(QStringLiteral("Tambrix " TAMBRIX_VERSION " ")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("GPL-3.0-or-later")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Qt under the LGPL")), qPrintable(text));
    const auto* settings = about.findChild<QLabel*>("lblSettings");
    QVERIFY(settings->isVisible());
    // heightForWidth measures the wrapped text at the label's present width, so an overlap shows
    // even when the label itself is too small for its text.
    QVERIFY2(credit->y() + credit->heightForWidth(credit->width()) <= settings->y(),
             qPrintable(QStringLiteral("credit ends at %1, settings start at %2")
                            .arg(credit->y() + credit->heightForWidth(credit->width()))
                            .arg(settings->y())));
}

void frmAboutTest::iconHoldsEveryImage_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("indexed");
    // Runs on through both loops and so gives each image's place in the list: the indexed sizes
    // take 0 to 3, the 32-bit ones 4 to 12. The 32-bit image of size 64, for example, is number 8.
    int index = 0;
    for (int size : {16, 24, 32, 48}) {
        QTest::newRow(QByteArray::number(size) + "-256-colours") << index++ << size << true;
    }
    for (int size : {16, 24, 32, 48, 64, 72, 96, 128, 256}) {
        QTest::newRow(QByteArray::number(size) + "-32-bit") << index++ << size << false;
    }
}

void frmAboutTest::iconHoldsEveryImage() {
    QFETCH(int, index);
    QFETCH(int, size);
    QFETCH(bool, indexed);
    const QList<QImage> images = ProgramIconImages();
    // Four indexed and nine 32-bit images make 13; checked before the list is indexed.
    QCOMPARE(images.size(), 13);
    const QImage& image = images[index];
    QCOMPARE(image.size(), QSize(size, size));
    QSet<QRgb> colours;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // pixel gives the real colour for indexed images too, not the number in the colour
            // table.
            colours.insert(image.pixel(x, y));
        }
    }
    if (indexed) {
        QCOMPARE(image.format(), QImage::Format_Indexed8);
        QVERIFY(image.colorCount() <= 256);
        QVERIFY(colours.size() <= 256);
    } else {
        QCOMPARE(image.format(), QImage::Format_ARGB32);
        QVERIFY(ProgramIcon().availableSizes().contains(QSize(size, size)));
    }
    QVERIFY(colours.size() > 2);                            // a picture, not a blank
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);                 // rounded corner
    QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255); // drawn centre
}

// The icon file of the program file's resources, read back by Qt's own reader of that format.
void frmAboutTest::iconFileHoldsEveryImage() {
    const QList<QImage> images = ProgramIconImages();
    QCOMPARE(images.size(), 13);
    QByteArray bytes = IconFile(images);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "ico");
    QCOMPARE(reader.imageCount(), 13);
    for (int n = 0; n < images.size(); ++n) {
        // The first four keep their indexed format, which the format check below relies on; the
        // rest are brought to the format of the image read back so that pixels compare directly.
        const QImage drawn = n < 4 ? images[n] : images[n].convertToFormat(QImage::Format_ARGB32);
        QVERIFY(reader.jumpToImage(n));
        const QImage read = reader.read().convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!read.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(read.size(), drawn.size());
        QCOMPARE(drawn.format() == QImage::Format_Indexed8, n < 4);
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb want = drawn.pixel(x, y);
                const QRgb got = read.pixel(x, y);
                if (n < 4) { // 256 colours: opaque or masked out
                    // The mask has one bit per pixel, so partial alpha cannot survive: 127 must
                    // come back as 0 and 128 as 255. Colour counts only where the pixel is opaque,
                    // with alpha forced to full on both sides.
                    QCOMPARE(qAlpha(got), qAlpha(want) < 128 ? 0 : 255);
                    if (qAlpha(want) >= 128) {
                        QCOMPARE(got | 0xFF000000u, want | 0xFF000000u);
                    }
                } else {
                    QCOMPARE(got, want);
                }
            }
        }
    }
}

void frmAboutTest::bannerFillsItsPicture() {
    const QImage banner = DrawBanner();
    QCOMPARE(banner.size(), QSize(351, 45));
    frmAbout about(nullptr);
    const auto* image = about.findChild<QLabel*>("Image1");
    // The picture keeps its drawn size while the label follows the screen's scale. At 15 twips per
    // pixel they agree: 5265 / 15 is 351 and 675 / 15 is 45.
    QCOMPARE(image->pixmap().size(), QSize(351, 45));
    QCOMPARE(image->geometry(),
             QRect(0, 0, TwipsToPixels(5265, &about), TwipsToPixels(675, &about)));
}

QTEST_MAIN(frmAboutTest)
#include "frmAboutTest.moc"
