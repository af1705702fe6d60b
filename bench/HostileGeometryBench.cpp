// The overview's reading of maps built to make it work hard, each beside its floor (the same file
// read whole plus one memchr pass), with the heap's peak during the reading as a multiple of the
// file (counter heap_peak_per_file_byte) and what the reading drew and passed over. Names:
// BM_HostileGeometry_<shape>_<size> and BM_Floor_Hostile_<shape>_<size>.
//
// Compiled maps:
//   OneBlob:      the vertex, edge, surface-edge, face and model lumps all name one compressed
//                 blob of face records, each face claiming 32,767 surface edges from the first;
//                 the blob decodes to as much as the file may decode to (340,000 faces at 300 KB).
//   ClaimEdges:   the file is one face lump of faces that claim 32,767 surface edges each, all
//                 the same ones; the other lumps are small.
//   Packed64:     the same faces compressed 64 to 1 (up to what the lumps of a file may take
//                 together), the file filled up to its size.
//   FiveLumps:    a 2 MiB file whose five geometry lumps name one 19 KB blob that decodes to 64
//                 times the file.
// Editor maps:
//   Sides128:     brushes of 128 sides (prisms of 126 faces around, a top and a bottom).
//   Sphere128:    brushes of 128 sides touching a sphere, each meeting many others.
//   BarePrism128: the prisms of Sides128 with nothing but the plane in each side (the least text
//                 a side can take).
//   Tilted128:    brushes of 128 sides written the same way, each tilted a little from the one
//                 before, so that every side cuts every other one far out.
//   SamePlane128: brushes whose 128 sides are all the same plane.
//
// BM_GeometryStop_<shape>_64MB: how long a reading takes to end once it is asked to stop 20 ms
// after it began (the window waits this long when the map is closed during the reading).

#include "bench/BenchRegistry.h"
#include "bench/Floor.h"
#include "bench/HeapPeak.h"

