// The Map Overview's figures: from the command until its first picture on the 200 MB editor map
// (the map open, as the user has it), and one frame of 1,000,000 edges drawn into a 1600 x 1000
// picture, the whole map in view and zoomed in four times.

#include "bench/BenchRegistry.h"
#include "bench/GeneratorText.h"
#include "bench/WindowFixture.h"

#include "ui/MapOverview.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QImage>
#include <QThread>

#include <benchmark/benchmark.h>
#include <chrono>
#include <string>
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
    edges.resize(count);
    return edges;
}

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
    layer.SetEdges(&used, extent);
    // The finer picture of far views is made on the first of them, once.
    const auto start = std::chrono::steady_clock::now();
    image.fill(0xFFFAFAF7u);
    layer.Draw(image, view, 0xFF606060u);
    const double firstMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : run) {
        image.fill(0xFFFAFAF7u);
        layer.Draw(image, view, 0xFF606060u);
        benchmark::DoNotOptimize(image.constBits());
    }
    run.counters["edges"] = static_cast<double>(count);
    run.counters["first_frame_ms"] = firstMs;
    run.counters["detail_picture"] = layer.DrewDetail() ? 1 : 0;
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
}

} // namespace tambrix::bench
