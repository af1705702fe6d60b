// The shape of a compiled map seen from above: the edges of the world model's faces. The world is
// model 0 of the models lump; each of its faces names a run of surface edges, each surface edge
// an edge (negative when walked backwards), each edge two vertices. Every index and count is
// checked against the lump it points into before it is followed.

#include "readers/Lzma.h"
#include "readers/MapGeometry.h"
#include "readers/Origins.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

namespace tambrix::readers {
namespace {

constexpr std::string_view BspMagic = "VBSP";
constexpr std::size_t LumpTableOffset = 8;
constexpr std::size_t LumpEntrySize = 16;
constexpr std::size_t LumpCount = 64;
constexpr std::uint64_t MaxDecodedSize = std::uint64_t{1} << 30;
constexpr std::uint64_t MaxExpansion = 64;

constexpr std::string_view WeaponLiteral = "qm_weaponspawner";
constexpr std::string_view ItemLiteral = "qm_itemspawner";

enum LumpIndex : std::size_t {
    EntityLump = 0,
    VertexLump = 3,
    FaceLump = 7,
    EdgeLump = 12,
    SurfEdgeLump = 13,
    ModelLump = 14
};

constexpr std::size_t VertexSize = 12; // three floats
constexpr std::size_t FaceSize = 56;
constexpr std::size_t EdgeSize = 4; // two 16-bit vertex indices
constexpr std::size_t SurfEdgeSize = 4;
constexpr std::size_t ModelSize = 48;
constexpr std::size_t FaceFirstEdge = 4;
constexpr std::size_t FaceEdgeCount = 8;
constexpr std::size_t ModelFirstFace = 40;
constexpr std::size_t ModelFaceCount = 44;

std::uint32_t ReadU32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}
std::int64_t ReadI32(std::string_view bytes, std::size_t at) {
    return static_cast<std::int32_t>(ReadU32(bytes, at));
}
std::uint32_t ReadU16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}
std::int64_t ReadI16(std::string_view bytes, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(ReadU16(bytes, at)));
}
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

/// Reads the lumps of one file, decoding compressed ones into storage of their own.
class Lumps {
public:
    Lumps(std::string_view file, std::stop_token stop) : m_file(file), m_stop(std::move(stop)) {}

    bool HasTable() const {
        return m_file.substr(0, BspMagic.size()) == BspMagic &&
               m_file.size() >= LumpTableOffset + LumpCount * LumpEntrySize;
    }

    /// Lump `index`, or nothing when it lies outside the file or does not decode; `why` then
    /// says which.
    std::optional<std::string_view> Get(std::size_t index, std::string& why) {
        const std::size_t entry = LumpTableOffset + index * LumpEntrySize;
        const std::int64_t offset = ReadI32(m_file, entry);
        const std::int64_t length = ReadI32(m_file, entry + 4);
        const auto size = static_cast<std::int64_t>(m_file.size());
        if (offset < 0 || length < 0 || offset > size || length > size - offset) {
            why = std::string("its ") + LumpName(index) + " lump lies outside the file";
            return std::nullopt;
        }
        const std::string_view lump =
            m_file.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
        if (!IsLzmaLump(lump)) {
            return lump;
        }
        const std::uint64_t cap = std::min(MaxDecodedSize, MaxExpansion * m_file.size());
        core::Result<std::string> decoded = DecodeLzmaLump(lump, cap, m_stop);
        if (!decoded) {
            why = std::string("its ") + LumpName(index) +
                  " lump cannot be decoded: " + decoded.error().message;
            return std::nullopt;
        }
        m_decoded[index] = std::move(decoded).value();
        return std::string_view(m_decoded[index]);
    }

private:
    std::string_view m_file;
    std::stop_token m_stop;
    std::string m_decoded[LumpCount];
};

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
        if (block.find("\"origin\" \"") == std::string_view::npos) {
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

void CollectEdges(Lumps& lumps, MapGeometry& geometry, const std::stop_token& stop) {
    std::string why;
    const auto vertices = lumps.Get(VertexLump, why);
    const auto edges = vertices ? lumps.Get(EdgeLump, why) : std::nullopt;
    const auto surfEdges = edges ? lumps.Get(SurfEdgeLump, why) : std::nullopt;
    const auto faces = surfEdges ? lumps.Get(FaceLump, why) : std::nullopt;
    const auto models = faces ? lumps.Get(ModelLump, why) : std::nullopt;
    if (stop.stop_requested()) {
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

    // An edge is shared by the faces on both its sides: it is marked, then drawn once.
    std::vector<std::uint64_t> used((edgeCount + 63) / 64);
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
        walked += static_cast<std::uint64_t>(count);
        for (std::int64_t i = first; i < first + count; ++i) {
            const std::int64_t surfEdge = ReadI32(*surfEdges, static_cast<std::size_t>(i) * 4);
            const auto index = static_cast<std::uint64_t>(surfEdge < 0 ? -surfEdge : surfEdge);
            if (index >= edgeCount) {
                ++geometry.Skipped.Edges;
                continue;
            }
            used[index / 64] |= std::uint64_t{1} << (index % 64);
        }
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

MapGeometry CompiledMapGeometry(std::string_view file, std::stop_token stop) {
    MapGeometry geometry;
    Lumps lumps(file, stop);
    if (!lumps.HasTable()) {
        // Not laid out as a compiled map: its entities are wherever their text stands.
        geometry.EntitiesOnlyReason = "it has no lump table";
        CollectEntities(file, geometry, stop);
        return geometry;
    }
    std::string why;
    const auto entities = lumps.Get(EntityLump, why);
    if (stop.stop_requested()) {
        geometry.Cancelled = true;
        return geometry;
    }
    if (entities) {
        CollectEntities(*entities, geometry, stop);
    } else {
        ++geometry.Skipped.Lumps;
    }
    if (geometry.Cancelled) {
        return geometry;
    }
    CollectEdges(lumps, geometry, stop);
    geometry.Entities.shrink_to_fit();
    return geometry;
}

} // namespace tambrix::readers
