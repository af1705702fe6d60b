// The Map Overview window: the open map from above, linked both ways with the spawn lists.

#include "ui/overview/MapOverview.h"

#include "UiTestSupport.h"

#include "ui/mainwindow/UserPrefs.h"
#include "ui/overview/OverviewOverlay.h"
#include "ui/widgets/ScrollBar.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>

using namespace tambrix;
using namespace tambrix::ui;
using test::MainFixture;

namespace {

/// A spawn point of a test map: its classname, name and "origin" value ("" for none).
struct Placed {
    std::string classname;
    std::string name;
    std::string origin;
};

/// An editor map with one box brush of the world from (-512, -512) to (512, 512) and the spawn
/// points, each an entity with its origin, plus a light.
std::string OverviewVmf(const std::vector<Placed>& spawners) {
    const auto side = [](const std::string& plane) {
        return "\t\tside\n\t\t{\n\t\t\t\"plane\" \"" + plane + "\"\n\t\t}\n";
    };
    std::string text = "world\n{\n\t\"classname\" \"worldspawn\"\n\tsolid\n\t{\n" +
                       side("(-512 512 64) (512 512 64) (512 -512 64)") +
                       side("(-512 -512 0) (512 -512 0) (512 512 0)") +
                       side("(-512 512 64) (-512 -512 64) (-512 -512 0)") +
                       side("(512 512 0) (512 -512 0) (512 -512 64)") +
                       side("(512 512 64) (-512 512 64) (-512 512 0)") +
                       side("(512 -512 0) (-512 -512 0) (-512 -512 64)") + "\t}\n}\n";
    for (const Placed& spawner : spawners) {
        text += "entity\n{\n\t\"classname\" \"" + spawner.classname + "\"\n\t\"uniquename\" \"" +
                spawner.name + "\"\n";
        if (!spawner.origin.empty()) {
            text += "\t\"origin\" \"" + spawner.origin + "\"\n";
        }
        text += "\teditor\n\t{\n\t}\n}\n";
    }
    return text + "entity\n{\n\t\"classname\" \"light\"\n\t\"origin\" \"0 300 64\"\n}\n";
}

const std::vector<Placed> Standard = {
    {"qm_weaponspawner", "w_west", "-400 0 16"},   {"qm_weaponspawner", "w_east", "400 0 16"},
    {"qm_weaponspawner", "w_north", "0 400 16"},   {"qm_itemspawner", "i_west", "-380 20 16"},
    {"qm_itemspawner", "i_south", "0 -400 16"},    {"qm_itemspawner", "i_nowhere", ""},
    {"qm_weaponspawner", "w_broken", "1 2 three"},
};

QListWidget* List(const MainFixture& f, core::SpawnKind kind) {
    return f.Find<QListWidget>(kind == core::WeaponKind ? "lstWeapons" : "lstItems");
}

std::vector<int> Selected(const MainFixture& f, core::SpawnKind kind) {
    return test::SelectedRows(List(f, kind));
}

void SelectRows(const MainFixture& f, core::SpawnKind kind, const std::vector<int>& rows) {
    QListWidget* list = List(f, kind);
    list->setCurrentRow(rows.front(), QItemSelectionModel::ClearAndSelect);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        list->setCurrentRow(rows[i], QItemSelectionModel::Select);
    }
}

/// Opens a map with the spawn points and its overview, and waits for the shape to be read.
MapOverview* OpenOverview(MainFixture& f, const std::vector<Placed>& spawners,
                          const QString& name = QStringLiteral("overview.vmf")) {
    f.Open(1, test::WriteFile(f.dir, name, OverviewVmf(spawners)));
    f.Action("mnuOverview")->trigger();
    MapOverview* overview = f.window->OverviewWindow();
    if (overview != nullptr) {
        for (int waited = 0; overview->GeometryPending() && waited < 10000; waited += 10) {
            QTest::qWait(10);
        }
        overview->resize(800, 600);
        overview->Canvas()->Fit();
    }
    return overview;
}

/// The smallest rectangle around the dark pixels of `image` inside `area`: those of text, not
/// those of the grid's lines.
QRect DarkInk(const QImage& image, const QRect& area) {
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 200) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

/// Stands in for the reading of shapes: the first reading waits until it is told to stop,
/// records that the stop came, and once the test lets it go gives the shape of the file all the
/// same, as a reading that is late would; the readings after it read at once.
struct HeldReadings {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool letGo = false;
    bool stopSeen = false;
    bool firstEnded = false;
    int started = 0;

    /// Brushes the first reading claims, to tell its shape from the others'.
    static constexpr std::uint64_t LateBrushes = 999;

    void LetGo() {
        const std::lock_guard lock(mutex);
        letGo = true;
        changed.notify_all();
    }
    bool StopSeen() {
        const std::lock_guard lock(mutex);
        return stopSeen;
    }
    bool FirstEnded() {
        const std::lock_guard lock(mutex);
        return firstEnded;
    }

    static GeometryReader Reader(const std::shared_ptr<HeldReadings>& held) {
        return [held](const std::filesystem::path& path, readers::MapKind kind,
                      std::stop_token stop) {
            std::unique_lock lock(held->mutex);
            if (held->started++ > 0) {
                lock.unlock();
                return readers::ReadMapGeometryFile(path, kind, stop);
            }
            // It sees the stop, and holds on until let go all the same, as a reading busy
            // elsewhere would. The limits only keep a window that waits for its reading from
            // hanging the test.
            held->changed.wait_for(lock, stop, std::chrono::seconds(20),
                                   [&held] { return held->letGo; });
            held->stopSeen = stop.stop_requested();
            held->changed.wait_for(lock, std::chrono::seconds(20), [&held] { return held->letGo; });
            auto reading = readers::ReadMapGeometryFile(path, kind);
            if (reading) {
                reading.value().Geometry.Brushes = LateBrushes;
            }
            held->firstEnded = true;
            return reading;
        };
    }
};

/// A picture on its own, shown, of `size` pixels.
std::unique_ptr<OverviewCanvas> ShownCanvas(QSize size) {
    auto canvas = std::make_unique<OverviewCanvas>();
    canvas->resize(size);
    canvas->show();
    if (!QTest::qWaitForWindowExposed(canvas.get())) {
        return nullptr;
    }
    return canvas;
}

/// The frames of the two spawn lists, on the screen.
QRect ListsOnScreen(const MainFixture& f) {
    QRect lists;
    for (const char* name : {"Frame1", "Frame2"}) {
        const auto* frame = f.Find<QWidget>(name);
        lists |= QRect(frame->mapToGlobal(QPoint(0, 0)), frame->size());
    }
    return lists;
}

/// Where the map point (x, y) is drawn.
QPoint At(const MapOverview& overview, double x, double y) {
    const OverviewCanvas& canvas = *overview.Canvas();
    return canvas.View().ToScreen(x, y, canvas.size()).toPoint();
}

/// A press at `from`, a move to `to` and a release there.
void Drag(QWidget* canvas, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mousePress(canvas, Qt::LeftButton, modifiers, from);
    QTest::mouseMove(canvas, (from + to) / 2);
    QTest::mouseMove(canvas, to);
    QTest::mouseRelease(canvas, Qt::LeftButton, modifiers, to);
}

