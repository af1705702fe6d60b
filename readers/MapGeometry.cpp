/*
 * Reads a map file again for its shape and compares its spawn text with that of the open map. Read
 * loads the text into a state of its own, builds the geometry, falls back to entity positions when
 * memory runs out, and only then cuts the text down as the map reader would. ReadMapGeometryFile
 * turns exceptions into errors, and ReadMapGeometry adds the comparison on top.
 */
#include "readers/MapGeometry.h"

#include "core/Paths.h"
#include "readers/BspLumps.h"
#include "readers/BspReader.h"

#include <algorithm>
#include <exception>
#include <new>

namespace tambrix::readers {
namespace {

/// The text the compiled-map reader keeps of `state.MapText` (the whole file): the stretch of
/// its spawn points, cut as OpenBsp cuts it. False when the reader would refuse the file.
bool CutAsTheReaderDoes(core::MapState& state, std::stop_token stop) {
    // Three outcomes: an error means refusal, an empty optional leaves the file's own bytes to be
    // searched, and a text takes their place.
    core::Result<std::optional<std::string>> decoded =
        DecodedEntityLump(state.MapText, std::move(stop));
    if (!decoded) {
        return false;
    }
    if (decoded.value()) {
        state.MapText = std::move(*decoded.value());
    }
    return static_cast<bool>(ExtractBspEntities(state));
}

} // namespace

void Extent2::Add(Point2 point) {
    // The first point sets all four sides; otherwise the initial zeros would stretch a box around
    // (500, 700) back to the origin.
    if (Empty) {
        MinX = MaxX = point.X;
        MinY = MaxY = point.Y;
        Empty = false;
        return;
    }
    MinX = std::min(MinX, point.X);
    MaxX = std::max(MaxX, point.X);
    MinY = std::min(MinY, point.Y);
    MaxY = std::max(MaxY, point.Y);
}

void Extent2::Add(const Extent2& other) {
    // Two opposite corners span the other box. An empty one is skipped, as its zeros are no point.
    if (!other.Empty) {
        Add(Point2{other.MinX, other.MinY});
        Add(Point2{other.MaxX, other.MaxY});
    }
}

namespace {

/// The reason given when the shape does not fit in memory.
constexpr std::string_view NoMemoryForTheShape = "there is not enough memory to hold its shape";

core::Result<GeometryReading> Read(const std::filesystem::path& path, MapKind kind,
                                   const std::stop_token& stop) {
    core::MapState scratch;
    const core::Status loaded = LoadMapText(scratch, path, {}, stop);
    if (!loaded) {
        return loaded.error();
    }
    // A view into scratch.MapText, so the geometry has to be finished before CutAsTheReaderDoes
    // replaces or cuts that text.
    const std::string_view text = scratch.MapText;
    GeometryReading reading;
    try {
        reading.Geometry = kind == MapKind::Editor ? EditorMapGeometry(text, stop)
                                                   : CompiledMapGeometry(text, stop);
    } catch (const std::bad_alloc&) {
        // What the shape took is given back by now; the entities alone take far less.
        reading.Geometry = kind == MapKind::Editor ? EditorMapEntities(text, stop)
                                                   : CompiledMapEntities(text, stop);
        reading.Geometry.EntitiesOnlyReason = NoMemoryForTheShape;
    }
    if (reading.Geometry.Cancelled || stop.stop_requested()) {
        return CancelledError();
    }
    reading.SpawnTextRead = kind == MapKind::Editor || CutAsTheReaderDoes(scratch, stop);
    if (stop.stop_requested()) {
        return CancelledError();
    }
    if (reading.SpawnTextRead) {
        reading.SpawnText = std::move(scratch.MapText);
    }
    return reading;
}

} // namespace

core::Result<GeometryReading> ReadMapGeometryFile(const std::filesystem::path& path, MapKind kind,
                                                  std::stop_token stop) {
    // std::bad_alloc derives from std::exception, so its handler must come first. It catches what
    // the fallback in Read cannot: the text itself or the entities not fitting.
    try {
        return Read(path, kind, stop);
    } catch (const std::bad_alloc&) {
        return core::Error{"There is not enough memory to read the shape of \"" +
                           core::ShownFileName(path) + "\"."};
    } catch (const std::exception& error) {
        return core::Error{"The shape of \"" + core::ShownFileName(path) +
                           "\" cannot be read: " + error.what() + "."};
    } catch (...) {
        return core::Error{"The shape of \"" + core::ShownFileName(path) + "\" cannot be read."};
    }
}

bool HoldsTheOpenMap(const GeometryReading& reading, const core::MapState& open) {
    // Without the flag, a refused file's empty text would equal an open state whose MapText is
    // empty.
    return reading.SpawnTextRead && reading.SpawnText == open.MapText;
}

core::Result<MapGeometry> ReadMapGeometry(const std::filesystem::path& path, MapKind kind,
                                          const core::MapState& open) {
    core::Result<GeometryReading> reading = ReadMapGeometryFile(path, kind);
    if (!reading) {
        return reading.error();
    }
    // Set before the move below, which takes the flag along with the geometry.
    reading.value().Geometry.ChangedSinceOpened = !HoldsTheOpenMap(reading.value(), open);
    return std::move(reading.value().Geometry);
}

} // namespace tambrix::readers
