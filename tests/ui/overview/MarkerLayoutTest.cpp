// Where the overview draws its markers, how large, which ones once with a count, where their
// names go, and its grid: on pictures of their own, no window.

#include "ui/overview/MarkerLayout.h"

#include "ui/overview/OverviewGrid.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace tambrix::ui;

namespace {

/// `count` markers in a square lattice `step` pixels apart from `from`.
std::vector<MarkerPoint> Lattice(QPointF from, int side, double step) {
    std::vector<MarkerPoint> points;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Row by row, `side * side` markers in all: the one in column x of row y has the index
            // y * side + x, on which the pick of the middle marker below relies. None is selected.
            points.push_back({from + QPointF(x * step, y * step), false});
        }
    }
    return points;
}

// All markers lie on one point and the last `selected` of them are selected. With 14 and 4,
// indices 0 to 9 are unselected and 10 to 13 selected.
std::vector<MarkerPoint> OnePoint(QPointF at, int count, int selected = 0) {
    std::vector<MarkerPoint> points;
    for (int i = 0; i < count; ++i) {
        points.push_back({at, i >= count - selected});
    }
    return points;
}

} // namespace

// The tests share no state: each builds its own markers, names or scale, calls the layout
// functions and checks what they return. Any one can be run alone.
class MarkerLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void crowdedMarkersAreCountedOnce_data();
    void crowdedMarkersAreCountedOnce();
    void markersKeepASizeAtWhichTheyAreToldApart_data();
    void markersKeepASizeAtWhichTheyAreToldApart();
    void clustersMoveWithTheMap();
    void discsOfNeighbouringCrowdsStayApart_data();
    void discsOfNeighbouringCrowdsStayApart();
    void namesTakeTheFirstPlaceFreeOfOthers_data();
    void namesTakeTheFirstPlaceFreeOfOthers();
    void aCrowdOfNamesIsPlacedAsTriedOneByOne();
    void manyNamesNeverOverlap();
    void namesAreMeasuredOnlyWhereAPlaceMayBeFree_data();
    void namesAreMeasuredOnlyWhereAPlaceMayBeFree();
    void gridLinesStandTwentyToEightyPixelsApart_data();
    void gridLinesStandTwentyToEightyPixelsApart();
    void cornerTexts_data();
    void cornerTexts();
};

void MarkerLayoutTest::crowdedMarkersAreCountedOnce_data() {
    QTest::addColumn<std::vector<MarkerPoint>>("markers");
    QTest::addColumn<int>("clusters");
    QTest::addColumn<int>("counted");  // markers in the first cluster
    QTest::addColumn<int>("selected"); // drawn one by one on top
    QTest::newRow("three apart") << std::vector<MarkerPoint>{{{50, 50}, false},
                                                             {{150, 50}, false},
                                                             {{50, 150}, true}}
                                 << 0 << 0 << 1;
    QTest::newRow("nine on one pixel: each drawn") << OnePoint({100, 100}, 9) << 0 << 0 << 0;
    // With the row above, this pins the limit: nine unselected markers in one place stay single,
    // the tenth turns them into a cluster.
    QTest::newRow("ten on one pixel: counted") << OnePoint({100, 100}, 10) << 1 << 10 << 0;
    QTest::newRow("thirty-seven on a few pixels") << [] {
        std::vector<MarkerPoint> points;
        // The remainders by 4 and 3 spread the markers over 12 pixels, from (100, 100) to (103,
        // 102), so the crowd need not share one exact point to be counted.
        for (int i = 0; i < 37; ++i) {
            points.push_back({QPointF(100 + i % 4, 100 + i % 3), false});
        }
        return points;
    }() << 1 << 37 << 0;
    // Taking out the 4 selected leaves 10, just enough for a cluster. In the next row 12 - 3 = 9
    // are left, one too few, although 12 would have been enough.
    QTest::newRow("selected ones are never counted") << OnePoint({100, 100}, 14, 4) << 1 << 10 << 4;
    QTest::newRow("too few left once the selected are out")
        << OnePoint({100, 100}, 12, 3) << 0 << 0 << 3;
    // Twenty would make a cluster, but x = 900 lies beyond the width of 400, so they are neither
    // drawn nor counted.
    QTest::newRow("outside the picture: left out") << OnePoint({900, 100}, 20) << 0 << 0 << 0;
}

