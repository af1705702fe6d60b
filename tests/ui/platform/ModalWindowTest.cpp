// Windows of fixed size stay fixed, and modal windows stay in sight.

#include "ui/platform/ModalWindow.h"

#include "UiTestSupport.h"

#include "ui/mainwindow/frmAbout.h"

#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>

using namespace tambrix;
using namespace tambrix::ui;

namespace {

using MakeWindow = std::function<std::unique_ptr<QWidget>(test::MainFixture&)>;

} // namespace

Q_DECLARE_METATYPE(MakeWindow)

class ModalWindowTest : public QObject {
    Q_OBJECT

private slots:
    void fixedWindowOffersNoMaximiseAndKeepsItsSize_data();
    void fixedWindowOffersNoMaximiseAndKeepsItsSize();
};

void ModalWindowTest::fixedWindowOffersNoMaximiseAndKeepsItsSize_data() {
    QTest::addColumn<MakeWindow>("make");
    QTest::newRow("main-window") << MakeWindow([](test::MainFixture& f) {
        // The fixture's own window, handed over.
        return std::unique_ptr<QWidget>(f.window.release());
    });
    QTest::newRow("about-window") << MakeWindow([](test::MainFixture& f) {
        return std::unique_ptr<QWidget>(std::make_unique<frmAbout>(f.window.get()));
    });
}

void ModalWindowTest::fixedWindowOffersNoMaximiseAndKeepsItsSize() {
    QFETCH(MakeWindow, make);
    test::MainFixture f;
    std::unique_ptr<QWidget> window = make(f);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QSize size = window->size();

    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowFullscreenButtonHint));
    // On Windows: a frame without sizing grips, and no maximise in the system menu.
    QVERIFY(flags & Qt::MSWindowsFixedSizeDialogHint);
    QCOMPARE(window->minimumSize(), size);
    QCOMPARE(window->maximumSize(), size);

    // Maximised or put full screen by the system all the same (a double click on the title, a
    // key of the window manager), it comes back at its own size.
    for (const Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowFullScreen}) {
        window->setWindowState(state);
        QTRY_VERIFY(!(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)));
        QCOMPARE(window->size(), size);
        QVERIFY(window->isVisible());
    }
}

QTEST_MAIN(ModalWindowTest)
#include "ModalWindowTest.moc"