/// `count` spawn points of `classname` named `prefix`0, 1, ... within a few units of (x, y).
std::vector<Placed> Crowd(const std::string& classname, const std::string& prefix, int count, int x,
                          int y) {
    std::vector<Placed> crowd;
    for (int i = 0; i < count; ++i) {
        crowd.push_back({classname, prefix + std::to_string(i),
                         std::to_string(x + i % 4) + " " + std::to_string(y + i % 3) + " 0"});
    }
    return crowd;
}

/// A square in the top left corner of the picture that records the clicks it gets.
struct CornerOverlay : OverviewOverlay {
    QRectF Box;
    std::vector<QPointF> Clicks;
    QRectF Area(QSize) const override { return Box; }
    void Paint(QPainter& painter, QSize) override { painter.fillRect(Box, Qt::black); }
    bool Click(QPointF at, Qt::KeyboardModifiers) override {
        Clicks.push_back(at);
        return true;
    }
    QString ToolTipAt(QPointF) const override { return QStringLiteral("corner"); }
};

} // namespace

class MapOverviewTest : public QObject {
    Q_OBJECT

private slots:
    void viewMenuStandsBeforeOutputAndWaitsForAMap();
    void opensBesideTheMainWindowWithTheMapShape();
    void placesItsFrameBesideTheMainWindow_data();
    void placesItsFrameBesideTheMainWindow();
    void remembersItsPlaceFromTheMainWindow();
    void clickOnMarkerSelectsItsEntryInItsKindOnly();
    void ctrlAndShiftClicksExtendTheSelection();
    void overlappingMarkersGiveTheTopmost();
    void listSelectionHighlightsMarkersAndBringsThemIntoView();
    void rubberBandSelectsInEachListWithMarkersInside();
    void groupEditAfterRubberBandLandsInExactlyThoseAndUndoTakesItBack();
    void countsSpawnPointsWithoutAPosition();
    void closesWithTheMapAndFollowsAReload();
    void leavingAMapStopsItsReadingAndDropsWhatItGives_data();
    void leavingAMapStopsItsReadingAndDropsWhatItGives();
    void saysWhenTheFileChangedSinceItWasOpened();
    void followsReloadsTakenBackAndMadeAgain();
    void keysZoomPanAndFit();
    void hoverNamesEveryMarkerUnderTheCursor();
    void overlaysDrawOverMarkersAndTakeTheirClicks_data();
    void overlaysDrawOverMarkersAndTakeTheirClicks();
    void namesStayInsideThePicture_data();
    void namesStayInsideThePicture();
    void namesAreDrawnWhole_data();
    void namesAreDrawnWhole();
    void aNewShapeAtTheSameAddressIsDrawnAnew_data();
    void aNewShapeAtTheSameAddressIsDrawnAnew();
    void clusterClickSelectsExactlyItsSpawnPoints_data();
    void clusterClickSelectsExactlyItsSpawnPoints();
    void wheelOverAClusterZoomsIntoIt();
    void namesNeverOverlapAtAnyZoom_data();
    void namesNeverOverlapAtAnyZoom();
    void gridFollowsTheZoomWithTheScaleInTheCorner_data();
    void gridFollowsTheZoomWithTheScaleInTheCorner();
    void selectedMarkersAreDrawnOnTop_data();
    void selectedMarkersAreDrawnOnTop();
};

void MapOverviewTest::viewMenuStandsBeforeOutputAndWaitsForAMap() {
    MainFixture f;
    QStringList menus;
    for (QAction* action : f.window->menuBar()->actions()) {
        menus << test::Caption(action);
    }
    QVERIFY(menus.indexOf("View") >= 0);
    QCOMPARE(menus.indexOf("View") + 1, menus.indexOf("Output"));
    QAction* overview = f.Action("mnuOverview");
    QCOMPARE(test::Caption(overview), QStringLiteral("Map Overview"));
    QCOMPARE(overview->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    QVERIFY(!overview->isEnabled());
    overview->trigger();
    QVERIFY(f.window->OverviewWindow() == nullptr);
}

void MapOverviewTest::opensBesideTheMainWindowWithTheMapShape() {
    MainFixture f;
    f.Open(1, test::WriteFile(f.dir, "placed.vmf", OverviewVmf(Standard)));
    f.Action("mnuOverview")->trigger();
    MapOverview* overview = f.window->OverviewWindow();
    QVERIFY(overview != nullptr);
    QVERIFY(overview->isVisible());
    QCOMPARE(overview->windowTitle(), QStringLiteral("Map Overview - placed.vmf"));
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Tambrix Beta"));
    // Beside the main window as far as the screen has room, never over the lists.
    const QRect main = f.window->frameGeometry();
    const QRect frame = overview->frameGeometry();
    const QRect screen = f.window->screen()->availableGeometry();
    QVERIFY(screen.contains(frame));
    QVERIFY(!frame.intersects(ListsOnScreen(f)));
    const int sides = frame.width() - overview->width();
    QCOMPARE(frame, FrameBeside(main, ListsOnScreen(f),
                                QSize(640 + sides, 480 + frame.height() - overview->height()),
                                360 + sides, screen));
    // The box brush of the world and the light, once read.
    QTRY_VERIFY(!overview->GeometryPending());
    QVERIFY2(overview->Geometry() != nullptr,
             qPrintable(overview->findChild<QLabel*>("lblOverviewNote")->text()));
    QCOMPARE(overview->Geometry()->Brushes, 1u);
    QCOMPARE(overview->Geometry()->Entities.size(), std::size_t{1});
    // X to the right, Y up.
    QVERIFY(At(*overview, 400, 0).x() > At(*overview, -400, 0).x());
    QVERIFY(At(*overview, 0, 400).y() < At(*overview, 0, -400).y());
}

void MapOverviewTest::clickOnMarkerSelectsItsEntryInItsKindOnly() {
    MainFixture f;
    MapOverview* overview = OpenOverview(f, Standard);
    QVERIFY(overview != nullptr);
    SelectRows(f, core::ItemKind, {1});
    QTest::mouseClick(overview->Canvas(), Qt::LeftButton, {}, At(*overview, 400, 0));
    QCOMPARE(Selected(f, core::WeaponKind), std::vector<int>{1});
    QCOMPARE(Selected(f, core::ItemKind), std::vector<int>{1}); // the other list keeps its own
    QTest::mouseClick(overview->Canvas(), Qt::LeftButton, {}, At(*overview, 0, -400));
    QCOMPARE(Selected(f, core::ItemKind), std::vector<int>{1});
    QCOMPARE(Selected(f, core::WeaponKind), std::vector<int>{1});
    // The editing group shows the entry selected there.
    QVERIFY(f.Find<ScrollBar>("scrWeapon")->isEnabled());
    // A click on empty ground changes nothing: a selection is never emptied.
    QTest::mouseClick(overview->Canvas(), Qt::LeftButton, {}, At(*overview, 200, -200));
    QCOMPARE(Selected(f, core::WeaponKind), std::vector<int>{1});
}

void MapOverviewTest::ctrlAndShiftClicksExtendTheSelection() {
    MainFixture f;
    MapOverview* overview = OpenOverview(f, Standard);
    QVERIFY(overview != nullptr);
    QWidget* canvas = overview->Canvas();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, At(*overview, 400, 0));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ControlModifier, At(*overview, 0, 400));
    QCOMPARE(Selected(f, core::WeaponKind), (std::vector<int>{1, 2}));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, At(*overview, -400, 0));
    QCOMPARE(Selected(f, core::WeaponKind), (std::vector<int>{0, 1, 2}));
    // Ctrl on a selected marker takes it out, but never the last one.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ControlModifier, At(*overview, 0, 400));
    QCOMPARE(Selected(f, core::WeaponKind), (std::vector<int>{0, 1}));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ControlModifier, At(*overview, -400, 0));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ControlModifier, At(*overview, 400, 0));
    QCOMPARE(Selected(f, core::WeaponKind), std::vector<int>{1});
}

