// How the overview looks at the map: from map units to the picture's pixels and back, fitting,
// zooming about a point, panning, and bringing a box into view.

#include "ui/overview/OverviewView.h"

#include <QtTest>

#include <cmath>

using namespace tambrix::ui;

// Checks the arithmetic of the map view against numbers worked out by hand for a picture of 400 x
// 300 pixels. Qt Test runs a _data function first and then its namesake once for each row, so
// column names and types must match those in QFETCH. A view is a plain value of centre and scale:
// fitting, zooming, panning and showing a box each return a new one, which the tests compare
// directly or send points through with ToScreen and ToMap. The metatype declarations let views and
// optional boxes be table columns, and must stand outside any namespace.
Q_DECLARE_METATYPE(OverviewView)
Q_DECLARE_METATYPE(std::optional<QRectF>)

namespace {

// The scale is in pixels for one map unit, so a greater one looks from nearer.
OverviewView View(double x, double y, double scale) {
    OverviewView view;
    view.CentreX = x;
    view.CentreY = y;
    view.Scale = scale;
    return view;
}

// The tolerance is absolute, so it also allows for rounding where a coordinate should be 0.
bool Near(QPointF a, QPointF b) {
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
}

} // namespace

class OverviewViewTest : public QObject {
    Q_OBJECT

private slots:
    void mapPointsLandOnPixelsAndBack_data();
    void mapPointsLandOnPixelsAndBack();
    void fitShowsTheWholeBoxWithAMargin_data();
    void fitShowsTheWholeBoxWithAMargin();
    void zoomKeepsThePointUnderTheCursor_data();
    void zoomKeepsThePointUnderTheCursor();
    void panMovesTheMapWithTheCursor();
    void showingABoxCentresItAndNeverZoomsIn_data();
    void showingABoxCentresItAndNeverZoomsIn();
};

void OverviewViewTest::mapPointsLandOnPixelsAndBack_data() {
    QTest::addColumn<OverviewView>("view");
    QTest::addColumn<QPointF>("map");
    QTest::addColumn<QPointF>("pixel");
    // A picture of 400 x 300.
    QTest::newRow("the centre in the middle")
        << View(0, 0, 1) << QPointF(0, 0) << QPointF(200, 150);
    QTest::newRow("x to the right") << View(0, 0, 1) << QPointF(50, 0) << QPointF(250, 150);
    QTest::newRow("y upwards") << View(0, 0, 1) << QPointF(0, 50) << QPointF(200, 100);
    // 200 units right of the centre and 200 above it, at 0.25, are 50 pixels each: x = 200 + 50
    // and y = 150 - 50.
    QTest::newRow("off centre, zoomed out")
        << View(1000, -1000, 0.25) << QPointF(1200, -800) << QPointF(250, 100);
    QTest::newRow("zoomed in") << View(10, 10, 8) << QPointF(9, 11) << QPointF(192, 142);
}

void OverviewViewTest::mapPointsLandOnPixelsAndBack() {
    QFETCH(OverviewView, view);
    QFETCH(QPointF, map);
    QFETCH(QPointF, pixel);
    const QSize size(400, 300);
    // Each direction is held against the row itself. A mere round trip would miss a wrong sign
    // made alike in both.
    QVERIFY(Near(view.ToScreen(map.x(), map.y(), size), pixel));
    QVERIFY(Near(view.ToMap(pixel, size), map));
}

// The smaller of the two possible scales wins: the wide box allows 360 / 2000 = 0.18 across and
// 270 / 200 = 1.35 upwards, so 0.18 is taken.
void OverviewViewTest::fitShowsTheWholeBoxWithAMargin_data() {
    QTest::addColumn<std::optional<QRectF>>("bounds");
    QTest::addColumn<OverviewView>("expected");
    // A picture of 400 x 300: 90 % of it holds the box.
    QTest::newRow("wide box, by its width")
        << std::optional<QRectF>(QRectF(-1000, -100, 2000, 200)) << View(0, 0, 360.0 / 2000);
    QTest::newRow("tall box, by its height")
        << std::optional<QRectF>(QRectF(100, 100, 200, 2700)) << View(200, 1450, 270.0 / 2700);
    // A map of one spawn point and no shape: that point in the middle.
    QTest::newRow("one point: 64 units each way")
        << std::optional<QRectF>(QRectF(5000, 6000, 0, 0)) << View(5000, 6000, 270.0 / 64);
    // The flat side counts as 64 units and would allow 270 / 64, about 4.2, so the length of 1000
    // still decides.
    QTest::newRow("a line: 64 units across it")
        << std::optional<QRectF>(QRectF(0, 0, 1000, 0)) << View(500, 0, 360.0 / 1000);
    // Without a box there is nothing to divide by: the view falls back to the origin at a fixed
    // scale.
    QTest::newRow("nothing") << std::optional<QRectF>() << View(0, 0, 0.25);
}

