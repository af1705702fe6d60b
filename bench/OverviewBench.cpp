// The Map Overview's figures: from the command until its first picture on the 200 MB editor map
// (the map open, as the user has it); one frame of 1,000,000 edges drawn into a 1600 x 1000
// picture, the whole map in view and zoomed in; and how long File > Close, Exit, F5 and opening
// another map take while the overview reads the shape of a compiled map that is slow to read;
// and one frame of the whole picture, 25,000 spawn points with their names over those edges, in
// each colouring of View > Colour By with its legend.

#include "bench/BenchRegistry.h"
#include "bench/GeneratorText.h"
#include "bench/WindowFixture.h"

#include "readers/BspLumps.h"
#include "readers/Lzma.h"
#include "ui/mainwindow/frmMain.h"
#include "ui/overview/EdgeLayer.h"
#include "ui/overview/LegendPanel.h"
#include "ui/overview/MapOverview.h"
#include "ui/overview/OverviewCanvas.h"
#include "ui/overview/OverviewColouring.h"

#include <QApplication>
#include <QImage>
#include <QThread>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tambrix::bench {
namespace {

void FirstPicture(benchmark::State& run, const BenchOptions& options, int megabytes) {
    std::string path;
    const auto manifest = StandardMap(options, MapKind::Vmf, megabytes, path);
    if (!manifest) {
        run.SkipWithError(manifest.error().message.c_str());
        return;
    }
    MapWindow open(path, options.settingsPath);
    if (!open.OpenMap()) {
        run.SkipWithError("the map did not open");
        return;
    }
    const core::MapState& state = open.state;
    ui::frmMain& window = open.window;
    const auto waitForShape = [&window] {
        while (window.OverviewWindow() != nullptr && window.OverviewWindow()->GeometryPending()) {
            QApplication::processEvents();
            QThread::msleep(2);
        }
    };
    for (auto _ : run) {
        const auto start = std::chrono::steady_clock::now();
        window.mnuOverview_Click();
        window.OverviewWindow()->Canvas()->repaint();
        const auto end = std::chrono::steady_clock::now();
        run.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // The shape arrives later, off the measured time; the next command starts afresh.
        waitForShape();
        window.OverviewWindow()->close();
    }
    if (window.OverviewWindow()->Geometry() == nullptr ||
        window.OverviewWindow()->Geometry()->Brushes !=
            static_cast<std::uint64_t>(manifest.value().brushes)) {
        run.SkipWithError("the overview did not get the map's shape");
        return;
    }
    run.counters["markers"] = static_cast<double>(state.WeaponSpawnCount + state.ItemSpawnCount -
                                                  window.OverviewWindow()->WithoutPosition());
}

/// Box outlines as the generator writes them, four edges a box, until there are `count` edges.
std::vector<readers::Segment2> BoxEdges(std::size_t count) {
    // The fixed seed gives the same boxes on every run. Corners lie on a 16-unit grid from -4096
    // to 4080 and sides measure 16 to 512, so no box is flat.
    Rng rng(0x0E11DCEull);
    std::vector<readers::Segment2> edges;
    edges.reserve(count);
    while (edges.size() < count) {
        const auto x0 = static_cast<float>(rng.Range(-256, 255) * 16);
        const auto y0 = static_cast<float>(rng.Range(-256, 255) * 16);
        const float x1 = x0 + static_cast<float>(rng.Range(1, 32) * 16);
        const float y1 = y0 + static_cast<float>(rng.Range(1, 32) * 16);
        edges.push_back({{x0, y0}, {x1, y0}});
        edges.push_back({{x1, y0}, {x1, y1}});
        edges.push_back({{x1, y1}, {x0, y1}});
        edges.push_back({{x0, y1}, {x0, y0}});
    }
    // Whole boxes are added, so a count that is no multiple of four overshoots: for 6 edges two
    // boxes give 8, and the last 2 are cut off.
    edges.resize(count);
    return edges;
}

// The edges are built on the first call and shared by all zooms, outside the timed loop. The count
// must not exceed the 1,000,000 edges held there.
void Frame(benchmark::State& run, std::size_t count, double zoom) {
    static const std::vector<readers::Segment2> edges = BoxEdges(1'000'000);
    const std::vector<readers::Segment2> used(edges.begin(),
                                              edges.begin() + static_cast<std::ptrdiff_t>(count));
    readers::Extent2 extent;
    for (const readers::Segment2& edge : used) {
        extent.Add(edge.A);
        extent.Add(edge.B);
    }
    QImage image(1600, 1000, QImage::Format_RGB32);
    ui::OverviewView view;
    view.CentreX = (static_cast<double>(extent.MinX) + extent.MaxX) / 2;
    view.CentreY = (static_cast<double>(extent.MinY) + extent.MaxY) / 2;
    // The whole map in view, as Home shows it, or zoomed in from there.
    view.Scale = 1000.0 * 0.9 / (static_cast<double>(extent.MaxY) - extent.MinY) * zoom;
    ui::EdgeLayer layer;
    // The layer is given the address of the edges, so they are declared before it and outlive it.
    layer.SetEdges(&used, extent);
    // The finer picture of far views is made on the first of them, once.
    const auto start = std::chrono::steady_clock::now();
    image.fill(0xFFFAFAF7u);
    layer.Draw(image, view, 0xFF606060u);
    const double firstMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : run) {
        // Each frame starts from a plain background, and clearing it is part of the figure, as it
        // is in the first frame's time.
        image.fill(0xFFFAFAF7u);
        layer.Draw(image, view, 0xFF606060u);
        benchmark::DoNotOptimize(image.constBits());
    }
    run.counters["edges"] = static_cast<double>(count);
    run.counters["first_frame_ms"] = firstMs;
    run.counters["detail_picture"] = layer.DrewDetail() ? 1 : 0;
}