void MapOverviewTest::overlappingMarkersGiveTheTopmost() {
    MainFixture f;
    MapOverview* overview = OpenOverview(f, {{"qm_itemspawner", "under", "100 100 0"},
                                             {"qm_weaponspawner", "first", "100 100 0"},
                                             {"qm_weaponspawner", "second", "100 100 0"},
                                             {"qm_itemspawner", "elsewhere", "-300 -300 0"}});
    QVERIFY(overview != nullptr);
    // Weapons are drawn over items, later entries over earlier ones.
    QTest::mouseClick(overview->Canvas(), Qt::LeftButton, {}, At(*overview, 100, 100));
    QCOMPARE(Selected(f, core::WeaponKind), std::vector<int>{1});
    QVERIFY(Selected(f, core::ItemKind).empty());
    // A selected marker is drawn on top of the rest.
    SelectRows(f, core::WeaponKind, {0});
    QTest::mouseClick(overview->Canvas(), Qt::LeftButton, {}, At(*overview, 100, 100));
    QCOMPARE(Selected(f, core::WeaponKind), std::vector<int>{0});
}

void MapOverviewTest::listSelectionHighlightsMarkersAndBringsThemIntoView() {
    MainFixture f;
    MapOverview* overview = OpenOverview(f, Standard);
    QVERIFY(overview != nullptr);
    OverviewCanvas* canvas = overview->Canvas();
    SelectRows(f, core::WeaponKind, {0, 2});
    const auto highlighted = [&](core::SpawnKind kind, int row) {
        return canvas->IsSelected(OverviewCanvas::Marker{kind, row, {}});
    };
    QVERIFY(highlighted(core::WeaponKind, 0));
    QVERIFY(!highlighted(core::WeaponKind, 1));
    QVERIFY(highlighted(core::WeaponKind, 2));
    QVERIFY(!highlighted(core::ItemKind, 0));
    // Zoomed in far on the east: selecting the west brings it into view.
    OverviewView view = canvas->View();
    view.CentreX = 400;
    view.CentreY = 0;
    view.Scale = 4;
    canvas->SetView(view);
    SelectRows(f, core::ItemKind, {0});
    QVERIFY(canvas->rect().contains(At(*overview, -380, 20)));
    // Several far apart: every one of them, not only the last, comes into view.
    canvas->SetView(view);
    SelectRows(f, core::WeaponKind, {0, 2});
    QVERIFY(canvas->rect().contains(At(*overview, -400, 0)));
    QVERIFY(canvas->rect().contains(At(*overview, 0, 400)));
}

void MapOverviewTest::rubberBandSelectsInEachListWithMarkersInside() {
    MainFixture f;
    MapOverview* overview = OpenOverview(f, Standard);
    QVERIFY(overview != nullptr);
    SelectRows(f, core::ItemKind, {1});
    SelectRows(f, core::WeaponKind, {2});
    // Around the west: a weapon and an item.
    Drag(overview->Canvas(), At(*overview, -450, 60), At(*overview, -300, -60));
    QCOMPARE(Selected(f, core::WeaponKind), std::vector<int>{0});
    QCOMPARE(Selected(f, core::ItemKind), std::vector<int>{0});
    // Around north and east, weapons only: the item list keeps its selection.
    Drag(overview->Canvas(), At(*overview, -50, 450), At(*overview, 450, -50));
    QCOMPARE(Selected(f, core::WeaponKind), (std::vector<int>{1, 2}));
    QCOMPARE(Selected(f, core::ItemKind), std::vector<int>{0});
    // With Ctrl the band adds to the selection.
    Drag(overview->Canvas(), At(*overview, -450, 60), At(*overview, -300, -60),
         Qt::ControlModifier);
    QCOMPARE(Selected(f, core::WeaponKind), (std::vector<int>{0, 1, 2}));
    // A band over no marker changes nothing.
    Drag(overview->Canvas(), At(*overview, 100, -100), At(*overview, 300, -300));
    QCOMPARE(Selected(f, core::WeaponKind), (std::vector<int>{0, 1, 2}));
}

void MapOverviewTest::groupEditAfterRubberBandLandsInExactlyThoseAndUndoTakesItBack() {
    MainFixture f;
    MapOverview* overview = OpenOverview(f, Standard);
    QVERIFY(overview != nullptr);
    Drag(overview->Canvas(), At(*overview, -50, 450), At(*overview, 450, -50));
    QCOMPARE(Selected(f, core::WeaponKind), (std::vector<int>{1, 2}));
    f.Find<ScrollBar>("scrWeapon")->SetValue(42);
    std::vector<int> delays;
    for (int i = 0; i < f.state.WeaponSpawnCount; ++i) {
        delays.push_back(f.state.WeaponSpawns[static_cast<std::size_t>(i)].Delay);
    }
    QCOMPARE(delays, (std::vector<int>{1, 42, 42, 1}));
    for (int i = 0; i < f.state.ItemSpawnCount; ++i) {
        QCOMPARE(f.state.ItemSpawns[static_cast<std::size_t>(i)].Delay, std::int16_t{1});
    }
    // Undo takes the edit back from every one of them.
    QAction* undo = f.Action("mnuUndo");
    QVERIFY(undo != nullptr && undo->isEnabled());
    undo->trigger();
    for (int i = 0; i < f.state.WeaponSpawnCount; ++i) {
        QCOMPARE(f.state.WeaponSpawns[static_cast<std::size_t>(i)].Delay, std::int16_t{1});
    }
}

void MapOverviewTest::countsSpawnPointsWithoutAPosition() {
    MainFixture f;
    MapOverview* overview = OpenOverview(f, Standard);
    QVERIFY(overview != nullptr);
    auto* label = overview->findChild<QLabel*>("lblNoPosition");
    QVERIFY(label != nullptr);
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), QStringLiteral("2 without a position"));
    // A map where every spawn point has one shows no count.
    MapOverview* second =
        OpenOverview(f, {{"qm_weaponspawner", "w", "0 0 0"}}, QStringLiteral("placed.vmf"));
    QVERIFY(second != nullptr);
    QVERIFY(!second->findChild<QLabel*>("lblNoPosition")->isVisible());
}