void MarkerLayoutTest::crowdedMarkersAreCountedOnce() {
    QFETCH(std::vector<MarkerPoint>, markers);
    QFETCH(int, clusters);
    QFETCH(int, counted);
    QFETCH(int, selected);
    const MarkerLayout layout = LayOutMarkers(markers, QSize(400, 300), QPointF(0, 0));
    QCOMPARE(static_cast<int>(layout.Clusters.size()), clusters);
    QCOMPARE(static_cast<int>(layout.Selected.size()), selected);
    if (clusters > 0) {
        const MarkerCluster& cluster = layout.Clusters.front();
        QCOMPARE(static_cast<int>(cluster.Members.size()), counted);
        // The radius may exceed what the count asks for, but may not fall below it.
        QVERIFY(cluster.Radius >= ClusterRadius(cluster.Members.size()));
        // Members are indices into the markers passed in. For each, the layout has to agree with
        // itself: it names this cluster, the first, as the marker's own, and a radius of 0 keeps
        // the marker from being drawn a second time beneath the disc.
        for (const std::size_t member : cluster.Members) {
            QVERIFY(!markers[member].Selected);
            QCOMPARE(layout.ClusterOf[member], std::size_t{0});
            QCOMPARE(layout.Radius[member], 0.0); // not drawn on its own
        }
    }
    // Every marker inside is drawn once: on its own or in a cluster.
    std::size_t drawn = layout.Unselected.size() + layout.Selected.size();
    // The members of all clusters and the two lists of single markers have to add up to the
    // markers inside the picture. A marker dropped or listed twice would change the sum.
    for (const MarkerCluster& cluster : layout.Clusters) {
        drawn += cluster.Members.size();
    }
    std::size_t inside = 0;
    for (const MarkerPoint& marker : markers) {
        inside += QRectF(0, 0, 400, 300).contains(marker.At) ? 1u : 0u;
    }
    QCOMPARE(drawn, inside);
    for (const std::size_t i : layout.Selected) {
        QVERIFY(markers[i].Selected);
        QVERIFY(layout.Radius[i] > LargestRadius - 1e-9 || layout.Radius[i] >= SmallestRadius);
    }
}

void MarkerLayoutTest::markersKeepASizeAtWhichTheyAreToldApart_data() {
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("least");
    QTest::addColumn<double>("most");
    // A lattice of 20 x 20 markers this many pixels apart, none counted in a cluster.
    QTest::newRow("far apart: full size") << 40.0 << LargestRadius << LargestRadius;
    QTest::newRow("16 px apart: smaller") << 16.0 << SmallestRadius << LargestRadius;
    // At 8 pixels a cell of 24 holds 3 x 3 = 9 markers, one short of a cluster, so this is close
    // to the densest lattice still drawn singly. The bound of 4 is half the step.
    QTest::newRow("8 px apart: a few pixels") << 8.0 << SmallestRadius << 4.0;
}

void MarkerLayoutTest::markersKeepASizeAtWhichTheyAreToldApart() {
    QFETCH(double, step);
    QFETCH(double, least);
    QFETCH(double, most);
    const std::vector<MarkerPoint> markers = Lattice({30, 30}, 20, step);
    const MarkerLayout layout = LayOutMarkers(markers, QSize(1000, 1000), QPointF(0, 0));
    QVERIFY(layout.Clusters.empty());
    // In the middle of the lattice, away from its edges.
    const std::size_t middle = 10 * 20 + 10;
    const double radius = layout.Radius[middle];
    QVERIFY2(radius >= least && radius <= most, qPrintable(QString::number(radius)));
    for (const std::size_t i : layout.Unselected) {
        // Never so large that neighbours touch.
        QVERIFY(2 * layout.Radius[i] < step);
    }
}

// Markers and origin shift by the same amount, as when the map is dragged. The grouping has to
// follow the origin and not the picture's corner; otherwise a crowd could change cells, and so its
// members, while the map moves.
void MarkerLayoutTest::clustersMoveWithTheMap() {
    const std::vector<MarkerPoint> markers = OnePoint({101, 101}, 12);
    const MarkerLayout before = LayOutMarkers(markers, QSize(400, 300), QPointF(5, 5));
    std::vector<MarkerPoint> moved = markers;
    for (MarkerPoint& marker : moved) {
        marker.At += QPointF(30, 17);
    }
    // The origin goes from (5, 5) to (35, 22), the same (30, 17) as the markers, which therefore
    // stay 96 pixels from it on both axes.
    const MarkerLayout after = LayOutMarkers(moved, QSize(400, 300), QPointF(35, 22));
    QCOMPARE(after.Clusters.size(), before.Clusters.size());
    QCOMPARE(after.Clusters.front().Members, before.Clusters.front().Members);
    QCOMPARE(after.Clusters.front().At, before.Clusters.front().At + QPointF(30, 17));
}