/// One frame of the whole overview picture, 1600 x 1000, as the user moves it: 25,000 spawn
/// points spread over the map as the generator spreads them (three weapons to two items, 100 of
/// them selected) with their names, over 1,000,000 edges, zoomed in `zoom` times from the whole
/// map. Each frame is drawn after the view moved by a pixel, so that the edges, the markers'
/// sizes, clusters and names are all made anew.
void CanvasFrame(benchmark::State& run, double zoom, ui::ColourBy by) {
    static const std::vector<readers::Segment2> edges = BoxEdges(1'000'000);
    readers::MapGeometry geometry;
    geometry.Edges = edges;
    for (const readers::Segment2& edge : edges) {
        geometry.Extent.Add(edge.A);
        geometry.Extent.Add(edge.B);
    }
    constexpr int spawnPoints = 25'000;
    Rng rng(0x25000ull);
    std::vector<ui::OverviewCanvas::Marker> markers;
    std::vector<QString> names;
    std::vector<int> selected[2];
    for (int i = 0; i < spawnPoints; ++i) {
        const bool weapon = i % 5 < 3;
        const core::SpawnKind kind = weapon ? core::WeaponKind : core::ItemKind;
        const int row = weapon ? i / 5 * 3 + i % 5 : i / 5 * 2 + i % 5 - 3;
        markers.push_back({kind, row,
                           QPointF(static_cast<double>(rng.Range(-4000, 4000)),
                                   static_cast<double>(rng.Range(-4000, 4000)))});
        names.push_back((weapon ? QStringLiteral("weapon_spawn_") : QStringLiteral("item_spawn_")) +
                        QString::number(row));
        if (i % 250 == 0) {
            selected[kind].push_back(row);
        }
    }
    std::vector<QString> byRow[2];
    for (std::size_t i = 0; i < markers.size(); ++i) {
        std::vector<QString>& table = byRow[markers[i].Kind];
        const auto row = static_cast<std::size_t>(markers[i].Row);
        table.resize(std::max(table.size(), row + 1));
        table[row] = names[i];
    }
    // The spawn tables behind the markers, for their colours: eleven weapon entries, the more
    // used the earlier, so that eight take colours and the rest is "other"; two items; delays
    // 1 to 60.
    core::PickLists lists;
    lists.WeaponChoices.push_back("None");
    for (int i = 1; i <= 10; ++i) {
        lists.WeaponChoices.push_back("weapon_" + std::to_string(i));
    }
    lists.ItemChoices = {"None", "item_alpha"};
    core::MapState state;
    core::ResetMapState(state);
    for (const core::SpawnKind kind : {core::WeaponKind, core::ItemKind}) {
        std::vector<core::SpawnSlot>& table =
            kind == core::WeaponKind ? state.WeaponSpawns : state.ItemSpawns;
        table.clear();
        for (const QString& name : byRow[kind]) {
            const auto choice = static_cast<std::int16_t>(
                kind == core::WeaponKind ? std::min(rng.Range(0, 10), rng.Range(0, 10))
                                         : rng.Range(0, 1));
            table.emplace_back(static_cast<std::int16_t>(rng.Range(1, 60)), choice,
                               name.toStdString());
        }
    }
    state.WeaponSpawnCount = static_cast<std::int32_t>(state.WeaponSpawns.size());
    state.ItemSpawnCount = static_cast<std::int32_t>(state.ItemSpawns.size());

    ui::OverviewCanvas canvas;
    canvas.resize(1600, 1000);
    canvas.NameOf = [&byRow](const ui::OverviewCanvas::Marker& marker) {
        return byRow[marker.Kind][static_cast<std::size_t>(marker.Row)];
    };
    canvas.SetMarkers(markers);
    for (const core::SpawnKind kind : {core::WeaponKind, core::ItemKind}) {
        canvas.SetSelected(kind, selected[kind]);
    }
    canvas.SetGeometry(&geometry);
    // The colours and the legend as the overview window gives them.
    ui::OverviewColouring colouring(state, canvas, [](const ui::LegendEntry&) {});
    colouring.SetSources(&lists, 1, 60);
    colouring.SetColourBy(by);
    canvas.Fit();
    ui::OverviewView view = canvas.View();
    view.Scale *= zoom;
    canvas.SetView(view);
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    // The first frame makes the finer picture of far views and measures the names, once.
    const auto start = std::chrono::steady_clock::now();
    canvas.render(&image);
    const double firstMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    double step = 1;
    for (auto _ : run) {
        view.CentreX += step / view.Scale;
        step = -step;
        canvas.SetView(view);
        canvas.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    run.counters["markers"] = spawnPoints;
    run.counters["edges"] = static_cast<double>(edges.size());
    run.counters["clusters"] = static_cast<double>(canvas.Clusters().size());
    run.counters["names"] = static_cast<double>(canvas.PlacedNames().size());
    run.counters["first_frame_ms"] = firstMs;
    run.counters["legend_entries"] = static_cast<double>(colouring.Legend()->Buttons().size());
    // What an edit costs the colours and the legend: all of them anew from the tables.
    const auto recolour = std::chrono::steady_clock::now();
    colouring.Update();
    run.counters["recolour_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - recolour)
            .count();
}

// ---- commands while a slow shape is read ----

void PutU32(std::string& out, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

/// A compiled map of `megabytes` whose shape takes long to read: its face lump is compressed,
/// to as many faces as the reading may decode from a file of that size, each face claiming
/// 32,767 surface edges; the file is filled up to its size. Its entity text holds 20 spawn
/// points. Empty when the lump cannot be compressed.
std::string SlowShapeBsp(int megabytes) {
    constexpr std::size_t header = 4 + 4 + 64 * 16 + 4;
    constexpr std::size_t faceSize = 56;
    constexpr std::uint32_t edgesAFace = 32767;
    const std::size_t bytes = static_cast<std::size_t>(megabytes) << 20;
    std::string entities = "{\n\"classname\" \"worldspawn\"\n}\n";
    for (int i = 0; i < 20; ++i) {
        entities += std::string("{\n\"classname\" \"") +
                    (i % 2 == 0 ? "qm_weaponspawner" : "qm_itemspawner") +
                    "\"\n\"uniquename\" \"slow_" + std::to_string(i) + "\"\n\"origin\" \"" +
                    std::to_string(i * 64 - 640) + " 0 0\"\n}\n";
    }
    entities += '\0';
    std::string vertices(4 * 12, '\0');
    const float corners[4][2] = {{-512, -512}, {512, -512}, {512, 512}, {-512, 512}};
    for (std::size_t i = 0; i < 4; ++i) {
        std::memcpy(vertices.data() + i * 12, corners[i], 8);
    }
    std::string edges(4 * 4, '\0');
    for (std::uint32_t i = 0; i < 4; ++i) {
        PutU32(edges, i * 4, i | ((i + 1) % 4) << 16);
    }
    std::string surfEdges(edgesAFace * 4, '\0');
    for (std::uint32_t i = 0; i < edgesAFace; ++i) {
        PutU32(surfEdges, i * 4, i % 4);
    }
    const std::uint64_t decoded =
        std::min(readers::LumpDecodeCap(bytes), readers::DecodedLumpsBudget(bytes) - (1u << 20));
    const auto faceCount = static_cast<std::size_t>(decoded / faceSize);
    std::string faces(faceCount * faceSize, '\0');
    for (std::size_t i = 0; i < faceCount; ++i) {
        PutU32(faces, i * faceSize + 4, static_cast<std::uint32_t>(i % 64)); // first surface edge
        PutU32(faces, i * faceSize + 8, edgesAFace - 64); // surface edges, 16 bits
    }
    const core::Result<std::string> packed = readers::EncodeLzmaLump(faces);
    if (!packed) {
        return {};
    }
    std::string models(48, '\0');
    PutU32(models, 44, static_cast<std::uint32_t>(faceCount));

    std::string file(header, '\0');
    std::memcpy(file.data(), "VBSP", 4);
    PutU32(file, 4, 20);
    const auto lump = [&file](std::size_t index, const std::string& lumpBytes) {
        PutU32(file, 8 + index * 16, static_cast<std::uint32_t>(file.size()));
        PutU32(file, 8 + index * 16 + 4, static_cast<std::uint32_t>(lumpBytes.size()));
        file += lumpBytes;
    };
    lump(0, entities);
    lump(3, vertices);
    lump(12, edges);
    lump(13, surfEdges);
    lump(14, models);
    lump(7, packed.value());
    lump(40, std::string(bytes - std::min(bytes, file.size()), '\0'));
    return file;
}

/// The slow map in the map folder, written on first use (compressing its faces takes about a
/// minute); its path, empty when it cannot be made.
std::string SlowShapeMap(const BenchOptions& options, int megabytes) {
    const std::filesystem::path path =
        std::filesystem::path(options.mapFolder) /
        ("overview_slow_shape_" + std::to_string(megabytes) + "MB.bsp");
    std::error_code error;
    if (std::filesystem::file_size(path, error) == static_cast<std::uintmax_t>(megabytes) << 20) {
        return path.string();
    }
    const std::string bytes = SlowShapeBsp(megabytes);
    if (bytes.empty()) {
        return {};
    }
    std::filesystem::create_directories(path.parent_path(), error);
    const std::filesystem::path partial = path.string() + ".partial";
    std::ofstream(partial, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::filesystem::rename(partial, path, error);
    return error ? std::string() : path.string();
}

/// The commands measured while the overview reads the slow shape.
enum class Command { Close, Exit, Reload, OpenAnother };

double Milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

/// Waits, handling the window's events, until every reading of a shape has ended; false when
/// one runs on after `limitMs`.
bool ReadingsEnd(double limitMs) {
    const auto start = std::chrono::steady_clock::now();
    while (ui::MapOverview::ReadingsRunning() > 0) {
        if (Milliseconds(start) > limitMs) {
            return false;
        }
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    QApplication::processEvents();
    return true;
}

/// The map open and its overview reading the slow shape (well into it); how long `command`
/// then takes, the main window gone after Exit as at the program's end. With `overview` false
/// the same command without the overview, for what the command itself takes.
void CommandWhileReading(benchmark::State& run, const BenchOptions& options, Command command,
                         bool overview) {
    constexpr int megabytes = 64;
    const std::string slowMap = SlowShapeMap(options, megabytes);
    if (slowMap.empty()) {
        run.SkipWithError("the slow map could not be made");
        return;
    }
    const std::string otherMap = WeaponSpawnMap(options, 100);
    double longest = 0;
    double stopped = 0;
    for (auto _ : run) {
        auto open = std::make_unique<MapWindow>(slowMap, options.settingsPath);
        open->window.OpenPath(QString::fromStdString(slowMap));
        if (!open->state.IsMapOpen()) {
            run.SkipWithError("the slow map did not open");
            return;
        }
        if (overview) {
            open->window.mnuOverview_Click();
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!open->window.OverviewWindow()->GeometryPending()) {
                run.SkipWithError("the slow shape was read before the command");
                return;
            }
        }
        const auto start = std::chrono::steady_clock::now();
        switch (command) {
        case Command::Close:
            open->window.mnuClose_Click();
            break;
        case Command::Exit:
            open->window.mnuExit_Click();
            open.reset();
            break;
        case Command::Reload:
            open->window.mnuReload_Click();
            break;
        case Command::OpenAnother:
            open->window.OpenPath(QString::fromStdString(otherMap));
            break;
        }
        const double took = Milliseconds(start);
        run.SetIterationTime(took / 1000);
        longest = std::max(longest, took);
        // Off the clock: the readings told to stop end on their own (F5's own reading of the
        // slow shape is stopped here too).
        if (open != nullptr) {
            open->window.mnuClose_Click();
        }
        if (!ReadingsEnd(5000)) {
            run.SkipWithError("a reading told to stop ran on for 5 s");
            return;
        }
        stopped = std::max(stopped, Milliseconds(start));
        open.reset();
    }
    run.counters["longest_ms"] = longest;
    run.counters["readings_ended_within_ms"] = stopped;
}

/// How long the overview's reading of the slow shape takes when nothing stops it: what a window
/// that waits for its reading would wait.
void WholeSlowReading(benchmark::State& run, const BenchOptions& options) {
    const std::string slowMap = SlowShapeMap(options, 64);
    if (slowMap.empty()) {
        run.SkipWithError("the slow map could not be made");
        return;
    }
    for (auto _ : run) {
        const auto reading =
            readers::ReadMapGeometryFile(slowMap, readers::MapKind::Compiled, std::stop_token());
        if (!reading) {
            run.SkipWithError(reading.error().message.c_str());
            return;
        }
        benchmark::DoNotOptimize(reading.value().Geometry.Faces);
    }
}

} // namespace

void RegisterOverviewBenchmarks(const BenchOptions& options) {
    if (QApplication::instance() == nullptr) {
        return;
    }
    for (const int megabytes : options.mapSizes) {
        benchmark::RegisterBenchmark(
            ("BM_OverviewFirstPicture_" + std::to_string(megabytes) + "MB").c_str(),
            [options, megabytes](benchmark::State& run) { FirstPicture(run, options, megabytes); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
    }
    for (const auto& [name, zoom] :
         {std::pair<const char*, double>{"BM_OverviewFrame_1000000", 1.0},
          std::pair<const char*, double>{"BM_OverviewFrame_1000000_Zoomed2", 2.0},
          std::pair<const char*, double>{"BM_OverviewFrame_1000000_Zoomed4", 4.0},
          std::pair<const char*, double>{"BM_OverviewFrame_1000000_Zoomed8", 8.0}}) {
        const double z = zoom;
        benchmark::RegisterBenchmark(name, [z](benchmark::State& run) { Frame(run, 1'000'000, z); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.2)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
    // Kind as the overview opens the first time; then coloured by entry and by delay, each with
    // its legend.
    for (const auto& [colouring, by] :
         {std::pair<const char*, ui::ColourBy>{"", ui::ColourBy::Kind},
          std::pair<const char*, ui::ColourBy>{"_Entry", ui::ColourBy::Entry},
          std::pair<const char*, ui::ColourBy>{"_Delay", ui::ColourBy::Delay}}) {
        for (const auto& [zoomName, zoom] : {std::pair<const char*, double>{"", 1.0},
                                             std::pair<const char*, double>{"_Zoomed1_5", 1.5},
                                             std::pair<const char*, double>{"_Zoomed2", 2.0},
                                             std::pair<const char*, double>{"_Zoomed3", 3.0},
                                             std::pair<const char*, double>{"_Zoomed4", 4.0},
                                             std::pair<const char*, double>{"_Zoomed8", 8.0},
                                             std::pair<const char*, double>{"_Zoomed32", 32.0},
                                             std::pair<const char*, double>{"_Out4", 0.25}}) {
            const double z = zoom;
            const ui::ColourBy b = by;
            benchmark::RegisterBenchmark(
                (std::string("BM_OverviewCanvasFrame_25000_1000000") + colouring + zoomName)
                    .c_str(),
                [z, b](benchmark::State& run) { CanvasFrame(run, z, b); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.2)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        }
    }
    for (const auto& [name, command] :
         {std::pair<const char*, Command>{"Close", Command::Close},
          std::pair<const char*, Command>{"Exit", Command::Exit},
          std::pair<const char*, Command>{"Reload", Command::Reload},
          std::pair<const char*, Command>{"OpenAnother", Command::OpenAnother}}) {
        for (const bool overview : {true, false}) {
            const Command c = command;
            benchmark::RegisterBenchmark(
                (std::string(overview ? "BM_OverviewReading_" : "BM_OverviewFloor_") + name +
                 "_64MB")
                    .c_str(),
                [options, c, overview](benchmark::State& run) {
                    CommandWhileReading(run, options, c, overview);
                })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(10)
                ->Repetitions(3)
                ->ReportAggregatesOnly(true);
        }
    }
    benchmark::RegisterBenchmark(
        "BM_OverviewSlowShape_WholeReading_64MB",
        [options](benchmark::State& run) { WholeSlowReading(run, options); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}

} // namespace tambrix::bench