void MapOverviewTest::closesWithTheMapAndFollowsAReload() {
    MainFixture f;
    MapOverview* overview = OpenOverview(f, Standard);
    QVERIFY(overview != nullptr);
    f.Action("mnuClose")->trigger();
    QVERIFY(f.window->OverviewWindow() == nullptr);

    // Opening the same file again keeps the overview, now on the map as it is.
    const QString path = test::WriteFile(f.dir, "reload.vmf", OverviewVmf(Standard));
    f.Open(1, path);
    f.Action("mnuOverview")->trigger();
    QVERIFY(f.window->OverviewWindow() != nullptr);
    std::vector<Placed> more = Standard;
    more.push_back({"qm_itemspawner", "i_new", "200 200 0"});
    test::WriteFile(f.dir, "reload.vmf", OverviewVmf(more));
    f.Open(1, path);
    overview = f.window->OverviewWindow();
    QVERIFY(overview != nullptr);
    QVERIFY(overview->isVisible());
    QTRY_VERIFY(!overview->GeometryPending());
    overview->Canvas()->Fit();
    QTest::mouseClick(overview->Canvas(), Qt::LeftButton, {}, At(*overview, 200, 200));
    QCOMPARE(Selected(f, core::ItemKind), std::vector<int>{3});

    // File > Reload keeps it too, on the map read anew.
    std::vector<Placed> fewer(Standard.begin(), Standard.begin() + 5);
    fewer.push_back({"qm_weaponspawner", "w_reloaded", "-200 -200 0"});
    test::WriteFile(f.dir, "reload.vmf", OverviewVmf(fewer));
    f.Action("mnuReload")->trigger();
    overview = f.window->OverviewWindow();
    QVERIFY(overview != nullptr);
    QVERIFY(overview->isVisible());
    QTRY_VERIFY(!overview->GeometryPending());
    QCOMPARE(overview->WithoutPosition(), 0); // the two without one are gone
    overview->Canvas()->Fit();
    QTest::mouseClick(overview->Canvas(), Qt::LeftButton, {}, At(*overview, -200, -200));
    QCOMPARE(Selected(f, core::WeaponKind), std::vector<int>{3});
    QVERIFY(!overview->findChild<QLabel*>("lblOverviewNote")->isVisible());

    // Another map closes it.
    f.Open(1, test::WriteFile(f.dir, "other.vmf", OverviewVmf(Standard)));
    QVERIFY(f.window->OverviewWindow() == nullptr);
}

void MapOverviewTest::leavingAMapStopsItsReadingAndDropsWhatItGives_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("overviewStays");
    QTest::newRow("File > Close") << "close" << false;
    QTest::newRow("Exit") << "exit" << false;
    QTest::newRow("F5") << "reload" << true;
    QTest::newRow("opening another map") << "other" << false;
    QTest::newRow("opening the same map again") << "again" << true;
}

void MapOverviewTest::leavingAMapStopsItsReadingAndDropsWhatItGives() {
    QFETCH(QString, command);
    QFETCH(bool, overviewStays);
    MainFixture f;
    const auto held = std::make_shared<HeldReadings>();
    f.window->SetGeometryReader(HeldReadings::Reader(held));
    const QString path = test::WriteFile(f.dir, "held.vmf", OverviewVmf(Standard));
    f.Open(1, path);
    f.Action("mnuOverview")->trigger();
    QVERIFY(f.window->OverviewWindow() != nullptr);
    QVERIFY(f.window->OverviewWindow()->GeometryPending());

    // The command runs to its end while the reading still holds on.
    if (command == "close") {
        f.Action("mnuClose")->trigger();
    } else if (command == "exit") {
        f.Action("mnuExit")->trigger();
        f.window.reset(); // as the program's end does
    } else if (command == "reload") {
        f.Action("mnuReload")->trigger();
    } else if (command == "other") {
        f.Open(1, test::WriteFile(f.dir, "other.vmf", OverviewVmf(Standard)));
    } else {
        f.Open(1, path);
        f.Action("mnuOverview")->trigger();
    }
    QVERIFY(!held->FirstEnded());
    QTRY_VERIFY(held->StopSeen());
    held->LetGo();
    QTRY_VERIFY(held->FirstEnded());
    QTRY_COMPARE(MapOverview::ReadingsRunning(), 0);
    QCoreApplication::processEvents();

    if (f.window == nullptr) {
        return;
    }
    MapOverview* overview = f.window->OverviewWindow();
    QCOMPARE(overview != nullptr, overviewStays);
    QCOMPARE(f.state.IsMapOpen(), command != "close");
    if (overview != nullptr) {
        // The reading the command started gave the shape; the one before came late, and is
        // dropped.
        QTRY_VERIFY(!overview->GeometryPending());
        QVERIFY(overview->Geometry() != nullptr);
        QCOMPARE(overview->Geometry()->Brushes, 1u);
    }
}

void MapOverviewTest::saysWhenTheFileChangedSinceItWasOpened() {
    MainFixture f;
    const QString path = test::WriteFile(f.dir, "changing.vmf", OverviewVmf(Standard));
    f.Open(1, path);
    std::vector<Placed> fewer(Standard.begin(), Standard.begin() + 2);
    test::WriteFile(f.dir, "changing.vmf", OverviewVmf(fewer));
    f.Action("mnuOverview")->trigger();
    MapOverview* overview = f.window->OverviewWindow();
    QVERIFY(overview != nullptr);
    QTRY_VERIFY(!overview->GeometryPending());
    auto* note = overview->findChild<QLabel*>("lblOverviewNote");
    QVERIFY(note->isVisible());
    QVERIFY2(note->text().contains("changed since it was opened"), qPrintable(note->text()));
    // The spawn points are still those of the map opened.
    QCOMPARE(List(f, core::WeaponKind)->count(), 4);
}

void MapOverviewTest::followsReloadsTakenBackAndMadeAgain() {
    MainFixture f;
    const QString path = test::WriteFile(f.dir, "compiled.vmf", OverviewVmf(Standard));
    f.Open(1, path);
    f.Action("mnuOverview")->trigger();
    MapOverview* overview = f.window->OverviewWindow();
    QVERIFY(overview != nullptr);
    QTRY_VERIFY(!overview->GeometryPending());
    auto* note = overview->findChild<QLabel*>("lblOverviewNote");
    std::vector<Placed> fewer(Standard.begin(), Standard.begin() + 5);
    fewer.push_back({"qm_weaponspawner", "w_reloaded", "-200 -200 0"});
    test::WriteFile(f.dir, "compiled.vmf", OverviewVmf(fewer));
    f.Action("mnuReload")->trigger();
    QTRY_VERIFY(!overview->GeometryPending());
    QVERIFY(!note->isVisible());

    // Taken back, the reading before is shown beside the shape of the file as it is now.
    f.Action("mnuUndo")->trigger();
    QTRY_VERIFY(!overview->GeometryPending());
    QVERIFY(note->isVisible());
    QVERIFY2(note->text().contains("changed since it was opened"), qPrintable(note->text()));
    // Made again, the reading is that of the file once more.
    f.Action("mnuRedo")->trigger();
    QTRY_VERIFY(!overview->GeometryPending());
    QVERIFY2(!note->isVisible(), qPrintable(note->text()));
    overview->Canvas()->Fit();
    QTest::mouseClick(overview->Canvas(), Qt::LeftButton, {}, At(*overview, -200, -200));
    QCOMPARE(Selected(f, core::WeaponKind), std::vector<int>{3});
}