void MarkerLayoutTest::discsOfNeighbouringCrowdsStayApart_data() {
    QTest::addColumn<double>("step");
    // A lattice over 10 x 10 cells, this many pixels apart: about (24 / step)² a cell.
    QTest::newRow("two digits") << 6.0;
    QTest::newRow("three digits") << 2.0;
    QTest::newRow("four digits") << 0.6;
}

void MarkerLayoutTest::discsOfNeighbouringCrowdsStayApart() {
    QFETCH(double, step);
    // 240 pixels are ten cells of 24. The lattice starts at 48, two whole cells from the origin,
    // so it fills exactly 10 x 10 cells; starting elsewhere it would spill into partly filled ones
    // and the count of 100 would not hold.
    const int side = static_cast<int>(240 / step);
    const MarkerLayout layout =
        LayOutMarkers(Lattice({48, 48}, side, step), QSize(400, 400), QPointF(0, 0));
    QCOMPARE(layout.Clusters.size(), std::size_t{100});
    for (std::size_t a = 0; a < layout.Clusters.size(); ++a) {
        const MarkerCluster& one = layout.Clusters[a];
        // Less than half a cell, so discs whose centres are a whole cell apart cannot meet. The
        // loop below checks the real centres, pair by pair; there, touching is allowed.
        QVERIFY(one.Radius < ClusterCell / 2);
        for (std::size_t b = a + 1; b < layout.Clusters.size(); ++b) {
            const MarkerCluster& other = layout.Clusters[b];
            const QPointF d = one.At - other.At;
            QVERIFY(std::hypot(d.x(), d.y()) >= one.Radius + other.Radius);
        }
    }
}

// One row of the placement test: what goes into `PlaceNames` and what has to come out. It is a
// plain aggregate so that rows can be written as nested braces.
struct NameCase {
    std::vector<NameToPlace> names;
    std::vector<NameObstacle> obstacles;
    // One box for each name, in the order of `names`; an empty one means that the name is not
    // drawn.
    std::vector<QRectF> expected;
    // Comes last and has a default, so only rows about a narrow picture give it.
    QSize picture = QSize(400, 300);
};
Q_DECLARE_METATYPE(NameCase)

