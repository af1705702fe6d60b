// Compiled maps as the compiler writes them: the "VBSP" header with its 64 lump entries, binary
// lumps of geometry, lighting and packed files, and lump 0, the entity text ("{", quoted key/value
// lines, "}" per entity, LF line breaks, one NUL at its end), standing in the middle of the file.

#include "bench/GeneratorText.h"
#include "bench/MapGenerator.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tambrix::bench {
namespace {

constexpr std::size_t HeaderBytes = 4 + 4 + 64 * 16 + 4;

/// A binary lump: its index in the header, its share of the binary bytes, and what it holds.
struct LumpPlan {
    int index;
    int share; ///< in thousandths of all binary bytes
    char kind; ///< 'f' floats (planes, vertices), 'i' small integers (indices), 'b' raw bytes
};

// Lumps before the entity text, then lumps after it; the shares add up to 1000.
constexpr LumpPlan Before[] = {{1, 60, 'f'},  {2, 5, 'i'},   {3, 50, 'f'},  {5, 40, 'i'},
                               {6, 30, 'f'},  {7, 60, 'i'},  {8, 200, 'b'}, {10, 40, 'i'},
                               {12, 40, 'i'}, {13, 30, 'i'}, {14, 5, 'f'}};
constexpr LumpPlan After[] = {{18, 20, 'i'},  {19, 30, 'i'}, {35, 90, 'b'},
                              {40, 290, 'b'}, {43, 5, 'b'},  {44, 5, 'i'}};

void PutU32(std::string& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void FillLump(std::string& out, std::size_t bytes, char kind, Rng& rng) {
    const std::size_t start = out.size();
    out.resize(start + bytes);
    char* data = out.data() + start;
    for (std::size_t at = 0; at + 4 <= bytes; at += 4) {
        std::uint32_t word = 0;
        const std::uint64_t r = rng.Next();
        if (kind == 'f') {
            const float value = static_cast<float>(static_cast<std::int64_t>(r % 16384) - 8192);
            std::memcpy(&word, &value, 4);
        } else if (kind == 'i') {
            word = static_cast<std::uint32_t>(r % 65536);
        } else {
            word = static_cast<std::uint32_t>(r);
        }
        std::memcpy(data + at, &word, 4);
    }
}

/// The world model's geometry: box brushes as the compiler stores them, eight vertices, twelve
/// edges and six faces of four surface edges each. Edge indices name vertices in 16 bits, so a
/// world holds at most 65,536 vertices: 8,192 boxes.
struct WorldGeometry {
    std::string vertices, edges, surfEdges, faces, models;
    std::int64_t boxes = 0;
};

void PutBytes(std::string& out, const void* data, std::size_t bytes) {
    out.append(static_cast<const char*>(data), bytes);
}

WorldGeometry MakeWorld(std::int64_t boxes, Rng& rng) {
    WorldGeometry world;
    world.boxes = boxes;
    const auto u32 = [](std::string& out, std::uint32_t value) { PutBytes(out, &value, 4); };
    const auto u16 = [](std::string& out, std::uint32_t value) {
        const auto small = static_cast<std::uint16_t>(value);
        PutBytes(out, &small, 2);
    };
    const auto f32 = [](std::string& out, float value) { PutBytes(out, &value, 4); };
    u16(world.edges, 0); // edge 0 is never used: a surface edge's sign needs it to be
    u16(world.edges, 0);
    float mins[3] = {1e9f, 1e9f, 1e9f}, maxs[3] = {-1e9f, -1e9f, -1e9f};
    // Vertex i of a box is (x of bit 0, y of bit 1, z of bit 2); the twelve edges and the
    // surface edges of the six faces, negative where a face walks an edge backwards.
    constexpr int Ends[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                 {7, 6}, {6, 4}, {0, 4}, {1, 5}, {3, 7}, {2, 6}};
    constexpr int FaceEdges[6][4] = {{1, 2, 3, 4},     {-8, -7, -6, -5}, {1, 10, -5, -9},
                                     {-3, 11, 7, -12}, {2, 11, -6, -10}, {4, 9, -8, -12}};
    for (std::int64_t box = 0; box < boxes; ++box) {
        const float x0 = static_cast<float>(rng.Range(-256, 255) * 16);
        const float y0 = static_cast<float>(rng.Range(-256, 255) * 16);
        const float z0 = static_cast<float>(rng.Range(-64, 63) * 16);
        const float corner[2][3] = {{x0, y0, z0},
                                    {x0 + static_cast<float>(rng.Range(1, 32) * 16),
                                     y0 + static_cast<float>(rng.Range(1, 32) * 16),
                                     z0 + static_cast<float>(rng.Range(1, 16) * 16)}};
        for (int i = 0; i < 8; ++i) {
            for (int axis = 0; axis < 3; ++axis) {
                const float value = corner[(i >> axis) & 1][axis];
                f32(world.vertices, value);
                mins[axis] = std::min(mins[axis], value);
                maxs[axis] = std::max(maxs[axis], value);
            }
        }
        const auto firstVertex = static_cast<std::uint32_t>(box * 8);
        const auto firstEdge = static_cast<std::int32_t>(box * 12);
        for (const auto& ends : Ends) {
            u16(world.edges, firstVertex + static_cast<std::uint32_t>(ends[0]));
            u16(world.edges, firstVertex + static_cast<std::uint32_t>(ends[1]));
        }
        for (int face = 0; face < 6; ++face) {
            std::string record(56, '\0');
            const auto first = static_cast<std::uint32_t>(world.surfEdges.size() / 4);
            std::memcpy(record.data() + 4, &first, 4);
            const std::int16_t count = 4;
            std::memcpy(record.data() + 8, &count, 2);
            world.faces += record;
            for (const int edge : FaceEdges[face]) {
                const std::int32_t index = edge < 0 ? -(firstEdge + -edge) : firstEdge + edge;
                u32(world.surfEdges, static_cast<std::uint32_t>(index));
            }
        }
    }
    for (const float value : mins) {
        f32(world.models, value);
    }
    for (const float value : maxs) {
        f32(world.models, value);
    }
    world.models.append(16, '\0'); // origin and head node
    u32(world.models, 0);          // first face
    u32(world.models, static_cast<std::uint32_t>(boxes * 6));
    return world;
}

class EntityTextWriter {
public:
    EntityTextWriter(std::string& out, std::uint64_t seed) : m_text(out, "\n"), m_rng(seed) {}

    void World() {
        m_text.Line("{");
        m_text.Key("world_maxs", "4096 4096 1536");
        m_text.Key("world_mins", "-4096 -4096 -512");
        m_text.Key("detailvbsp", "detail.vbsp");
        m_text.Key("detailmaterial", "detail/detailsprites");
        m_text.Key("maxpropscreenwidth", "-1");
        m_text.Key("skyname", "sky_day01_01");
        m_text.Key("mapversion", "2817");
        m_text.Key("classname", "worldspawn");
        m_text.Line("}");
    }

    /// One everyday entity of a compiled level.
    void Ordinary() {
        m_text.Line("{");
        switch (m_rng.Next() % 6) {
        case 0:
        case 1:
            m_text.Key("origin", Origin());
            m_text.Key("_light", "255 220 200 300");
            m_text.Key("_lightHDR", "-1 -1 -1 1");
            m_text.Key("style", "0");
            m_text.Key("classname", "light");
            break;
        case 2:
            m_text.Key("model", Cat("*", TextOut::Number(m_rng.Range(1, 900))));
            m_text.Key("wait", "1");
            m_text.Key("spawnflags", "1");
            // The compiler separates the fields of an output with ESC in some builds.
            m_text.Key("OnTrigger", "spawn_relay\x1BTrigger\x1B\x1B"
                                    "0\x1B-1");
            m_text.Key("classname", "trigger_multiple");
            break;
        case 3:
            m_text.Key("origin", Origin());
            m_text.Key("angles", Cat("0 ", TextOut::Number(m_rng.Range(0, 359)), " 0"));
            m_text.Key("model", "models/props_c17/oildrum001.mdl");
            m_text.Key("classname", "prop_physics_multiplayer");
            break;
        case 4:
            m_text.Key("origin", Origin());
            m_text.Key("targetname", Cat("relay_", TextOut::Number(m_rng.Range(0, 999))));
            m_text.Key("OnTrigger",
                       Cat("door_", TextOut::Number(m_rng.Range(0, 99)), ",Open,,0,-1"));
            m_text.Key("classname", "logic_relay");
            break;
        default:
            m_text.Key("origin", Origin());
            m_text.Key("angles", Cat("0 ", TextOut::Number(m_rng.Range(0, 359)), " 0"));
            m_text.Key("classname", "info_player_deathmatch");
        }
        m_text.Line("}");
    }

    void Spawner(bool weapon, const std::string& name) {
        m_text.Line("{");
        m_text.Key("origin", Origin());
        m_text.Key("uniquename", name);
        m_text.Key("angles", Cat("0 ", TextOut::Number(m_rng.Range(0, 359)), " 0"));
        m_text.Key("spawnflags", "0");
        m_text.Key("classname", weapon ? "qm_weaponspawner" : "qm_itemspawner");
        m_text.Line("}");
    }

private:
    std::string Origin() {
        return TextOut::Triple(m_rng.Range(-4000, 4000), m_rng.Range(-4000, 4000),
                               m_rng.Range(-500, 1500));
    }

    TextOut m_text;
    Rng m_rng;
};

/// The entity text: worldspawn, then ordinary entities with the spawners spread evenly through
/// them, the first near the start and the last near the end, until the text has its length.
std::string EntityText(const MapShape& shape, MapManifest& manifest) {
    // Measure what an ordinary entity takes, to know how far apart the spawners stand.
    std::string sample;
    EntityTextWriter sampler(sample, shape.seed ^ 0xA11CEull);
    for (int i = 0; i < 1000; ++i) {
        sampler.Ordinary();
    }
    const std::uint64_t spawners = static_cast<std::uint64_t>(shape.weaponSpawns) +
                                   static_cast<std::uint64_t>(shape.itemSpawns);
    const std::uint64_t estimated = shape.entityTextBytes / (sample.size() / 1000);
    const std::uint64_t step = spawners == 0 ? 0 : std::max<std::uint64_t>(1, estimated / spawners);

    std::string text;
    text.reserve(shape.entityTextBytes + 4096);
    EntityTextWriter writer(text, shape.seed);
    writer.World();
    std::int32_t weapons = 0;
    std::int32_t items = 0;
    auto spawnNext = [&] {
        const bool weapon = ((weapons + items) % 2 == 0 && weapons < shape.weaponSpawns) ||
                            items >= shape.itemSpawns;
        const std::string name =
            weapon ? SpawnName("weapon", weapons++) : SpawnName("item", items++);
        writer.Spawner(weapon, name);
        if (weapon && manifest.firstWeapon.empty()) {
            manifest.firstWeapon = name;
        }
        if (!weapon) {
            manifest.lastItem = name;
        }
    };
    for (std::uint64_t i = 0; text.size() < shape.entityTextBytes - 1; ++i) {
        if (step != 0 && i % step == step / 2 &&
            weapons + items < static_cast<std::int64_t>(spawners)) {
            spawnNext();
        } else {
            writer.Ordinary();
        }
    }
    while (weapons + items < static_cast<std::int64_t>(spawners)) {
        spawnNext();
    }
    manifest.weaponSpawns = weapons;
    manifest.itemSpawns = items;
    text += '\0';
    return text;
}

} // namespace

std::string GenerateBsp(const MapShape& shape, MapManifest& manifest) {
    manifest = {};
    const std::string entities = EntityText(shape, manifest);
    const std::uint64_t binary = shape.fileBytes > HeaderBytes + entities.size()
                                     ? shape.fileBytes - HeaderBytes - entities.size()
                                     : 0;

    std::string file(HeaderBytes, '\0');
    file.reserve(shape.fileBytes + 64);
    std::memcpy(file.data(), "VBSP", 4);
    PutU32(file, 4, 20);
    PutU32(file, HeaderBytes - 4, 2817);
    Rng rng(shape.seed ^ 0xB1A2Bull);
    // One box for every 24 kB of binary lumps, as many as 16-bit vertex indices allow.
    Rng worldRng(shape.seed ^ 0x3011Dull);
    const WorldGeometry world = MakeWorld(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(binary / 24000), 1, 8192), worldRng);
    manifest.brushes = world.boxes;
    // The bytes the geometry lumps leave of their shares go to the packed files, so the file
    // keeps its size.
    std::size_t spare = 0;
    auto lump = [&](int index, std::size_t bytes, char kind) {
        const std::string* geometry = index == 3    ? &world.vertices
                                      : index == 7  ? &world.faces
                                      : index == 12 ? &world.edges
                                      : index == 13 ? &world.surfEdges
                                      : index == 14 ? &world.models
                                                    : nullptr;
        if (geometry != nullptr) {
            spare += bytes > geometry->size() ? bytes - geometry->size() : 0;
            bytes = geometry->size();
        } else if (index == 40) {
            bytes += spare / 4 * 4;
        }
        const std::size_t entry = 8 + static_cast<std::size_t>(index) * 16;
        PutU32(file, entry, static_cast<std::uint32_t>(file.size()));
        PutU32(file, entry + 4, static_cast<std::uint32_t>(bytes));
        if (kind == 'e') {
            file += entities;
        } else if (geometry != nullptr) {
            file += *geometry;
        } else {
            FillLump(file, bytes, kind, rng);
        }
    };
    auto share = [&](int thousandths) {
        return static_cast<std::size_t>(binary * static_cast<std::uint64_t>(thousandths) / 1000 /
                                        4 * 4);
    };
    for (const LumpPlan& plan : Before) {
        lump(plan.index, share(plan.share), plan.kind);
    }
    lump(0, entities.size(), 'e');
    for (const LumpPlan& plan : After) {
        lump(plan.index, share(plan.share), plan.kind);
    }
    manifest.fileBytes = file.size();
    return file;
}

} // namespace tambrix::bench