void MapOverviewTest::keysZoomPanAndFit() {
    MainFixture f;
    MapOverview* overview = OpenOverview(f, Standard);
    QVERIFY(overview != nullptr);
    OverviewCanvas* canvas = overview->Canvas();
    const OverviewView fitted = canvas->View();
    QTest::keyClick(canvas, Qt::Key_Plus);
    QVERIFY(canvas->View().Scale > fitted.Scale);
    QTest::keyClick(canvas, Qt::Key_Minus);
    QTest::keyClick(canvas, Qt::Key_Minus);
    QVERIFY(canvas->View().Scale < fitted.Scale);
    QTest::keyClick(canvas, Qt::Key_Right);
    QVERIFY(canvas->View().CentreX > fitted.CentreX); // the picture moves, the map goes east
    QTest::keyClick(canvas, Qt::Key_Up);
    QVERIFY(canvas->View().CentreY > fitted.CentreY);
    QTest::keyClick(canvas, Qt::Key_Home);
    QCOMPARE(canvas->View().Scale, fitted.Scale);
    QCOMPARE(canvas->View().CentreX, fitted.CentreX);
    // The wheel zooms at the cursor: the point under it stays.
    const QPoint east = At(*overview, 400, 0);
    QWheelEvent wheel(east, canvas->mapToGlobal(QPointF(east)), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &wheel);
    QVERIFY(canvas->View().Scale > fitted.Scale);
    QVERIFY((At(*overview, 400, 0) - east).manhattanLength() <= 1);
}

void MapOverviewTest::overlaysDrawOverMarkersAndTakeTheirClicks_data() {
    QTest::addColumn<bool>("overMarker");
    QTest::newRow("the marker under the overlay") << true;
    QTest::newRow("the marker beside it") << false;
}

void MapOverviewTest::overlaysDrawOverMarkersAndTakeTheirClicks() {
    QFETCH(bool, overMarker);
    MainFixture f;
    MapOverview* overview = OpenOverview(f, Standard);
    QVERIFY(overview != nullptr);
    OverviewCanvas* canvas = overview->Canvas();
    const QPoint east = At(*overview, 400, 0);
    CornerOverlay overlay;
    overlay.Box = overMarker ? QRectF(east - QPoint(20, 20), QSizeF(40, 40))
                             : QRectF(east + QPoint(30, 30), QSizeF(40, 40));
    canvas->AddOverlay(&overlay);
    // Marker colours come from the callback where one is set.
    canvas->ColourOf = [](const OverviewCanvas::Marker&) { return QColor(0, 200, 0); };
    const QImage picture = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(picture.pixel(east), overMarker ? qRgb(0, 0, 0) : qRgb(0, 200, 0));
    QCOMPARE(canvas->NamesAt(east).contains("w_east"), true);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, east);
    QCOMPARE(overlay.Clicks.size(), std::size_t{overMarker ? 1u : 0u});
    QCOMPARE(Selected(f, core::WeaponKind), overMarker ? std::vector<int>{} : std::vector<int>{1});
    canvas->RemoveOverlay(&overlay);
}

void MapOverviewTest::hoverNamesEveryMarkerUnderTheCursor() {
    MainFixture f;
    MapOverview* overview = OpenOverview(f, {{"qm_weaponspawner", "rack_a", "50 50 0"},
                                             {"qm_itemspawner", "", "50 50 0"},
                                             {"qm_itemspawner", "far", "-400 -400 0"}});
    QVERIFY(overview != nullptr);
    const QString names = overview->Canvas()->NamesAt(At(*overview, 50, 50));
    QVERIFY2(names.contains("Weapon: rack_a"), qPrintable(names));
    QVERIFY2(names.contains("Item: (no name)"), qPrintable(names));
    QVERIFY(!names.contains("far"));
}

void MapOverviewTest::namesStayInsideThePicture_data() {
    QTest::addColumn<QPointF>("marker");
    QTest::addColumn<QRectF>("expected");
    // A picture of 400 x 300, a marker of radius 6, a name of 80 x 14.
    QTest::newRow("in the middle, to the right") << QPointF(200, 150) << QRectF(209, 143, 80, 14);
    QTest::newRow("at the right edge, to the left")
        << QPointF(390, 150) << QRectF(301, 143, 80, 14);
    QTest::newRow("at the top edge, moved down") << QPointF(200, 2) << QRectF(209, 0, 80, 14);
    QTest::newRow("at the bottom right corner") << QPointF(399, 299) << QRectF(310, 286, 80, 14);
    QTest::newRow("at the left edge, to the right") << QPointF(0, 150) << QRectF(9, 143, 80, 14);
}

void MapOverviewTest::namesStayInsideThePicture() {
    QFETCH(QPointF, marker);
    QFETCH(QRectF, expected);
    const QSize picture(400, 300);
    const QRectF box = NameBox(marker, 6, QSizeF(80, 14), picture);
    QCOMPARE(box, expected);
    if (marker.x() + 6 + 3 + 80 > picture.width()) {
        QVERIFY(box.right() <= marker.x() - 6); // clear of the marker
    }
}

void MapOverviewTest::namesAreDrawnWhole_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QPoint>("marker");
    // Sizes at which the underscore of these fonts sits a pixel below the font's descent; a
    // picture of 500 x 300, the marker clear of the corner that shows the scale.
    for (const auto& [family, pixels] : {std::pair<const char*, int>{"DejaVu Sans", 15},
                                         {"DejaVu Sans", 19},
                                         {"DejaVu Serif", 9}}) {
        const QByteArray font = QByteArray(family) + ' ' + QByteArray::number(pixels) + " px";
        QTest::newRow(font + ", in the middle") << family << pixels << QPoint(200, 150);
        QTest::newRow(font + ", at the bottom edge") << family << pixels << QPoint(200, 299);
        QTest::newRow(font + ", at the top edge") << family << pixels << QPoint(200, 0);
    }
}

void MapOverviewTest::namesAreDrawnWhole() {
    QFETCH(QString, family);
    QFETCH(int, pixels);
    QFETCH(QPoint, marker);
    const QString name = QStringLiteral("weapon_spawn_bridge");
    QFont font(family);
    font.setPixelSize(pixels);
    // The name as it looks drawn freely: every letter and both underscores.
    QImage free(400, 100, QImage::Format_RGB32);
    free.fill(qRgb(250, 250, 247)); // the ground of the overview
    {
        QPainter painter(&free);
        painter.setFont(font);
        painter.setPen(QColor(60, 60, 60)); // as the names are drawn
        painter.drawText(QPoint(20, 50), name);
    }
    const QRect whole = DarkInk(free, free.rect());
    QVERIFY(!whole.isEmpty());

    std::unique_ptr<OverviewCanvas> canvas = ShownCanvas(QSize(500, 300));
    QVERIFY(canvas != nullptr);
    canvas->setFont(font);
    canvas->NameOf = [&name](const OverviewCanvas::Marker&) { return name; };
    OverviewView view; // a unit a pixel: names shown
    view.CentreX = 250 - marker.x();
    view.CentreY = marker.y() - 150;
    canvas->SetView(view);
    canvas->SetMarkers({{core::WeaponKind, 0, QPointF(0, 0)}});
    QCOMPARE(canvas->View().ToScreen(0, 0, canvas->size()).toPoint(), marker);
    const QImage picture = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Where the name is placed, to the right of its marker, and a little around, only its
    // letters are dark (the grid's lines are light).
    const std::vector<OverviewCanvas::PlacedName> names = canvas->PlacedNames();
    QCOMPARE(names.size(), std::size_t{1});
    QRect around = names.front().Box.toAlignedRect().adjusted(-3, -3, 3, 3) & picture.rect();
    around.setLeft(std::max(around.left(), marker.x() + 8)); // right of the marker
    const QRect drawn = DarkInk(picture, around);
    QCOMPARE(drawn.size(), whole.size());
    QVERIFY(QRect(QPoint(0, 0), picture.size()).contains(names.front().Box.toAlignedRect()));
}