void MarkerLayoutTest::namesTakeTheFirstPlaceFreeOfOthers_data() {
    QTest::addColumn<NameCase>("row");
    // The expected boxes follow from this size, a radius of 6 and a gap of 3. For a marker at
    // (200, 150): right starts at 200 + 6 + 3 = 209, left at 200 - 9 - 80 = 111, and above at 200
    // - 40 = 160 with its top at 150 - 9 - 14 = 127. At either side the top is 150 - 7 = 143.
    const QSizeF text(80, 14);
    // The owner ties a box to the name with the same number, which may overlap it; other names may
    // not.
    const auto marker = [](std::size_t owner, QPointF at) {
        return NameObstacle{MarkerBox(at, 6), owner};
    };
    // A picture of 400 x 300, markers of radius 6, names of 80 x 14.
    QTest::newRow("alone: to the right")
        << NameCase{{{0, {200, 150}, 6, text}}, {marker(0, {200, 150})}, {{209, 143, 80, 14}}};
    // The right place runs from 209 to 289 and would cover the marker at 250.
    QTest::newRow("a marker to the right: to the left")
        << NameCase{{{0, {200, 150}, 6, text}},
                    {marker(0, {200, 150}), marker(1, {250, 150})},
                    {{111, 143, 80, 14}}};
    QTest::newRow("markers both sides: above")
        << NameCase{{{0, {200, 150}, 6, text}},
                    {marker(0, {200, 150}), marker(1, {250, 150}), marker(2, {150, 150})},
                    {{160, 127, 80, 14}}};
    // To its right the second name would start at a height of 153, inside the first one's 143 to
    // 157. Names placed earlier block later ones, so their order is their priority.
    QTest::newRow("the first name wins, the second goes to the left")
        << NameCase{{{0, {200, 150}, 6, text}, {1, {200, 160}, 6, text}},
                    {marker(0, {200, 150}), marker(1, {200, 160})},
                    {{209, 143, 80, 14}, {111, 153, 80, 14}}};
    // A box with `NoOwner` belongs to no name and so blocks them all; this one covers the
    // surroundings of the marker.
    QTest::newRow("no room anywhere: not drawn")
        << NameCase{{{0, {200, 150}, 6, text}},
                    {marker(0, {200, 150}), {QRectF(100, 100, 200, 100), NameObstacle::NoOwner}},
                    {QRectF()}};
    // There is no width left to the right. To the left, x = 395 - 9 - 80 = 306, and the top of 5 -
    // 7 = -2 is pushed down to 0 to keep the name inside.
    QTest::newRow("at the right edge: to the left, inside")
        << NameCase{{{0, {395, 5}, 6, text}}, {marker(0, {395, 5})}, {{306, 0, 80, 14}}};
    // The point lies within the right place, but `QRectF::intersects` is false for a box without
    // area.
    QTest::newRow("a marker of no size in the way: overlaps nothing")
        << NameCase{{{0, {200, 150}, 6, text}},
                    {marker(0, {200, 150}), {QRectF(250, 150, 0, 0), NameObstacle::NoOwner}},
                    {{209, 143, 80, 14}}};
    // The box starts at 289, exactly where the name ends (209 + 80). Sharing an edge is no
    // overlap; in the next row the box starts one pixel earlier and blocks the place.
    QTest::newRow("a marker just beyond the name's end: to the right")
        << NameCase{{{0, {200, 150}, 6, text}},
                    {marker(0, {200, 150}), {QRectF(289, 149, 2, 2), NameObstacle::NoOwner}},
                    {{209, 143, 80, 14}}};
    QTest::newRow("a marker reaching into the name's end: to the left")
        << NameCase{{{0, {200, 150}, 6, text}},
                    {marker(0, {200, 150}), {QRectF(288, 149, 2, 2), NameObstacle::NoOwner}},
                    {{111, 143, 80, 14}}};
    // In a picture too narrow for either side, the name runs over its own marker.
    QTest::newRow("over its own marker at the picture's edge: drawn")
        << NameCase{{{0, {50, 150}, 6, QSizeF(90, 14)}},
                    {marker(0, {50, 150})},
                    {{0, 143, 90, 14}},
                    QSize(100, 300)};
    // The second marker has another owner, so the exception for a name's own marker doesn't cover
    // it. Above, x = 50 - 45 = 5 and the top is 150 - 9 - 14 = 127.
    QTest::newRow("another marker on its own one's pixel: above")
        << NameCase{{{0, {50, 150}, 6, QSizeF(90, 14)}},
                    {marker(0, {50, 150}), marker(1, {50, 150})},
                    {{5, 127, 90, 14}},
                    QSize(100, 300)};
}

void MarkerLayoutTest::namesTakeTheFirstPlaceFreeOfOthers() {
    QFETCH(NameCase, row);
    const std::vector<QRectF> placed = PlaceNames(row.names, row.obstacles, row.picture);
    QCOMPARE(placed, row.expected);
}

