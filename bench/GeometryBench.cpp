// Reading the shape of the large synthetic maps for the overview, beside the floors of
// ReaderBench (the same file read whole plus one memchr pass): the map is open, as in the
// program, and ReadMapGeometry reads the file again, draws nothing and compares the spawn text.
// Names: BM_ReadMapGeometry_Vmf_<size>MB, BM_ReadMapGeometry_Bsp_<size>MB.

#include "bench/BenchRegistry.h"
#include "bench/HeapPeak.h"
#include "bench/MapGenerator.h"

#include "core/MapState.h"
#include "readers/BspReader.h"
#include "readers/MapGeometry.h"
#include "readers/VmfReader.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

namespace tambrix::bench {
namespace {

// Makes sure the map file exists, opens it once outside the timing, then times only the repeated
// ReadMapGeometry calls. The results of the last iteration are checked against the manifest before
// any figure is set, so a wrong reading ends as an error and not as a fast time.
void ReadGeometry(benchmark::State& run, const MapShape& shape, const std::string& folder) {
    const auto manifest = EnsureMap(shape, folder);
    if (!manifest) {
        run.SkipWithError(manifest.error().message.c_str());
        // Once SkipWithError has been called, this loop ends without running its body.
        for (auto _ : run) {
        }
        return;
    }
    const bool editor = shape.kind == MapKind::Vmf;
    const std::string path = (std::filesystem::path(folder) / MapFileName(shape)).string();
    core::MapState open;
    core::ResetMapState(open);
    const core::Status opened =
        editor ? readers::OpenVmf(open, path, 1, 1) : readers::OpenBsp(open, path, 1, 1);
    if (!opened) {
        run.SkipWithError(opened.error().message.c_str());
        for (auto _ : run) {
        }
        return;
    }
    const readers::MapKind kind = editor ? readers::MapKind::Editor : readers::MapKind::Compiled;
    std::size_t geometryBytes = 0;
    std::size_t peak = 0;
    std::uint64_t shapes = 0;
    std::size_t edges = 0;
    bool changed = false;
    for (auto _ : run) {
        // Marking inside the loop gives each iteration its own peak. The opened map is already in
        // use at this point and so is left out, and the geometry of the iteration before has been
        // destroyed by now.
        MarkHeapPeak();
        auto geometry = readers::ReadMapGeometry(path, kind, open);
        if (!geometry) {
            run.SkipWithError(geometry.error().message.c_str());
            return;
        }
        peak = HeapPeakSinceMark();
        geometryBytes = geometry.value().Bytes();
        shapes = editor ? geometry.value().Brushes : geometry.value().Faces;
        edges = geometry.value().Edges.size();
        changed = geometry.value().ChangedSinceOpened;
    }
    const auto brushes = static_cast<std::uint64_t>(manifest.value().brushes);
    // An editor map must give one shape per brush, a compiled one six faces per brush: 1000
    // brushes mean 1000 shapes or 6000. The changed flag must also be clear, since the file is the
    // very one opened above.
    if (shapes != (editor ? brushes : brushes * 6) || changed) {
        run.SkipWithError("the geometry is not the one the generator wrote");
        return;
    }
    const auto fileBytes = static_cast<double>(manifest.value().fileBytes);
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(manifest.value().fileBytes));
    run.counters["edges"] = static_cast<double>(edges);
    // Both memory figures are ratios to the file size, so maps of different sizes compare
    // directly: a peak of 30 million bytes for a file of 20 million gives 1.5.
    run.counters["geometry_per_file_byte"] = static_cast<double>(geometryBytes) / fileBytes;
    // The reading holds the file's text while it works; what stays is the geometry.
    run.counters["heap_peak_per_file_byte"] = static_cast<double>(peak) / fileBytes;
}

} // namespace

void RegisterGeometryBenchmarks(const BenchOptions& options) {
    for (const int megabytes : options.mapSizes) {
        for (const MapKind kind : {MapKind::Vmf, MapKind::Bsp}) {
            const std::string name = std::string("BM_ReadMapGeometry_") +
                                     (kind == MapKind::Vmf ? "Vmf_" : "Bsp_") +
                                     std::to_string(megabytes) + "MB";
            const MapShape shape = StandardShape(kind, megabytes);
            const std::string folder = options.mapFolder;
            // Processor time, as the floors of the maps take it: the reading runs on this thread.
            benchmark::RegisterBenchmark(
                name.c_str(),
                [shape, folder](benchmark::State& run) { ReadGeometry(run, shape, folder); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.05)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        }
    }
}

} // namespace tambrix::bench