#include "readers/BspLumps.h"
#include "readers/Lzma.h"
#include "readers/MapGeometry.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace tambrix::bench {
namespace {

constexpr std::size_t FaceBytes = 56;
constexpr std::size_t KiB = 1024;
constexpr std::size_t MiB = KiB * KiB;

void PutU32(std::string& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void AppendU32(std::string& out, std::uint32_t value) {
    out.append(4, '\0');
    PutU32(out, out.size() - 4, value);
}

void AppendF32(std::string& out, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    AppendU32(out, bits);
}

/// A face record that claims `edges` surface edges from `first`; bytes 40 to 47 (the model's
/// first face and face count when the record is read as a model) say 0 and `modelFaces`.
std::string FaceRecord(std::uint32_t first, std::uint32_t edges, std::uint32_t modelFaces) {
    std::string face(FaceBytes, '\0');
    PutU32(face, 4, first);
    face[8] = static_cast<char>(edges & 0xFF);
    face[9] = static_cast<char>((edges >> 8) & 0xFF);
    PutU32(face, 44, modelFaces);
    return face;
}

std::string Repeated(const std::string& unit, std::size_t count) {
    std::string out;
    out.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        out += unit;
    }
    return out;
}

/// A compiled map laid out from its lumps; `entries` may name the same bytes twice.
class BspLayout {
public:
    BspLayout() : m_file(readers::BspHeaderSize, '\0') {
        m_file.replace(0, 4, "VBSP");
        PutU32(m_file, 4, 20);
    }
    /// Appends `bytes` and gives where they stand.
    std::pair<std::uint32_t, std::uint32_t> Add(const std::string& bytes) {
        const auto at = static_cast<std::uint32_t>(m_file.size());
        m_file += bytes;
        return {at, static_cast<std::uint32_t>(bytes.size())};
    }
    void Name(std::size_t index, std::pair<std::uint32_t, std::uint32_t> where) {
        PutU32(m_file, 8 + index * 16, where.first);
        PutU32(m_file, 8 + index * 16 + 4, where.second);
    }
    void FillTo(std::size_t bytes) {
        if (m_file.size() < bytes) {
            m_file.append(bytes - m_file.size(), '\0');
        }
    }
    std::string& File() { return m_file; }

private:
    std::string m_file;
};

std::string Entities() {
    return "{\n\"classname\" \"worldspawn\"\n}\n{\n\"origin\" \"16 16 0\"\n\"classname\" "
           "\"light\"\n}\n";
}

std::string Compressed(const std::string& text) {
    core::Result<std::string> lump = readers::EncodeLzmaLump(text);
    return lump ? std::move(lump).value() : std::string();
}

std::string OneBlob(std::size_t bytes) {
    // The blob decodes to as much as one lump of the file may: 64 times the file, within what
    // all its lumps may take together.
    const std::size_t decoded =
        std::min<std::uint64_t>(readers::LumpDecodeCap(bytes), readers::DecodedLumpsBudget(bytes)) -
        FaceBytes;
    const std::size_t faces = decoded / FaceBytes;
    const std::string blob =
        Compressed(Repeated(FaceRecord(0, 32767, static_cast<std::uint32_t>(faces)), faces));
    BspLayout bsp;
    bsp.Name(readers::EntityLump, bsp.Add(Entities()));
    const auto where = bsp.Add(blob);
    for (const std::size_t index : {readers::VertexLump, readers::EdgeLump, readers::SurfEdgeLump,
                                    readers::FaceLump, readers::ModelLump}) {
        bsp.Name(index, where);
    }
    bsp.FillTo(bytes);
    return std::move(bsp.File());
}

/// The small lumps beside faces that claim 32,767 surface edges: 65,536 vertices on a grid,
/// 32,768 edges between neighbours, 32,767 surface edges.
void SmallLumps(BspLayout& bsp, std::uint32_t faces) {
    std::string vertices, edges, surfEdges, model;
    for (std::uint32_t i = 0; i < 65536; ++i) {
        AppendF32(vertices, static_cast<float>((i % 256) * 16));
        AppendF32(vertices, static_cast<float>((i / 256) * 16));
        AppendF32(vertices, 0);
    }
    for (std::uint32_t i = 0; i < 32768; ++i) {
        const std::uint32_t a = (i * 2) % 65536, b = (i * 2 + 1) % 65536;
        edges.push_back(static_cast<char>(a & 0xFF));
        edges.push_back(static_cast<char>(a >> 8));
        edges.push_back(static_cast<char>(b & 0xFF));
        edges.push_back(static_cast<char>(b >> 8));
    }
    for (std::uint32_t i = 1; i <= 32767; ++i) {
        AppendU32(surfEdges, i);
    }
    model.assign(40, '\0');
    AppendU32(model, 0);
    AppendU32(model, faces);
    bsp.Name(readers::VertexLump, bsp.Add(vertices));
    bsp.Name(readers::EdgeLump, bsp.Add(edges));
    bsp.Name(readers::SurfEdgeLump, bsp.Add(surfEdges));
    bsp.Name(readers::ModelLump, bsp.Add(model));
}

std::string ClaimEdges(std::size_t bytes) {
    BspLayout bsp;
    bsp.Name(readers::EntityLump, bsp.Add(Entities()));
    const std::size_t small = 65536 * 12 + 32768 * 4 + 32767 * 4 + 48 + 4096;
    const auto faces = static_cast<std::uint32_t>((bytes - std::min(bytes, small)) / FaceBytes);
    SmallLumps(bsp, faces);
    bsp.Name(readers::FaceLump, bsp.Add(Repeated(FaceRecord(0, 32767, 0), faces)));
    bsp.FillTo(bytes);
    return std::move(bsp.File());
}

std::string Packed64(std::size_t bytes) {
    BspLayout bsp;
    bsp.Name(readers::EntityLump, bsp.Add(Entities()));
    const std::size_t decoded = std::min<std::uint64_t>(
        readers::LumpDecodeCap(bytes), readers::DecodedLumpsBudget(bytes) - 4 * MiB);
    const auto faces = static_cast<std::uint32_t>(decoded / FaceBytes);
    SmallLumps(bsp, faces);
    bsp.Name(readers::FaceLump, bsp.Add(Compressed(Repeated(FaceRecord(0, 32767, 0), faces))));
    bsp.FillTo(bytes);
    return std::move(bsp.File());
}

std::string FiveLumps(std::size_t bytes) {
    // Faces of four surface edges, a pattern that takes about 19 KB compressed at 128 MiB.
    const std::size_t decoded = readers::LumpDecodeCap(bytes) - FaceBytes;
    std::string blob = Compressed(Repeated(FaceRecord(0, 4, 1), decoded / FaceBytes));
    BspLayout bsp;
    bsp.Name(readers::EntityLump, bsp.Add(Entities()));
    const auto where = bsp.Add(blob);
    for (const std::size_t index : {readers::VertexLump, readers::EdgeLump, readers::SurfEdgeLump,
                                    readers::FaceLump, readers::ModelLump}) {
        bsp.Name(index, where);
    }
    bsp.FillTo(bytes);
    return std::move(bsp.File());
}

std::string Triple(double x, double y, double z) {
    return "(" + std::to_string(static_cast<long long>(std::lround(x))) + " " +
           std::to_string(static_cast<long long>(std::lround(y))) + " " +
           std::to_string(static_cast<long long>(std::lround(z))) + ")";
}

std::string SideText(const std::string& plane) {
    return "\t\tside\n\t\t{\n\t\t\t\"id\" \"1\"\n\t\t\t\"plane\" \"" + plane +
           "\"\n\t\t\t\"material\" \"TOOLS/TOOLSNODRAW\"\n\t\t}\n";
}

/// A prism of `around` faces around a circle at (cx, cy), with its top and bottom.
std::string Prism(int around, double cx, double cy) {
    std::string text = "\tsolid\n\t{\n\t\t\"id\" \"2\"\n";
    constexpr double radius = 4096;
    const auto at = [&](int i) {
        const double angle = 2 * std::numbers::pi * i / around;
        return std::pair{cx + radius * std::cos(angle), cy + radius * std::sin(angle)};
    };
    for (int i = 0; i < around; ++i) {
        const auto [x0, y0] = at(i);
        const auto [x1, y1] = at(i + 1);
        text += SideText(Triple(x0, y0, 0) + " " + Triple(x0, y0, 64) + " " + Triple(x1, y1, 0));
    }
    text +=
        SideText(Triple(cx, cy + 1, 64) + " " + Triple(cx + 1, cy, 64) + " " + Triple(cx, cy, 64));
    text += SideText(Triple(cx, cy, 0) + " " + Triple(cx + 1, cy, 0) + " " + Triple(cx, cy + 1, 0));
    return text + "\t}\n";
}

/// `sides` planes touching a sphere at (cx, cy, 0), their normals spread evenly over it: every
/// side meets many others, so the outline of each is a polygon of several corners.
std::string Sphere(int sides, double cx, double cy) {
    std::string text = "\tsolid\n\t{\n\t\t\"id\" \"2\"\n";
    constexpr double radius = 2048;
    constexpr double span = 512;
    const double golden = std::numbers::pi * (3 - std::sqrt(5.0));
    for (int i = 0; i < sides; ++i) {
        const double z = 1 - 2 * (i + 0.5) / sides;
        const double ring = std::sqrt(1 - z * z);
        const double nx = ring * std::cos(golden * i), ny = ring * std::sin(golden * i), nz = z;
        // u and v span the plane, u x v along the outward normal.
        double ux = -ny, uy = nx, uz = 0;
        if (std::fabs(nz) > 0.9) {
            ux = 0, uy = -nz, uz = ny;
        }
        const double length = std::sqrt(ux * ux + uy * uy + uz * uz);
        ux /= length, uy /= length, uz /= length;
        const double vx = ny * uz - nz * uy, vy = nz * ux - nx * uz, vz = nx * uy - ny * ux;
        const double px = cx + radius * nx, py = cy + radius * ny, pz = radius * nz;
        text += SideText(Triple(px, py, pz) + " " +
                         Triple(px + span * vx, py + span * vy, pz + span * vz) + " " +
                         Triple(px + span * ux, py + span * uy, pz + span * uz));
    }
    return text + "\t}\n";
}

std::string BareSide(const std::string& plane) {
    return "side\n{\n\"plane\" \"" + plane + "\"\n}\n";
}

/// A prism of 126 faces around and a top and a bottom, its sides written with the plane alone.
std::string BarePrism(double cx, double cy) {
    std::string text = "solid\n{\n";
    constexpr int around = 126;
    constexpr double radius = 4096;
    const auto at = [&](int i) {
        const double angle = 2 * std::numbers::pi * i / around;
        return std::pair{cx + radius * std::cos(angle), cy + radius * std::sin(angle)};
    };
    for (int i = 0; i < around; ++i) {
        const auto [x0, y0] = at(i);
        const auto [x1, y1] = at(i + 1);
        text += BareSide(Triple(x0, y0, 0) + " " + Triple(x0, y0, 64) + " " + Triple(x1, y1, 0));
    }
    text +=
        BareSide(Triple(cx, cy + 1, 64) + " " + Triple(cx + 1, cy, 64) + " " + Triple(cx, cy, 64));
    text += BareSide(Triple(cx, cy, 0) + " " + Triple(cx + 1, cy, 0) + " " + Triple(cx, cy + 1, 0));
    return text + "}\n";
}

/// 128 sides each tilted a little from the one before, written with the plane alone: every side
/// cuts the polygon of every other far out, so that its corners pile up.
std::string Tilted(int sides) {
    std::string text = "solid\n{\n";
    for (int i = 0; i < sides; ++i) {
        text += BareSide("(0 0 64) (64 0 64) (0 -65536 " + std::to_string(64 + i) + ")");
    }
    return text + "}\n";
}

std::string SamePlane(int sides) {
    std::string text = "\tsolid\n\t{\n\t\t\"id\" \"2\"\n";
    for (int i = 0; i < sides; ++i) {
        text += SideText("(0 0 64) (64 0 64) (0 -64 64)");
    }
    return text + "\t}\n";
}

std::string EditorMap(std::size_t bytes, const std::function<std::string(int)>& brush) {
    std::string text = "versioninfo\n{\n\t\"editorversion\" \"400\"\n}\nworld\n{\n\t\"id\" \"1\"\n"
                       "\t\"classname\" \"worldspawn\"\n";
    for (int i = 0; text.size() < bytes; ++i) {
        text += brush(i);
    }
    return text + "}\n";
}

struct HostileShape {
    const char* name;
    bool editor;
    std::function<std::string(std::size_t)> make;
};

const std::vector<HostileShape>& Shapes() {
    static const std::vector<HostileShape> shapes = {
        {"OneBlob", false, OneBlob},
        {"ClaimEdges", false, ClaimEdges},
        {"Packed64", false, Packed64},
        {"FiveLumps", false, FiveLumps},
        {"Sides128", true,
         [](std::size_t bytes) {
             return EditorMap(
                 bytes, [](int i) { return Prism(126, (i % 8) * 9000.0, ((i / 8) % 8) * 9000.0); });
         }},
        {"Sphere128", true,
         [](std::size_t bytes) {
             return EditorMap(bytes, [](int i) {
                 return Sphere(128, (i % 8) * 9000.0, ((i / 8) % 8) * 9000.0);
             });
         }},
        {"BarePrism128", true,
         [](std::size_t bytes) {
             return EditorMap(
                 bytes, [](int i) { return BarePrism((i % 8) * 9000.0, ((i / 8) % 8) * 9000.0); });
         }},
        {"Tilted128", true,
         [](std::size_t bytes) { return EditorMap(bytes, [](int) { return Tilted(128); }); }},
        {"SamePlane128", true,
         [](std::size_t bytes) { return EditorMap(bytes, [](int) { return SamePlane(128); }); }},
    };
    return shapes;
}

std::string SizeLabel(std::size_t bytes) {
    return bytes % MiB == 0 ? std::to_string(bytes / MiB) + "MB"
                            : std::to_string(bytes / KiB) + "KB";
}

/// The map of `shape` and size in `folder`, written when it is missing or of another size.
std::string EnsureHostile(const HostileShape& shape, std::size_t bytes, const std::string& folder) {
    const auto path =
        std::filesystem::path(folder) / ("hostile_" + std::string(shape.name) + "_" +
                                         SizeLabel(bytes) + (shape.editor ? ".vmf" : ".bsp"));
    std::error_code error;
    if (std::filesystem::exists(path, error)) {
        return path.string();
    }
    std::filesystem::create_directories(folder, error);
    const std::string text = shape.make(bytes);
    const auto partial = path.string() + ".partial";
    std::ofstream(partial, std::ios::binary)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
    std::filesystem::rename(partial, path, error);
    return path.string();
}

readers::MapKind KindOf(const HostileShape& shape) {
    return shape.editor ? readers::MapKind::Editor : readers::MapKind::Compiled;
}

void Read(benchmark::State& run, const HostileShape& shape, const std::string& path) {
    std::size_t peak = 0;
    readers::MapGeometry geometry;
    for (auto _ : run) {
        MarkHeapPeak();
        auto reading = readers::ReadMapGeometryFile(path, KindOf(shape));
        peak = std::max(peak, HeapPeakSinceMark());
        if (!reading) {
            run.SkipWithError(reading.error().message.c_str());
            return;
        }
        geometry = std::move(reading.value().Geometry);
    }
    const auto bytes = static_cast<double>(std::filesystem::file_size(path));
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(bytes));
    run.counters["heap_peak_per_file_byte"] = static_cast<double>(peak) / bytes;
    run.counters["drawn"] = static_cast<double>(shape.editor ? geometry.Brushes : geometry.Faces);
    run.counters["skipped"] = static_cast<double>(geometry.Skipped.Total());
    run.counters["entities_only"] = geometry.EntitiesOnlyReason.empty() ? 0 : 1;
}