void MapOverviewTest::aNewShapeAtTheSameAddressIsDrawnAnew_data() {
    QTest::addColumn<int>("edges");
    QTest::addColumn<bool>("moved");
    const int many = static_cast<int>(EdgeLayer::DetailFrom);
    QTest::newRow("few edges, the same view") << 40 << false;
    QTest::newRow("far view of many edges, the same view") << many << false;
    QTest::newRow("far view of many edges, the view moved a pixel") << many << true;
}

void MapOverviewTest::aNewShapeAtTheSameAddressIsDrawnAnew() {
    QFETCH(int, edges);
    QFETCH(bool, moved);
    // Short edges in one corner, and one long line across the map at `lineY`; the extent the
    // same for every line.
    const auto shape = [edges](float lineY) {
        readers::MapGeometry geometry;
        for (int i = 0; i + 1 < edges; ++i) {
            const auto x = static_cast<float>(i % 100) * 4 - 4000;
            const auto y = static_cast<float>(i / 100 % 100) * 4 - 4000;
            geometry.Edges.push_back({{x, y}, {x + 2, y + 2}});
        }
        geometry.Edges.push_back({{-4000, lineY}, {4000, lineY}});
        geometry.Extent.Add(readers::Point2{-4000, -4000});
        geometry.Extent.Add(readers::Point2{4000, 4000});
        return geometry;
    };
    std::unique_ptr<OverviewCanvas> canvas = ShownCanvas(QSize(600, 600));
    QVERIFY(canvas != nullptr);
    // Each row of the picture, by its number of line pixels.
    const auto darkIn = [&canvas](float y) {
        const QImage picture = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int row = static_cast<int>(canvas->View().ToScreen(0, y, picture.size()).y());
        int dark = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int x = 0; x < picture.width(); ++x) {
                dark += picture.pixel(x, row + dy) == qRgb(96, 96, 96) ? 1 : 0;
            }
        }
        return dark;
    };
    readers::MapGeometry geometry = shape(3001);
    canvas->SetGeometry(&geometry);
    canvas->Fit();
    QVERIFY(canvas->View().Scale < 0.1); // far out: the many edges go through the finer picture
    QVERIFY(darkIn(3001) >= 500);
    QVERIFY(darkIn(-3001) == 0);

    // The next reading lands where this one was.
    geometry = shape(-3001);
    canvas->SetGeometry(&geometry);
    if (moved) {
        OverviewView view = canvas->View();
        view.CentreX += 1 / view.Scale;
        canvas->SetView(view);
    }
    QCOMPARE(darkIn(3001), 0);
    QVERIFY(darkIn(-3001) >= 500);
}

void MapOverviewTest::placesItsFrameBesideTheMainWindow_data() {
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QRect>("remembered");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("expected");
    // The lists lie in the main window's frame from 8 pixels in and 39 down, 121 high.
    const QRect wide(0, 0, 1600, 1000);
    const QSize size(640, 480);
    const QRect none;
    QTest::newRow("right, top edges aligned")
        << QRect(100, 100, 368, 286) << none << size << wide << QRect(468, 100, 640, 480);
    QTest::newRow("narrower to fit on the right")
        << QRect(700, 100, 368, 286) << none << size << wide << QRect(1068, 100, 532, 480);
    QTest::newRow("left where the right has too little room")
        << QRect(1200, 100, 368, 286) << none << size << wide << QRect(560, 100, 640, 480);
    QTest::newRow("no side has room: below the lists")
        << QRect(220, 50, 368, 286) << none << size << QRect(0, 0, 800, 600)
        << QRect(160, 210, 640, 390);
    QTest::newRow("no side has room: above the lists, where there is more")
        << QRect(220, 380, 368, 286) << none << size << QRect(0, 0, 800, 700)
        << QRect(160, 0, 640, 419);
    QTest::newRow("top kept on the screen")
        << QRect(100, 700, 368, 286) << none << size << wide << QRect(468, 520, 640, 480);
    QTest::newRow("no larger than the screen")
        << QRect(0, 0, 368, 286) << none << QSize(2000, 1200) << wide << QRect(368, 0, 1232, 1000);
    QTest::newRow("screen not at the origin")
        << QRect(1700, 40, 368, 286) << none << size << QRect(1600, 0, 1920, 1080)
        << QRect(2068, 40, 640, 480);
    QTest::newRow("remembered: where it stood from the main window, which moved")
        << QRect(300, 200, 368, 286) << QRect(380, -20, 700, 500) << size << wide
        << QRect(680, 180, 700, 500);
    QTest::newRow("remembered over the left half of the main window: beside it instead")
        << QRect(616, 357, 368, 286) << QRect(-500, 0, 700, 500) << size << wide
        << QRect(984, 357, 616, 500);
    QTest::newRow("remembered below the main window, clear of the lists")
        << QRect(300, 100, 368, 286) << QRect(0, 290, 640, 480) << size << wide
        << QRect(300, 390, 640, 480);
    QTest::newRow("remembered over the editing groups under the lists")
        << QRect(300, 100, 368, 286) << QRect(0, 170, 640, 480) << size << wide
        << QRect(300, 270, 640, 480);
    QTest::newRow("remembered partly off the screen: moved onto it")
        << QRect(100, 100, 368, 286) << QRect(1400, 0, 640, 480) << size << wide
        << QRect(960, 100, 640, 480);
    QTest::newRow("moved onto the screen it would cover the lists: beside instead")
        << QRect(1100, 100, 368, 286) << QRect(400, 0, 640, 480) << size << wide
        << QRect(460, 100, 640, 480);
    QTest::newRow("remembered larger than the screen")
        << QRect(0, 0, 368, 286) << QRect(368, 0, 2000, 1200) << size << wide
        << QRect(368, 0, 1232, 1000);
}

void MapOverviewTest::placesItsFrameBesideTheMainWindow() {
    QFETCH(QRect, main);
    QFETCH(QRect, remembered);
    QFETCH(QSize, size);
    QFETCH(QRect, area);
    QFETCH(QRect, expected);
    const QRect lists(main.left() + 8, main.top() + 39, main.width() - 16, 121);
    const QRect frame = OverviewFrame(main, lists, remembered, size, 360, area);
    QCOMPARE(frame, expected);
    QVERIFY(!frame.intersects(lists));
    QVERIFY(area.contains(frame));
}

