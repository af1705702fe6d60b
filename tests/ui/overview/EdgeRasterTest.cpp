// The overview's line rasteriser and its edges seen from far out, on pictures of their own.

#include "ui/overview/EdgeRaster.h"

#include "ui/overview/EdgeLayer.h"

#include <QImage>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace tambrix;
using namespace tambrix::ui;

class EdgeRasterTest : public QObject {
    Q_OBJECT

private slots:
    void farViewOfManyEdgesKeepsEveryThinLine();
    void edgesAreDrawnWholeAcrossTheBandsOfThePicture_data();
    void edgesAreDrawnWholeAcrossTheBandsOfThePicture();
};

void EdgeRasterTest::farViewOfManyEdgesKeepsEveryThinLine() {
    // Many short edges in one corner, and one long thin line across the map.
    std::vector<readers::Segment2> edges;
    for (std::size_t i = 0; i < EdgeLayer::DetailFrom; ++i) {
        const auto x = static_cast<float>(i % 100) * 4 - 4000;
        const auto y = static_cast<float>(i / 100 % 100) * 4 - 4000;
        edges.push_back({{x, y}, {x + 2, y + 2}});
    }
    edges.push_back({{-4000, 3001}, {4000, 3001}});
    readers::Extent2 extent;
    for (const readers::Segment2& edge : edges) {
        extent.Add(edge.A);
        extent.Add(edge.B);
    }
    OverviewView view;
    view.Scale = 0.05; // 8,000 units in 400 pixels, far coarser than the finer picture
    for (const bool detail : {false, true}) {
        QImage image(600, 600, QImage::Format_RGB32);
        image.fill(0xFFFFFFFFu);
        EdgeLayer layer;
        std::vector<readers::Segment2> used = edges;
        if (!detail) {
            used.resize(EdgeLayer::DetailFrom - 2); // too few for the finer picture
            used.push_back(edges.back());
        }
        layer.SetEdges(&used, extent);
        layer.Draw(image, view, 0xFF000000u);
        QCOMPARE(layer.DrewDetail(), detail);
        const int row = static_cast<int>(view.ToScreen(0, 3001, image.size()).y());
        int dark = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int x = 0; x < image.width(); ++x) {
                dark += image.pixel(x, row + dy) == 0xFF000000u ? 1 : 0;
            }
        }
        // The line is 400 pixels long at this scale; the middle of the map stays empty.
        QVERIFY2(dark >= 398 && dark <= 404, qPrintable(QString::number(dark)));
        QCOMPARE(image.pixel(300, 300), 0xFFFFFFFFu);
        QCOMPARE(image.pixel(static_cast<int>(view.ToScreen(-3900, -3900, image.size()).x()),
                             static_cast<int>(view.ToScreen(-3900, -3900, image.size()).y())),
                 0xFF000000u);
    }
}

void EdgeRasterTest::edgesAreDrawnWholeAcrossTheBandsOfThePicture_data() {
    QTest::addColumn<int>("others");
    QTest::addColumn<int>("format");
    QTest::newRow("three edges") << 0 << int(QImage::Format_RGB32);
    QTest::newRow("among many others, on several threads") << 300000 << int(QImage::Format_RGB32);
    QTest::newRow("in grey") << 300000 << int(QImage::Format_Grayscale8);
}

void EdgeRasterTest::edgesAreDrawnWholeAcrossTheBandsOfThePicture() {
    QFETCH(int, others);
    QFETCH(int, format);
    // A tall picture, drawn in several bands of rows; a map unit a pixel, the map point (x, y)
    // at the pixel (x, 1000 - y).
    QImage image(300, 2000, static_cast<QImage::Format>(format));
    image.fill(0xFFFFFFFFu);
    OverviewView view;
    view.CentreX = 150;
    const auto at = [](double x, double y) { return readers::Point2{float(x), float(1000 - y)}; };
    std::vector<readers::Segment2> edges = {
        {at(150.5, -10), at(150.5, 2010)}, // down through every row, beyond both ends
        {at(0.5, 0.5), at(299.5, 1999.5)}, // across from corner to corner
        {at(-20, 873.5), at(320, 873.5)},  // along one row, beyond both sides
    };
    for (int i = 0; i < others; ++i) {
        edges.push_back({at(5000 + i % 100, 5000), at(5001 + i % 100, 5001)}); // out of view
    }
    DrawEdges(image, view, edges, qRgb(0, 0, 0));
    const auto dark = [&image](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    int down = 0;
    for (int y = 0; y < image.height(); ++y) {
        down += dark(150, y) ? 1 : 0;
        const int diagonal = static_cast<int>(std::lround(y * 299.0 / 1999.0));
        bool across = false;
        for (int x = std::max(0, diagonal - 1); x <= std::min(299, diagonal + 1); ++x) {
            across = across || (x != 150 && dark(x, y));
        }
        QVERIFY2(across || std::abs(diagonal - 150) <= 1, qPrintable(QString::number(y)));
    }
    QCOMPARE(down, image.height());
    int along = 0;
    for (int x = 0; x < image.width(); ++x) {
        along += dark(x, 873) ? 1 : 0;
    }
    QCOMPARE(along, image.width());
    QVERIFY(!dark(10, 1990)); // nothing else
}

QTEST_GUILESS_MAIN(EdgeRasterTest)
#include "EdgeRasterTest.moc"