void MarkerLayoutTest::aCrowdOfNamesIsPlacedAsTriedOneByOne() {
    // Markers strewn over a picture, denser in one half, of all sizes, some on the same pixels
    // and some beyond the edges, with names of many lengths: each name takes the first of its
    // places that overlaps no marker but its own and no name placed before it, tried one by one.
    const QSize picture(640, 400);
    // A fixed seed, so that repeated runs of the same build strew the same picture and a failure
    // can be repeated.
    std::uint32_t seed = 12345;
    const auto next = [&seed](int below) {
        // The multiplication is meant to wrap: on unsigned numbers that is well defined, on signed
        // ones it would not be. The lowest bits of such a generator repeat quickly, hence the
        // shift by 8 before the remainder. `below` has to be positive.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(below));
    };
    std::vector<NameObstacle> obstacles;
    std::vector<NameToPlace> names;
    for (std::size_t i = 0; i < 1500; ++i) {
        // Two of three markers fall into the left half, x from -10 to about 310; the rest spread
        // over the whole width and a little beyond both edges.
        const bool dense = i % 3 != 0;
        const QPointF at(next(dense ? 320 : 660) - 10 + next(100) / 100.0,
                         next(420) - 10 + next(100) / 100.0);
        // The first such index is 7, so `names` already holds an entry when `back()` is called.
        const QPointF shown = i % 50 == 7 ? names.back().At : at; // on another's pixel
        const double radius = 2 + next(9) / 2.0;
        // Marker and name both carry i as their owner; the clusters and the corner box further
        // down have none and block every name.
        obstacles.push_back({MarkerBox(shown, radius), i});
        names.push_back({i, shown, radius, QSizeF(10 + next(90), 10 + next(6))});
    }
    for (int i = 0; i < 6; ++i) { // clusters and the corners of the picture
        obstacles.push_back(
            {MarkerBox(QPointF(next(640), next(400)), 10 + next(2)), NameObstacle::NoOwner});
    }
    obstacles.push_back({QRectF(500, 6, 134, 120), NameObstacle::NoOwner});
    const std::vector<QRectF> placed = PlaceNames(names, obstacles, picture);

    // The reference: the boxes given out so far, searched in full for each place. It is slow but
    // simple, and the result of `PlaceNames` has to equal it name by name.
    std::vector<QRectF> taken;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const NameToPlace& name = names[i];
        const NamePlaceList places = NamePlaces(name.At, name.Radius, name.Text, picture);
        QRectF expected;
        // Places are tried in the order `NamePlaces` lists them. The first free one fills
        // `expected`, which ends the loop; if none is free it stays empty, as for a name not
        // drawn.
        for (std::size_t p = 0; p < places.Count && expected.isEmpty(); ++p) {
            const QRectF& place = places.Places[p];
            const bool free = std::none_of(obstacles.begin(), obstacles.end(),
                                           [&](const NameObstacle& obstacle) {
                                               return obstacle.Owner != name.Owner &&
                                                      obstacle.Box.intersects(place);
                                           }) &&
                              std::none_of(taken.begin(), taken.end(), [&](const QRectF& box) {
                                  return box.intersects(place);
                              });
            if (free) {
                expected = place;
            }
        }
        QCOMPARE(placed[i], expected);
        if (!expected.isEmpty()) {
            // Only names that found a place take up room. One that was dropped leaves its places
            // to later names.
            taken.push_back(expected);
            ++shown;
        }
    }
    // Guards the test itself: with nearly all names placed, or nearly none, the comparison would
    // say little. Of 1500 names, more than 50 and fewer than 750 have to be shown.
    QVERIFY(shown > 50);
    QVERIFY(shown < names.size() / 2);
}

void MarkerLayoutTest::manyNamesNeverOverlap() {
    // A crowd of markers with long names: many names find no place, and those placed overlap
    // neither each other nor any marker but their own.
    const std::vector<MarkerPoint> markers = Lattice({20, 20}, 15, 17);
    const MarkerLayout layout = LayOutMarkers(markers, QSize(300, 300), QPointF(0, 0));
    std::vector<NameObstacle> obstacles;
    std::vector<NameToPlace> names;
    for (const std::size_t i : layout.Unselected) {
        obstacles.push_back({MarkerBox(markers[i].At, layout.Radius[i]), i});
        // Widths go from 40 to 68 in steps of 7, far more than the 17 pixels between markers, so
        // names have to compete for room.
        names.push_back(
            {i, markers[i].At, layout.Radius[i], QSizeF(40 + 7 * static_cast<double>(i % 5), 13)});
    }
    const std::vector<QRectF> placed = PlaceNames(names, obstacles, QSize(300, 300));
    int shown = 0;
    for (std::size_t a = 0; a < placed.size(); ++a) {
        if (placed[a].isEmpty()) {
            continue;
        }
        ++shown;
        QVERIFY(QRectF(0, 0, 300, 300).contains(placed[a]));
        // Earlier pairs have been checked already, so starting after a covers each pair once.
        for (std::size_t b = a + 1; b < placed.size(); ++b) {
            QVERIFY(!placed[a].intersects(placed[b]));
        }
        for (const NameObstacle& obstacle : obstacles) {
            QVERIFY(obstacle.Owner == names[a].Owner || !obstacle.Box.intersects(placed[a]));
        }
    }
    // Without both bounds the test could pass on a result that places nothing, or on a crowd too
    // loose to leave any name out.
    QVERIFY(shown > 0);
    QVERIFY(shown < static_cast<int>(names.size()));
}