void MapOverviewTest::remembersItsPlaceFromTheMainWindow() {
    MainFixture f;
    const QString path = test::WriteFile(f.dir, "placed.vmf", OverviewVmf(Standard));
    f.window->move(0, 0);
    f.Open(1, path);
    f.Action("mnuOverview")->trigger();
    MapOverview* overview = f.window->OverviewWindow();
    QVERIFY(overview != nullptr);
    // The user puts it beside the main window, then closes the map with it.
    const QPoint from = f.window->frameGeometry().topLeft();
    overview->setGeometry(QRect(from + QPoint(400, 20), QSize(300, 200)));
    const QPoint offset = overview->frameGeometry().topLeft() - from;
    f.Action("mnuClose")->trigger();
    QVERIFY(f.window->OverviewWindow() == nullptr);

    // The main window stands elsewhere the next time: the overview keeps its place beside it.
    f.window->move(20, 30);
    f.Open(1, path);
    f.Action("mnuOverview")->trigger();
    overview = f.window->OverviewWindow();
    QVERIFY(overview != nullptr);
    QCOMPARE(overview->frameGeometry().topLeft() - f.window->frameGeometry().topLeft(), offset);
    QCOMPARE(overview->size(), QSize(300, 200));

    // A place over the lists is never taken again.
    overview->setGeometry(QRect(f.window->geometry().topLeft(), QSize(300, 200)));
    f.Action("mnuClose")->trigger();
    f.Open(1, path);
    f.Action("mnuOverview")->trigger();
    overview = f.window->OverviewWindow();
    QVERIFY(overview != nullptr);
    QVERIFY(!overview->frameGeometry().intersects(ListsOnScreen(f)));
    QCOMPARE(overview->size(), QSize(300, 200));

    // Leaving the program with the overview open remembers it too, for the next run.
    overview->setGeometry(
        QRect(f.window->frameGeometry().topLeft() + QPoint(420, 40), QSize(320, 210)));
    const QPoint left = overview->frameGeometry().topLeft() - f.window->frameGeometry().topLeft();
    f.Action("mnuExit")->trigger();
    QCOMPARE(OverviewPlace(), QRect(left, QSize(320, 210)));
}

void MapOverviewTest::clusterClickSelectsExactlyItsSpawnPoints_data() {
    QTest::addColumn<int>("weapons");
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<std::vector<int>>("weaponRows"); // selected after the click
    QTest::addColumn<std::vector<int>>("itemRows");
    // Standard's four weapons and three items come first; the crowd stands at (300, 300).
    const auto from = [](int first, int count) {
        std::vector<int> rows;
        for (int i = 0; i < count; ++i) {
            rows.push_back(first + i);
        }
        return rows;
    };
    QTest::newRow("37 weapons") << 37 << 0 << int(Qt::NoModifier) << from(4, 37)
                                << std::vector<int>{1};
    QTest::newRow("weapons and items")
        << 20 << 17 << int(Qt::NoModifier) << from(4, 20) << from(3, 17);
    std::vector<int> added = from(4, 12);
    added.insert(added.begin(), 0);
    QTest::newRow("with Ctrl, added")
        << 12 << 0 << int(Qt::ControlModifier) << added << std::vector<int>{1};
}

void MapOverviewTest::clusterClickSelectsExactlyItsSpawnPoints() {
    QFETCH(int, weapons);
    QFETCH(int, items);
    QFETCH(int, modifiers);
    QFETCH(std::vector<int>, weaponRows);
    QFETCH(std::vector<int>, itemRows);
    MainFixture f;
    std::vector<Placed> map = Standard;
    // Weapons after Standard's weapons, items after its items, in the lists.
    const std::vector<Placed> crowd = Crowd("qm_weaponspawner", "crowd_w", weapons, 300, 300);
    const std::vector<Placed> crowdItems = Crowd("qm_itemspawner", "crowd_i", items, 300, 300);
    map.insert(map.end(), crowd.begin(), crowd.end());
    map.insert(map.end(), crowdItems.begin(), crowdItems.end());
    MapOverview* overview = OpenOverview(f, map);
    QVERIFY(overview != nullptr);
    SelectRows(f, core::WeaponKind, {0});
    SelectRows(f, core::ItemKind, {1});
    OverviewCanvas* canvas = overview->Canvas();
    const std::vector<OverviewCanvas::Cluster> clusters = canvas->Clusters();
    QCOMPARE(clusters.size(), std::size_t{1});
    QCOMPARE(clusters.front().Members.size(), static_cast<std::size_t>(weapons + items));
    // The count is drawn where the crowd stands, and a click on it selects the crowd.
    QVERIFY((clusters.front().At - QPointF(At(*overview, 301.5, 301))).manhattanLength() < 3);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::KeyboardModifiers(modifiers),
                      clusters.front().At.toPoint());
    QCOMPARE(Selected(f, core::WeaponKind), weaponRows);
    QCOMPARE(Selected(f, core::ItemKind), itemRows);
    // Its hover lists its spawn points.
    const QString names = canvas->NamesAt(clusters.front().At);
    QVERIFY2(names.contains(weapons > 0 ? "Weapon: crowd_w0" : "Item: crowd_i0"),
             qPrintable(names));
}

void MapOverviewTest::wheelOverAClusterZoomsIntoIt() {
    MainFixture f;
    std::vector<Placed> map = Standard;
    const std::vector<Placed> crowd = Crowd("qm_weaponspawner", "crowd", 30, 300, 300);
    map.insert(map.end(), crowd.begin(), crowd.end());
    MapOverview* overview = OpenOverview(f, map);
    QVERIFY(overview != nullptr);
    OverviewCanvas* canvas = overview->Canvas();
    const double fitted = canvas->View().Scale;
    // Step by step, until the crowd is drawn one by one.
    for (int step = 0; step < 40 && !canvas->Clusters().empty(); ++step) {
        const QPointF at = canvas->Clusters().front().At;
        QWheelEvent wheel(at, canvas->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &wheel);
    }
    QVERIFY(canvas->Clusters().empty());
    QVERIFY(canvas->View().Scale > fitted);
    // The crowd is still in view, each of its markers drawn.
    for (int i = 0; i < 30; ++i) {
        const OverviewCanvas::Marker marker{core::WeaponKind, 4 + i, {}};
        QVERIFY(canvas->MarkerRadius(marker) >= SmallestRadius);
    }
}

void MapOverviewTest::namesNeverOverlapAtAnyZoom_data() {
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("room"); // for the selected one's name
    QTest::newRow("the whole map") << 1.0 << false;
    QTest::newRow("zoomed in 2 x") << 2.0 << true;
    QTest::newRow("zoomed in 5 x") << 5.0 << true;
    QTest::newRow("zoomed out 2 x") << 0.5 << false;
}

