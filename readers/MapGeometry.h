#pragma once

#include "core/MapState.h"
#include "core/Result.h"
#include "readers/Cancellation.h"
#include "readers/MapLoader.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix::readers {

/// A point of the map seen from above: X to the east, Y to the north, in map units.
struct Point2 {
    float X = 0;
    float Y = 0;

    bool operator==(const Point2&) const = default;
};

/// One line of the map's shape seen from above.
struct Segment2 {
    Point2 A;
    Point2 B;

    bool operator==(const Segment2&) const = default;
};

/// The smallest box around points; empty until a point is added.
struct Extent2 {
    float MinX = 0;
    float MinY = 0;
    float MaxX = 0;
    float MaxY = 0;
    bool Empty = true;

    void Add(Point2 point);
    void Add(const Extent2& other);
    bool Contains(Point2 point) const {
        return !Empty && point.X >= MinX && point.X <= MaxX && point.Y >= MinY && point.Y <= MaxY;
    }
};

/// Coordinates beyond this many units from the map's centre are taken as damage: the engine's
/// maps end at 16,384, and the largest worlds of its successors at a few times that.
inline constexpr double MaxMapCoordinate = 131072;

/// Brushes with more sides than this are passed over: the editor's own shapes stay far below it,
/// and the work for a brush grows with the cube of its sides.
inline constexpr std::size_t MaxBrushSides = 128;

/// What was passed over because it was not sound, by kind.
struct SkippedParts {
    std::uint64_t Lumps = 0;       ///< compiled maps: lumps outside the file or not decodable
    std::uint64_t Brushes = 0;     ///< editor maps: brushes without a closed, bounded shape
    std::uint64_t Planes = 0;      ///< editor maps: "plane" values that are not three points
    std::uint64_t Faces = 0;       ///< compiled maps: faces whose edges lie outside their lump
    std::uint64_t Edges = 0;       ///< compiled maps: edges whose index or vertices are unknown
    std::uint64_t Coordinates = 0; ///< points that are not finite or absurdly far out
    std::uint64_t Origins = 0;     ///< entities whose "origin" is there but not three numbers

    std::uint64_t Total() const {
        return Lumps + Brushes + Planes + Faces + Edges + Coordinates + Origins;
    }
    bool operator==(const SkippedParts&) const = default;
};

/// The shape of a map seen from above, as the overview draws it.
struct MapGeometry {
    std::vector<Segment2> Edges;     ///< brush outlines (editor maps), world edges (compiled maps)
    std::vector<Point2> Entities;    ///< every entity with a position that is not a spawn point
    Extent2 Extent;                  ///< around the edges and the entities
    std::uint64_t Brushes = 0;       ///< editor maps: brushes drawn
    std::uint64_t Faces = 0;         ///< compiled maps: faces of the world model drawn
    SkippedParts Skipped;            ///< what was passed over
    std::string EntitiesOnlyReason;  ///< why there is no geometry at all; empty when there is
    bool ChangedSinceOpened = false; ///< the file no longer holds the map that is open
    bool Cancelled = false;          ///< a stop was requested before the end: the rest was not read

    /// The memory the geometry takes.
    std::size_t Bytes() const {
        return Edges.capacity() * sizeof(Segment2) + Entities.capacity() * sizeof(Point2) +
               EntitiesOnlyReason.capacity();
    }
};

/// The geometry of an editor map's text: the outline seen from above of every brush of the world
/// and of brush entities (the convex hull on X and Y of the points where three of its sides'
/// planes meet inside every other side), and the position of every entity. Never fails: what is
/// not sound is counted in Skipped. Looks at `stop` every few thousand bytes and before every
/// brush; once a stop is requested it ends with Cancelled set.
MapGeometry EditorMapGeometry(std::string_view text, std::stop_token stop = {});

/// The geometry of a compiled map's bytes: every edge of the faces of the world model, from the
/// lumps of vertices, edges, surface edges, faces and models (compressed lumps decoded), and the
/// position of every entity of the entity lump. A lump outside the file, a count past its lump,
/// and a point not finite or absurdly far out are counted in Skipped; when the edges cannot be
/// read at all, EntitiesOnlyReason says why. Never fails. Looks at `stop` between pieces of the
/// decoding of a lump and every few thousand edges; once a stop is requested it ends with
/// Cancelled set.
MapGeometry CompiledMapGeometry(std::string_view file, std::stop_token stop = {});

/// What EditorMapGeometry gives without the brushes: the positions of the entities alone, for
/// when the shape cannot be held.
MapGeometry EditorMapEntities(std::string_view text, std::stop_token stop = {});

/// What CompiledMapGeometry gives without the edges: the positions of the entities alone, for
/// when the shape cannot be held.
MapGeometry CompiledMapEntities(std::string_view file, std::stop_token stop = {});

/// A map file read again for its geometry, with the text its spawn points come from (what the
/// reader of its kind keeps as MapText; empty when that reader would refuse the file), so that a
/// caller can tell whether it still holds the map that is open.
struct GeometryReading {
    MapGeometry Geometry;
    core::TextBuffer SpawnText;
    bool SpawnTextRead = false;
};

/// Reads the map at `path` again, with the checks of LoadMapText, and gives its geometry. Touches
/// no shared state, so it may run on a thread of its own. Fails, with the message LoadMapText
/// gives, when the file cannot be read. Passes `stop` to every step, and looks at it between
/// them: once a stop is requested it soon fails with CancelledError (see IsCancelled), which is
/// no failure to show. Throws nothing: when the shape does not fit in memory the geometry is that
/// of the entities alone, EntitiesOnlyReason saying so; when not even the file does, or anything
/// else fails, the error says so.
core::Result<GeometryReading> ReadMapGeometryFile(const std::filesystem::path& path, MapKind kind,
                                                  std::stop_token stop = {});

/// Whether the spawn text of `reading` is that of `open`, the state the map was opened into.
bool HoldsTheOpenMap(const GeometryReading& reading, const core::MapState& open);

/// ReadMapGeometryFile, then ChangedSinceOpened set by HoldsTheOpenMap.
core::Result<MapGeometry> ReadMapGeometry(const std::filesystem::path& path, MapKind kind,
                                          const core::MapState& open);

} // namespace tambrix::readers