void MarkerLayoutTest::namesAreMeasuredOnlyWhereAPlaceMayBeFree_data() {
    QTest::addColumn<QSizeF>("least"); // the size tried first
    QTest::addColumn<QSizeF>("whole"); // the size measured
    QTest::addColumn<bool>("measured");
    QTest::addColumn<QRectF>("expected");
    // A marker at (200, 150) of radius 6 with a wall 40 pixels to its right and another 40
    // pixels to its left, from the top of the picture to the bottom.
    QTest::newRow("fits small and whole: to the right")
        << QSizeF(20, 14) << QSizeF(30, 14) << true << QRectF(209, 143, 30, 14);
    QTest::newRow("fits small, whole only above")
        << QSizeF(20, 14) << QSizeF(60, 14) << true << QRectF(170, 127, 60, 14);
    QTest::newRow("no room even small: never measured")
        << QSizeF(50, 150) << QSizeF(60, 150) << false << QRectF();
}

void MarkerLayoutTest::namesAreMeasuredOnlyWhereAPlaceMayBeFree() {
    QFETCH(QSizeF, least);
    QFETCH(QSizeF, whole);
    QFETCH(bool, measured);
    QFETCH(QRectF, expected);
    const std::vector<NameObstacle> obstacles = {{MarkerBox({200, 150}, 6), 0},
                                                 {QRectF(246, 0, 10, 300), NameObstacle::NoOwner},
                                                 {QRectF(144, 0, 10, 300), NameObstacle::NoOwner}};
    // Counts the calls of the function that gives the full size: once for a name that may fit,
    // whatever number of places is then tried, and not at all if even the least size has no room.
    int measures = 0;
    const std::vector<QRectF> placed =
        PlaceNames({{0, {200, 150}, 6, least}}, obstacles, QSize(400, 300), [&](std::size_t) {
            ++measures;
            return whole;
        });
    QCOMPARE(measures, measured ? 1 : 0);
    QCOMPARE(placed, std::vector<QRectF>{expected});
}

void MarkerLayoutTest::gridLinesStandTwentyToEightyPixelsApart_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("spacing");
    // The expected spacings are the smallest powers of two, from 1 up, that give at least 20
    // pixels. At a scale of 1, 16 units would be 16 pixels, so 32 are taken; at 0.62, 32 units
    // give 19.84 and 64 give 39.68.
    QTest::newRow("the closest zoom") << 64.0 << 1.0;
    QTest::newRow("20 px a unit") << 20.0 << 1.0;
    QTest::newRow("a unit a pixel") << 1.0 << 32.0;
    QTest::newRow("just under 20 px for 32 units") << 0.62 << 64.0;
    QTest::newRow("a whole map of 8,000 units in 900 px") << 900.0 / 8000 << 256.0;
    // 2097152 is 2 to the power of 21: 20.97 pixels at this scale, while half of it would give
    // only 10.5.
    QTest::newRow("the farthest zoom") << 1e-5 << 2097152.0;
}

void MarkerLayoutTest::gridLinesStandTwentyToEightyPixelsApart() {
    QFETCH(double, scale);
    QFETCH(double, spacing);
    QCOMPARE(GridSpacing(scale), spacing);
    const double pixels = spacing * scale;
    QVERIFY2(pixels >= GridLeastPixels && pixels <= GridMostPixels,
             qPrintable(QString::number(pixels)));
    // Both ends lie half a spacing off a line, so six lines are left, from -3 to 2. They sit on
    // multiples of the spacing, including 0, and not at distances from the start of the range.
    // Powers of two keep these products exact, which the comparison of doubles needs.
    const std::vector<double> lines = GridLines(-3.5 * spacing, 2.5 * spacing, spacing);
    QCOMPARE(lines,
             (std::vector<double>{-3 * spacing, -2 * spacing, -spacing, 0, spacing, 2 * spacing}));
}

void MarkerLayoutTest::cornerTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The texts are made here, while the rows are filled; the test itself only compares two
    // strings. That lets both functions share one table.
    QTest::newRow("scale") << GridScaleText(256) << "grid 256 units";
    QTest::newRow("one unit") << GridScaleText(1) << "grid 1 unit";
    QTest::newRow("far out") << GridScaleText(2097152) << "grid 2097152 units";
    // Rounded to the nearest whole unit, not cut off: 1023.6 becomes 1024 and -512.2 becomes -512.
    QTest::newRow("cursor") << CursorText({1023.6, -512.2}) << "1024, -512";
    // Rounding -0.3 as a floating-point number gives negative zero, which would be printed with
    // its sign.
    QTest::newRow("cursor near the origin, never -0") << CursorText({-0.3, 0.2}) << "0, 0";
}

void MarkerLayoutTest::cornerTexts() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

// No GUI application is needed, as the names' sizes are given as numbers and no font is measured.
QTEST_GUILESS_MAIN(MarkerLayoutTest)
#include "MarkerLayoutTest.moc"