void MapOverviewTest::namesNeverOverlapAtAnyZoom() {
    QFETCH(double, zoom);
    QFETCH(bool, room);
    MainFixture f;
    // A lattice of 400 spawn points with long names, 40 units apart.
    std::vector<Placed> map;
    for (int i = 0; i < 400; ++i) {
        map.push_back(
            {i % 2 == 0 ? "qm_weaponspawner" : "qm_itemspawner", "spawn_point_" + std::to_string(i),
             std::to_string(-400 + i % 20 * 40) + " " + std::to_string(-400 + i / 20 * 40) + " 0"});
    }
    MapOverview* overview = OpenOverview(f, map);
    QVERIFY(overview != nullptr);
    OverviewCanvas* canvas = overview->Canvas();
    SelectRows(f, core::WeaponKind, {105}); // in the middle
    OverviewView view = canvas->View();
    view.CentreX = view.CentreY = 0;
    view.Scale *= zoom;
    canvas->SetView(view);
    const std::vector<OverviewCanvas::PlacedName> names = canvas->PlacedNames();
    QVERIFY(!names.empty());
    const QRectF picture(QPointF(0, 0), QSizeF(canvas->size()));
    std::vector<OverviewCanvas::Marker> drawn;
    for (const core::SpawnKind kind : {core::WeaponKind, core::ItemKind}) {
        for (int row = 0; row < 200; ++row) {
            drawn.push_back({kind, row, {}});
        }
    }
    for (std::size_t a = 0; a < names.size(); ++a) {
        QVERIFY(picture.contains(names[a].Box));
        for (std::size_t b = a + 1; b < names.size(); ++b) {
            QVERIFY2(!names[a].Box.intersects(names[b].Box),
                     qPrintable(QString::number(a) + " " + QString::number(b)));
        }
        // Clear of every other marker drawn.
        for (const OverviewCanvas::Marker& marker : drawn) {
            const double r = canvas->MarkerRadius(marker);
            if (r == 0 || (marker.Kind == names[a].Of.Kind && marker.Row == names[a].Of.Row)) {
                continue;
            }
            const std::vector<OverviewCanvas::Marker>& shown = canvas->Markers();
            const auto it = std::find_if(shown.begin(), shown.end(), [&](const auto& m) {
                return m.Kind == marker.Kind && m.Row == marker.Row;
            });
            QVERIFY(it != shown.end());
            const QPointF at = canvas->ScreenOf(*it);
            QVERIFY(!names[a].Box.intersects(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r)));
        }
        for (const OverviewCanvas::Cluster& cluster : canvas->Clusters()) {
            QVERIFY(!names[a].Box.intersects(QRectF(cluster.At.x() - cluster.Radius,
                                                    cluster.At.y() - cluster.Radius,
                                                    2 * cluster.Radius, 2 * cluster.Radius)));
        }
    }
    // The selected one's name comes first, where there is room for it between the markers.
    if (room) {
        QVERIFY(std::any_of(names.begin(), names.end(), [](const auto& name) {
            return name.Of.Kind == core::WeaponKind && name.Of.Row == 105;
        }));
    }
}

void MapOverviewTest::gridFollowsTheZoomWithTheScaleInTheCorner_data() {
    QTest::addColumn<double>("zoom");
    for (const double zoom : {1.0, 1.3, 2.0, 3.7, 16.0, 100.0, 0.5, 0.01}) {
        QTest::newRow(qPrintable(QStringLiteral("zoom ") + QString::number(zoom))) << zoom;
    }
}

void MapOverviewTest::gridFollowsTheZoomWithTheScaleInTheCorner() {
    QFETCH(double, zoom);
    MainFixture f;
    MapOverview* overview = OpenOverview(f, Standard);
    QVERIFY(overview != nullptr);
    OverviewCanvas* canvas = overview->Canvas();
    OverviewView view = canvas->View();
    view.Scale = std::clamp(view.Scale * zoom, LeastScale, GreatestScale);
    canvas->SetView(view);
    const double units = canvas->GridUnits();
    QCOMPARE(std::exp2(std::round(std::log2(units))), units); // a power of two
    QVERIFY(units * view.Scale >= 20 && units * view.Scale <= 80);
    const QString scale = QStringLiteral("grid ") + QString::number(units, 'f', 0) +
                          (units == 1 ? QStringLiteral(" unit") : QStringLiteral(" units"));
    QCOMPARE(canvas->CornerText(), scale);
    // The cursor's map coordinates above it, while it is over the picture.
    const QPoint cursor(123, 77);
    QMouseEvent move(QEvent::MouseMove, QPointF(cursor), canvas->mapToGlobal(QPointF(cursor)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    const QPointF map = canvas->View().ToMap(QPointF(cursor), canvas->size());
    const QStringList lines = canvas->CornerText().split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[1], scale);
    const QStringList xy = lines[0].split(", ");
    QCOMPARE(xy.size(), 2);
    QVERIFY2(std::abs(xy[0].toDouble() - map.x()) <= 0.5 &&
                 std::abs(xy[1].toDouble() - map.y()) <= 0.5,
             qPrintable(lines[0]));
    // Its lines are drawn: columns the grid apart carry its colour (but where the map's edges
    // run along them).
    const QImage picture = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int columns = 0;
    for (int x = 0; x < picture.width(); ++x) {
        columns += picture.pixel(x, 2) == qRgb(230, 230, 222) ? 1 : 0;
    }
    const double apart = units * view.Scale;
    QVERIFY2(std::abs(columns - picture.width() / apart) <= 3,
             qPrintable(QString::number(columns) + " lines " + QString::number(apart) + " apart"));
}

void MapOverviewTest::selectedMarkersAreDrawnOnTop_data() {
    QTest::addColumn<QString>("selected");
    QTest::newRow("an item under a weapon") << "item";
    QTest::newRow("a weapon in a crowd drawn as a count") << "crowd";
    QTest::newRow("none: the weapon on top") << "";
}

void MapOverviewTest::selectedMarkersAreDrawnOnTop() {
    QFETCH(QString, selected);
    MainFixture f;
    std::vector<Placed> map = {{"qm_itemspawner", "under", "-200 -200 0"},
                               {"qm_weaponspawner", "over", "-200 -200 0"},
                               {"qm_weaponspawner", "far", "400 400 0"}};
    const std::vector<Placed> crowd = Crowd("qm_weaponspawner", "crowd", 20, 200, 200);
    map.insert(map.end(), crowd.begin(), crowd.end());
    MapOverview* overview = OpenOverview(f, map);
    QVERIFY(overview != nullptr);
    OverviewCanvas* canvas = overview->Canvas();
    QPoint at = At(*overview, -200, -200);
    if (selected == "item") {
        SelectRows(f, core::ItemKind, {0});
    } else if (selected == "crowd") {
        SelectRows(f, core::WeaponKind, {2 + 7});
        at = At(*overview, 200 + 7 % 4, 200 + 7 % 3);
        QCOMPARE(canvas->Clusters().size(), std::size_t{1}); // the other 19
    }
    const QImage picture = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The middle of the marker drawn on top: the yellow of the selected, else the weapons'.
    const QRgb middle = picture.pixel(at.x(), at.y() + 1);
    QCOMPARE(QColor(middle), selected.isEmpty() ? OverviewCanvas::KindColour(core::WeaponKind)
                                                : QColor(240, 228, 66));
}

QTEST_MAIN(MapOverviewTest)
#include "MapOverviewTest.moc"