void Floor(benchmark::State& run, const std::string& path) {
    std::size_t bytes = 0;
    for (auto _ : run) {
        const std::string text = ReadWholeFile(path);
        benchmark::DoNotOptimize(CountOpeningBraces(text));
        bytes = text.size();
    }
    run.SetBytesProcessed(run.iterations() * static_cast<std::int64_t>(bytes));
}

/// From the request to stop, 20 ms into the reading, to its end.
void Stop(benchmark::State& run, const HostileShape& shape, const std::string& path) {
    double worst = 0;
    for (auto _ : run) {
        std::stop_source source;
        std::chrono::steady_clock::time_point ended;
        std::thread reading([&] {
            const auto result =
                readers::ReadMapGeometryFile(path, KindOf(shape), source.get_token());
            ended = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(result.ok());
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto asked = std::chrono::steady_clock::now();
        source.request_stop();
        reading.join();
        const double waited = std::chrono::duration<double>(std::max(ended, asked) - asked).count();
        worst = std::max(worst, waited);
        run.SetIterationTime(waited);
    }
    run.counters["worst_ms"] = worst * 1000;
}

} // namespace

void RegisterHostileGeometryBenchmarks(const BenchOptions& options) {
    const std::string folder = options.mapFolder;
    for (const HostileShape& shape : Shapes()) {
        std::vector<std::size_t> sizes = {4 * MiB, 16 * MiB, 64 * MiB};
        if (std::string(shape.name) == "OneBlob") {
            sizes = {300 * KiB, 16 * MiB, 64 * MiB};
        } else if (std::string(shape.name) == "FiveLumps") {
            sizes = {2 * MiB};
        } else if (shape.editor) {
            sizes = {1 * MiB, 16 * MiB, 64 * MiB};
        }
        for (const std::size_t bytes : sizes) {
            const std::string label = std::string(shape.name) + "_" + SizeLabel(bytes);
            const HostileShape* chosen = &shape;
            const auto add = [&](const std::string& name, auto body, bool manualTime = false) {
                auto* benchmark = benchmark::RegisterBenchmark(
                    name.c_str(), [chosen, bytes, folder, body](benchmark::State& run) {
                        body(run, *chosen, EnsureHostile(*chosen, bytes, folder));
                    });
                (manualTime ? benchmark->UseManualTime() : benchmark->UseRealTime())
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.05)
                    ->Repetitions(3)
                    ->ReportAggregatesOnly(true);
            };
            add("BM_Floor_Hostile_" + label, [](benchmark::State& run, const HostileShape&,
                                                const std::string& path) { Floor(run, path); });
            add("BM_HostileGeometry_" + label, Read);
            if (bytes == 64 * MiB) {
                add("BM_GeometryStop_" + label, Stop, true);
            }
        }
    }
}

} // namespace tambrix::bench