void OverviewViewTest::fitShowsTheWholeBoxWithAMargin() {
    QFETCH(std::optional<QRectF>, bounds);
    QFETCH(OverviewView, expected);
    const OverviewView fitted = FittedView(bounds, QSize(400, 300));
    QCOMPARE(fitted.CentreX, expected.CentreX);
    QCOMPARE(fitted.CentreY, expected.CentreY);
    QVERIFY(std::abs(fitted.Scale - expected.Scale) < 1e-12);
}

void OverviewViewTest::zoomKeepsThePointUnderTheCursor_data() {
    QTest::addColumn<OverviewView>("view");
    QTest::addColumn<QPointF>("cursor");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("scale");
    QTest::newRow("in at a corner") << View(0, 0, 1) << QPointF(10, 20) << 1.25 << 1.25;
    QTest::newRow("out in the middle") << View(5, 5, 1) << QPointF(200, 150) << 0.8 << 0.8;
    // 60 x 2 = 120 is held at 64, and in the next row 2e-5 x 0.25 = 5e-6 at 1e-5. The centre must
    // follow the scale reached, not the factor asked for, or the point would slip.
    QTest::newRow("in, held at the nearest") << View(0, 0, 60) << QPointF(300, 10) << 2.0 << 64.0;
    QTest::newRow("out, held at the farthest") << View(0, 0, 2e-5) << QPointF(0, 0) << 0.25 << 1e-5;
}

void OverviewViewTest::zoomKeepsThePointUnderTheCursor() {
    QFETCH(OverviewView, view);
    QFETCH(QPointF, cursor);
    QFETCH(double, factor);
    QFETCH(double, scale);
    const QSize size(400, 300);
    const OverviewView zoomed = ZoomedAt(view, cursor, factor, size);
    QCOMPARE(zoomed.Scale, scale);
    const QPointF before = view.ToMap(cursor, size);
    const QPointF after = zoomed.ToMap(cursor, size);
    // Drift in map units times the scale is drift in pixels. At 1e-5 a pixel spans 100000 units,
    // so a limit in map units could fail on rounding alone.
    QVERIFY(std::abs(before.x() - after.x()) * zoomed.Scale < 1e-6);
    QVERIFY(std::abs(before.y() - after.y()) * zoomed.Scale < 1e-6);
}

void OverviewViewTest::panMovesTheMapWithTheCursor() {
    const QSize size(400, 300);
    const OverviewView view = View(100, 100, 2);
    // Pixel (50, 60) is map point (25, 145). Moved by (30, -40) it must land on (80, 20), which
    // puts the centre at (85, 80).
    const QPointF grabbed = view.ToMap(QPointF(50, 60), size);
    const OverviewView panned = PannedBy(view, QPointF(30, -40));
    QVERIFY(Near(panned.ToScreen(grabbed.x(), grabbed.y(), size), QPointF(80, 20)));
    QCOMPARE(panned.Scale, view.Scale);
}

// The scale is the least of the present one, 320 / width and 240 / height: min(1, 32, 24) = 1 for
// the small box, min(1, 0.1, 24) = 0.1 for the wide one.
void OverviewViewTest::showingABoxCentresItAndNeverZoomsIn_data() {
    QTest::addColumn<OverviewView>("view");
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<double>("scale");
    // A picture of 400 x 300: the box fits in 80 % of it.
    QTest::newRow("small box: the scale stays") << View(0, 0, 1) << QRectF(500, 500, 10, 10) << 1.0;
    // A box without extent sets no limit, so only the centre moves.
    QTest::newRow("one point: the scale stays") << View(0, 0, 4) << QRectF(-900, 0, 0, 0) << 4.0;
    QTest::newRow("wide box: zoomed out to its width")
        << View(0, 0, 1) << QRectF(0, 0, 3200, 10) << 320.0 / 3200;
    QTest::newRow("tall box: zoomed out to its height")
        << View(0, 0, 1) << QRectF(0, 0, 10, 2400) << 240.0 / 2400;
}

void OverviewViewTest::showingABoxCentresItAndNeverZoomsIn() {
    QFETCH(OverviewView, view);
    QFETCH(QRectF, box);
    QFETCH(double, scale);
    const OverviewView shown = ViewShowing(view, box, QSize(400, 300));
    QCOMPARE(shown.CentreX, box.center().x());
    QCOMPARE(shown.CentreY, box.center().y());
    QVERIFY(std::abs(shown.Scale - scale) < 1e-12);
}

// The views are pure arithmetic, so no widget application is needed.
QTEST_GUILESS_MAIN(OverviewViewTest)
#include "OverviewViewTest.moc"
