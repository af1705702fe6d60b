// The shape of a compiled map seen from above: the edges of the world model's faces. The world is
// model 0 of the models lump; each of its faces names a run of surface edges, each surface edge
// an edge (negative when walked backwards), each edge two vertices. Every index and count is
// checked against the lump it points into before it is followed.

#include "readers/BspLumps.h"
#include "readers/Cancellation.h"
#include "readers/MapGeometry.h"
#include "readers/Origins.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

namespace tambrix::readers {
namespace {

constexpr std::string_view WeaponLiteral = "qm_weaponspawner";
constexpr std::string_view ItemLiteral = "qm_itemspawner";

constexpr std::size_t VertexSize = 12; // three floats
constexpr std::size_t FaceSize = 56;
constexpr std::size_t EdgeSize = 4; // two 16-bit vertex indices
constexpr std::size_t SurfEdgeSize = 4;
constexpr std::size_t ModelSize = 48;
// Byte offsets of fields within one face or model record. The edge count of a face is 16 bits
// wide, the other three fields are 32 bits wide.
constexpr std::size_t FaceFirstEdge = 4;
constexpr std::size_t FaceEdgeCount = 8;
constexpr std::size_t ModelFirstFace = 40;
constexpr std::size_t ModelFaceCount = 44;

float ReadF32(std::string_view bytes, std::size_t at) {
    const std::uint32_t bits = ReadU32(bytes, at);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

const char* LumpName(std::size_t index) {
    switch (index) {
    case EntityLump:
        return "entity";
    case VertexLump:
        return "vertex";
    case FaceLump:
        return "face";
    case EdgeLump:
        return "edge";
    case SurfEdgeLump:
        return "surface edge";
    case ModelLump:
        return "model";
    default:
        return "unknown";
    }
}

/// Lump `index`, or nothing; `why` then says why, `cancelled` whether a stop was requested.
std::optional<std::string_view> Lump(LumpReader& lumps, std::size_t index, std::string& why,
                                     bool& cancelled) {
    core::Result<std::string_view> lump = lumps.Get(index);
    if (lump) {
        return lump.value();
    }
    cancelled = cancelled || IsCancelled(lump.error());
    why = std::string("its ") + LumpName(index) + " lump " + lump.error().message;
    return std::nullopt;
}

// Turns away NaN and infinity as well as finite values too far out in either direction, any of
// which would spoil the extent.
bool Sound(float value) {
    return std::isfinite(value) && std::fabs(value) <= MaxMapCoordinate;
}

/// Edges looked at between two looks at the stop request.
constexpr std::uint64_t EdgesBetweenStopChecks = 1 << 16;

/// Every entity of an entity text: the text between each "{" and the next "}".
void CollectEntities(std::string_view text, MapGeometry& geometry, const std::stop_token& stop) {
    std::size_t at = 0;
    while (true) {
        if (stop.stop_requested()) {
            geometry.Cancelled = true;
            return;
        }
        const std::size_t open = text.find('{', at);
        if (open == std::string_view::npos) {
            return;
        }
        const std::size_t close = text.find('}', open + 1);
        const std::string_view block = text.substr(
            open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
        at = close == std::string_view::npos ? text.size() : close + 1;
        if (block.find(WeaponLiteral) != std::string_view::npos ||
            block.find(ItemLiteral) != std::string_view::npos) {
            continue;
        }
        if (OriginValueAt(block) == std::string_view::npos) {
            continue;
        }
        const std::optional<Point3> origin = OriginOf(block);
        if (!origin) {
            ++geometry.Skipped.Origins;
        } else if (!Sound(static_cast<float>(origin->X)) || !Sound(static_cast<float>(origin->Y))) {
            ++geometry.Skipped.Coordinates;
        } else {
            const Point2 point{static_cast<float>(origin->X), static_cast<float>(origin->Y)};
            geometry.Entities.push_back(point);
            geometry.Extent.Add(point);
        }
    }
}

/// The runs of surface edges walked so far, as disjoint, non-touching stretches [start, end).
class WalkedRuns {
public:
    /// Calls `walk(from, to)` for every part of [lo, hi) not walked before, then counts the whole
    /// of it as walked.
    template <class Visit> void Walk(std::uint64_t lo, std::uint64_t hi, Visit walk) {
        if (lo >= hi) {
            return;
        }
        auto next = m_runs.upper_bound(lo);
        std::map<std::uint64_t, std::uint64_t>::iterator host;
        std::uint64_t cursor = lo;
        if (next != m_runs.begin() && std::prev(next)->second >= lo) {
            host = std::prev(next);
            if (host->second >= hi) {
                return; // walked already, as faces that claim the same run again are
            }
            cursor = host->second;
        } else {
            host = m_runs.emplace_hint(next, lo, lo);
        }
        // The host run grows up to hi, taking in the runs it reaches.
        while (next != m_runs.end() && next->first <= hi) {
            if (next->first > cursor) {
                walk(cursor, next->first);
            }
            cursor = std::max(cursor, next->second);
            next = m_runs.erase(next);
        }
        if (cursor < hi) {
            walk(cursor, hi);
            cursor = hi;
        }
        host->second = cursor;
    }

private:
    std::map<std::uint64_t, std::uint64_t> m_runs;
};

void CollectEdges(LumpReader& lumps, MapGeometry& geometry, const std::stop_token& stop) {
    std::string why;
    bool cancelled = false;
    const auto vertices = Lump(lumps, VertexLump, why, cancelled);
    const auto edges = vertices ? Lump(lumps, EdgeLump, why, cancelled) : std::nullopt;
    const auto surfEdges = edges ? Lump(lumps, SurfEdgeLump, why, cancelled) : std::nullopt;
    const auto faces = surfEdges ? Lump(lumps, FaceLump, why, cancelled) : std::nullopt;
    const auto models = faces ? Lump(lumps, ModelLump, why, cancelled) : std::nullopt;
    if (cancelled || stop.stop_requested()) {
        geometry.Cancelled = true;
        return;
    }
    if (!models) {
        ++geometry.Skipped.Lumps;
        geometry.EntitiesOnlyReason = why;
        return;
    }
    const std::size_t vertexCount = vertices->size() / VertexSize;
    const std::size_t edgeCount = edges->size() / EdgeSize;
    const std::size_t surfEdgeCount = surfEdges->size() / SurfEdgeSize;
    const std::string_view surfEdgeBytes = *surfEdges;
    const std::size_t faceCount = faces->size() / FaceSize;
    if (models->size() < ModelSize) {
        geometry.EntitiesOnlyReason = "it has no world model";
        return;
    }
    const std::int64_t firstFace = ReadI32(*models, ModelFirstFace);
    const std::int64_t wantedFaces = ReadI32(*models, ModelFaceCount);
    if (firstFace < 0 || wantedFaces < 0) {
        ++geometry.Skipped.Faces;
        geometry.EntitiesOnlyReason = "the faces of its world model are not in its face lump";
        return;
    }
    const auto begin = static_cast<std::uint64_t>(firstFace);
    const std::uint64_t end =
        std::min<std::uint64_t>(begin + static_cast<std::uint64_t>(wantedFaces), faceCount);
    if (begin + static_cast<std::uint64_t>(wantedFaces) > end) {
        geometry.Skipped.Faces +=
            begin + static_cast<std::uint64_t>(wantedFaces) - std::max(begin, end);
    }

    // An edge is shared by the faces on both its sides: it is marked, then drawn once. A run of
    // surface edges that an earlier face walked is not walked again, so that faces claiming the
    // same runs over and over cost no more than the surface edges the lump holds.
    std::vector<std::uint64_t> used((edgeCount + 63) / 64);
    WalkedRuns walkedRuns;
    std::uint64_t nextCheck = EdgesBetweenStopChecks;
    std::uint64_t walked = 0;
    for (std::uint64_t face = begin; face < end; ++face) {
        if (++walked >= nextCheck) {
            if (stop.stop_requested()) {
                geometry.Cancelled = true;
                return;
            }
            nextCheck = walked + EdgesBetweenStopChecks;
        }
        const std::size_t record = static_cast<std::size_t>(face) * FaceSize;
        const std::int64_t first = ReadI32(*faces, record + FaceFirstEdge);
        const std::int64_t count = ReadI16(*faces, record + FaceEdgeCount);
        if (first < 0 || count < 0 || static_cast<std::uint64_t>(first + count) > surfEdgeCount) {
            ++geometry.Skipped.Faces;
            continue;
        }
        ++geometry.Faces;
        walkedRuns.Walk(static_cast<std::uint64_t>(first),
                        static_cast<std::uint64_t>(first + count),
                        [&](std::uint64_t from, std::uint64_t to) {
                            walked += to - from;
                            for (std::uint64_t i = from; i < to; ++i) {
                                const std::int64_t surfEdge =
                                    ReadI32(surfEdgeBytes, static_cast<std::size_t>(i) * 4);
                                const auto index =
                                    static_cast<std::uint64_t>(surfEdge < 0 ? -surfEdge : surfEdge);
                                if (index >= edgeCount) {
                                    ++geometry.Skipped.Edges;
                                    continue;
                                }
                                used[index / 64] |= std::uint64_t{1} << (index % 64);
                            }
                        });
    }

    std::size_t marked = 0;
    for (const std::uint64_t word : used) {
        marked += static_cast<std::size_t>(std::popcount(word));
    }
    geometry.Edges.reserve(marked);
    for (std::size_t word = 0; word < used.size(); ++word) {
        if (word % (EdgesBetweenStopChecks / 64) == 0 && stop.stop_requested()) {
            geometry.Cancelled = true;
            return;
        }
        for (std::uint64_t bits = used[word]; bits != 0; bits &= bits - 1) {
            const std::size_t edge = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            const std::uint32_t a = ReadU16(*edges, edge * EdgeSize);
            const std::uint32_t b = ReadU16(*edges, edge * EdgeSize + 2);
            if (a >= vertexCount || b >= vertexCount) {
                ++geometry.Skipped.Edges;
                continue;
            }
            const float ax = ReadF32(*vertices, a * VertexSize);
            const float ay = ReadF32(*vertices, a * VertexSize + 4);
            const float az = ReadF32(*vertices, a * VertexSize + 8);
            const float bx = ReadF32(*vertices, b * VertexSize);
            const float by = ReadF32(*vertices, b * VertexSize + 4);
            const float bz = ReadF32(*vertices, b * VertexSize + 8);
            if (!Sound(ax) || !Sound(ay) || !Sound(az) || !Sound(bx) || !Sound(by) || !Sound(bz)) {
                ++geometry.Skipped.Coordinates;
                continue;
            }
            if (ax == bx && ay == by) {
                continue; // an upright edge is a point from above
            }
            const Segment2 segment{{ax, ay}, {bx, by}};
            geometry.Edges.push_back(segment);
            geometry.Extent.Add(segment.A);
            geometry.Extent.Add(segment.B);
        }
    }
    geometry.Edges.shrink_to_fit();
}

} // namespace

namespace {

MapGeometry Compiled(std::string_view file, const std::stop_token& stop, bool shape) {
    MapGeometry geometry;
    LumpReader lumps(file, DecodedLumpsBudget(file.size()), stop);
    if (!lumps.HasTable()) {
        // Not laid out as a compiled map: its entities are wherever their text stands.
        geometry.EntitiesOnlyReason = "it has no lump table";
        CollectEntities(file, geometry, stop);
        return geometry;
    }
    std::string why;
    bool cancelled = false;
    const auto entities = Lump(lumps, EntityLump, why, cancelled);
    if (cancelled || stop.stop_requested()) {
        geometry.Cancelled = true;
        return geometry;
    }
    if (entities) {
        CollectEntities(*entities, geometry, stop);
    } else {
        ++geometry.Skipped.Lumps;
    }
    if (!geometry.Cancelled && shape) {
        CollectEdges(lumps, geometry, stop);
    }
    geometry.Entities.shrink_to_fit();
    return geometry;
}

} // namespace

MapGeometry CompiledMapGeometry(std::string_view file, std::stop_token stop) {
    return Compiled(file, stop, true);
}

MapGeometry CompiledMapEntities(std::string_view file, std::stop_token stop) {
    return Compiled(file, stop, false);
}

} // namespace tambrix::readers
