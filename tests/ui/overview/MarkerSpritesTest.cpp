// The small pictures of the overview's markers: drawn once for each look, and laid into the
// picture where markers stand.

#include "ui/overview/MarkerSprites.h"

#include <QPainter>
#include <QtTest>

#include <cmath>
#include <cstdlib>

using namespace tambrix::ui;

namespace {

MarkerLook Look(int i) {
    MarkerLook look;
    look.Shape = i % 2 == 0 ? MarkerShape::Triangle : MarkerShape::Circle;
    look.Radius = 2 + (i / 2 % 17) * 0.25;
    look.Fill = qRgb(i % 256, i / 256 % 256, 90);
    look.Outline = qRgb(10, i % 7 * 30, 10);
    look.OutlineWidth = i % 3 == 0 ? 1 : 2.5;
    return look;
}

} // namespace

class MarkerSpritesTest : public QObject {
    Q_OBJECT
private slots:
    void everyLookGetsItsOwnPicture();
    void aSpriteIsLaidWhereTheMarkerStandsAndCutAtTheEdges_data();
    void aSpriteIsLaidWhereTheMarkerStandsAndCutAtTheEdges();
};

void MarkerSpritesTest::everyLookGetsItsOwnPicture() {
    // More looks than are kept, asked for over and over in an order that mixes them, as a frame
    // coloured by delay does: each answer is the picture of the look asked for.
    MarkerSprites sprites;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 6000; i += 1 + round) {
            const int which = (i * 7919) % 6000;
            const MarkerLook look = Look(which);
            QCOMPARE(sprites.Of(look), MarkerPicture(look));
        }
    }
    // Looks that differ in nothing but the width of the outline, or a quarter of a pixel.
    MarkerLook thin = Look(4);
    MarkerLook thick = thin;
    thick.OutlineWidth = 2.5;
    MarkerLook wider = thin;
    wider.Radius += 0.25;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(sprites.Of(thin), MarkerPicture(thin));
        QCOMPARE(sprites.Of(thick), MarkerPicture(thick));
        QCOMPARE(sprites.Of(wider), MarkerPicture(wider));
    }
}

void MarkerSpritesTest::aSpriteIsLaidWhereTheMarkerStandsAndCutAtTheEdges_data() {
    QTest::addColumn<QPointF>("at");
    QTest::newRow("inside") << QPointF(20, 15);
    QTest::newRow("over the top left corner") << QPointF(1, 1);
    QTest::newRow("over the bottom right corner") << QPointF(39, 29);
    QTest::newRow("wholly outside") << QPointF(-30, 15);
}

void MarkerSpritesTest::aSpriteIsLaidWhereTheMarkerStandsAndCutAtTheEdges() {
    QFETCH(QPointF, at);
    MarkerLook look;
    look.Radius = 5;
    look.Fill = qRgb(213, 94, 0);
    look.Outline = qRgb(100, 40, 0);
    const QImage sprite = MarkerPicture(look);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(250, 250, 247));
    LaySprite(image, sprite, at);
    // The same as QPainter lays it, to a level or two of rounding.
    QImage expected(40, 30, QImage::Format_RGB32);
    expected.fill(qRgb(250, 250, 247));
    {
        QPainter painter(&expected);
        painter.drawImage(QPoint(static_cast<int>(std::lround(at.x() - sprite.width() / 2.0)),
                                 static_cast<int>(std::lround(at.y() - sprite.height() / 2.0))),
                          sprite);
    }
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb a = image.pixel(x, y), b = expected.pixel(x, y);
            QVERIFY2(std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 &&
                         std::abs(qBlue(a) - qBlue(b)) <= 2,
                     qPrintable(QStringLiteral("at %1, %2").arg(x).arg(y)));
        }
    }
    if (QRectF(0, 0, 40, 30).contains(at)) {
        QCOMPARE(image.pixel(static_cast<int>(at.x()), static_cast<int>(at.y())), look.Fill);
    }
}

QTEST_GUILESS_MAIN(MarkerSpritesTest)
#include "MarkerSpritesTest.moc"
