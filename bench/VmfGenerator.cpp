// Editor maps as the map editor saves them: version and view blocks, a world of box brushes with
// six sides each, then entities with their key/value lines and nested sub-blocks (connections,
// brushes of brush entities, editor), then cameras and cordon. CR LF line breaks, tab indentation.

#include "bench/GeneratorText.h"
#include "bench/MapGenerator.h"

namespace tambrix::bench {
namespace {

constexpr std::string_view LineBreak = "\r\n";

// Pick draws from this table, so changing its entries changes the text made from the same seed.
// The stamp cannot notice that; GeneratorVersion has to change with it.
constexpr std::string_view Materials[] = {
    "DEV/DEV_MEASUREGENERIC01B", "TOOLS/TOOLSNODRAW",     "CONCRETE/CONCRETEFLOOR001A",
    "BRICK/BRICKWALL003A",       "METAL/METALWALL048B",   "WOOD/WOODFLOOR007A",
    "NATURE/BLENDGRASSGRAVEL01", "TOOLS/TOOLSSKYBOX",     "PLASTER/PLASTERWALL034A",
    "TILE/TILEFLOOR013A",        "TOOLS/TOOLSPLAYERCLIP", "GLASS/GLASSWINDOW001A"};

constexpr std::string_view Models[] = {
    "models/props_c17/oildrum001.mdl", "models/props_junk/wood_crate001a.mdl",
    "models/props_borealis/bluebarrel001.mdl", "models/props_wasteland/controlroom_chair001a.mdl",
    "models/props_interiors/furniture_couch01a.mdl"};

// Writes the parts of an editor map into the caller's string and adds what it wrote to the
// caller's manifest. All parts share one random stream and one id counter, so an added draw or a
// changed order of calls alters everything written after it. It keeps references to the shape and
// the manifest, which must outlive it.
class VmfWriter {
public:
    VmfWriter(const MapShape& shape, MapManifest& manifest, std::string& out, std::int64_t firstId)
        : m_shape(shape), m_manifest(manifest), m_text(out, LineBreak), m_rng(shape.seed),
          m_lastId(firstId - 1) {}

    void Header() {
        m_text.Open("versioninfo");
        m_text.Key("editorversion", 400);
        m_text.Key("editorbuild", 8864);
        m_text.Key("mapversion", 2817);
        m_text.Key("formatversion", 100);
        m_text.Key("prefab", 0);
        m_text.Close();
        m_text.Line("visgroups");
        m_text.Line("{");
        m_text.Line("}");
        m_text.Open("viewsettings");
        m_text.Key("bSnapToGrid", 1);
        m_text.Key("bShowGrid", 1);
        m_text.Key("bShowLogicalGrid", 0);
        m_text.Key("nGridSpacing", 16);
        m_text.Key("bShow3DGrid", 0);
        m_text.Close();
    }

    // Leaves the world block open: the Solid calls that follow land inside it until WorldClose
    // ends it.
    void WorldOpen() {
        m_text.Open("world");
        m_text.Key("id", NextId());
        m_text.Key("mapversion", 2817);
        m_text.Key("classname", "worldspawn");
        m_text.Key("detailmaterial", "detail/detailsprites");
        m_text.Key("detailvbsp", "detail.vbsp");
        m_text.Key("maxpropscreenwidth", -1);
        m_text.Key("skyname", "sky_day01_01");
    }

    void WorldClose() { m_text.Close(); }

    /// One box brush: six sides, each with its plane, material and texture axes, then editor.
    void Solid() {
        // Opposite corners on a 16-unit grid: x and y start between -4096 and 4080, z between
        // -1024 and 1008. The extents are at least 16, so x1, y1 and z1 always lie beyond x0, y0
        // and z0 and no side collapses.
        const std::int64_t x0 = m_rng.Range(-256, 255) * 16, y0 = m_rng.Range(-256, 255) * 16;
        const std::int64_t z0 = m_rng.Range(-64, 63) * 16;
        const std::int64_t x1 = x0 + m_rng.Range(1, 32) * 16, y1 = y0 + m_rng.Range(1, 32) * 16;
        const std::int64_t z1 = z0 + m_rng.Range(1, 16) * 16;
        m_text.Open("solid");
        // Counts world brushes and those inside entities alike, each in the manifest of its own
        // writer; GenerateVmf adds the two.
        ++m_manifest.brushes;
        m_text.Key("id", NextId());
        // The sides are top, bottom, x0, x1, y1 and y0. Each names three corners clockwise as seen
        // from outside the box; swapping two of them would turn the plane to face inwards. The
        // texture axes lie in the side's own plane: x and y for top and bottom, y and z for the x
        // sides, x and z for the y sides.
        Side(Plane(x0, y1, z1, x1, y1, z1, x1, y0, z1), "[1 0 0 0] 0.25", "[0 -1 0 0] 0.25");
        Side(Plane(x0, y0, z0, x1, y0, z0, x1, y1, z0), "[1 0 0 0] 0.25", "[0 -1 0 0] 0.25");
        Side(Plane(x0, y1, z1, x0, y0, z1, x0, y0, z0), "[0 1 0 0] 0.25", "[0 0 -1 0] 0.25");
        Side(Plane(x1, y1, z0, x1, y0, z0, x1, y0, z1), "[0 1 0 0] 0.25", "[0 0 -1 0] 0.25");
        Side(Plane(x1, y1, z1, x0, y1, z1, x0, y1, z0), "[1 0 0 0] 0.25", "[0 0 -1 0] 0.25");
        Side(Plane(x1, y0, z0, x0, y0, z0, x0, y0, z1), "[1 0 0 0] 0.25", "[0 0 -1 0] 0.25");
        Editor(Cat("0 ", TextOut::Number(m_rng.Range(100, 255)), " 195"), false);
        m_text.Close();
    }

    /// Entity `index` of the map. Every eighth one, while spawn points remain, is a spawner; the
    /// rest are the everyday entities of a level, a few of them brush entities.
    void Entity(std::int32_t index) {
        // Entities 3, 11, 19 and so on take slots 0, 1, 2. The slots are used up in order, which
        // Spawner relies on; a shape with fewer than eight entities per spawn point may end before
        // all of them are placed.
        const std::int32_t spawnerSlot = index / 8;
        const std::int32_t spawners = m_shape.weaponSpawns + m_shape.itemSpawns;
        if (index % 8 == 3 && spawnerSlot < spawners) {
            Spawner(spawnerSlot);
            return;
        }
        // Out of 16: four lights, three props, two details, one trigger, one relay, two player
        // starts, one sound, two rarer ones.
        const auto kind = m_rng.Next() % 16;
        if (kind < 4) {
            Light();
        } else if (kind < 7) {
            PropStatic();
        } else if (kind < 9) {
            BrushEntity("func_detail", false);
        } else if (kind < 10) {
            BrushEntity("trigger_multiple", true);
        } else if (kind < 11) {
            Relay();
        } else if (kind < 13) {
            PlayerStart();
        } else if (kind < 14) {
            Sound();
        } else if (m_rng.Next() % 8 == 0) {
            // Kinds 14 and 15 draw a second number, and one in eight of them ends here, about 1 in
            // 64 of the entities that are not spawners. The other seven become static props.
            Maker(); // now and then the six letters stand inside a classname, as in real levels
        } else {
            PropStatic();
        }
    }

    void Footer() {
        m_text.Open("cameras");
        m_text.Key("activecamera", -1);
        m_text.Close();
        m_text.Open("cordon");
        m_text.Key("mins", "(-1024 -1024 -1024)");
        m_text.Key("maxs", "(1024 1024 1024)");
        m_text.Key("active", 0);
        m_text.Close();
    }

    std::string& out() { return m_text.out(); }

private:
    static std::string Plane(std::int64_t ax, std::int64_t ay, std::int64_t az, std::int64_t bx,
                             std::int64_t by, std::int64_t bz, std::int64_t cx, std::int64_t cy,
                             std::int64_t cz) {
        return Cat("(", TextOut::Triple(ax, ay, az), ") (", TextOut::Triple(bx, by, bz), ") (",
                   TextOut::Triple(cx, cy, cz), ")");
    }

    void Side(const std::string& plane, std::string_view uaxis, std::string_view vaxis) {
        m_text.Open("side");
        // A brush uses seven ids, its own and one for each side. In the world, which takes id 1,
        // the first brush has 2, its sides 3 to 8, and the next brush 9.
        m_text.Key("id", NextId());
        m_text.Key("plane", plane);
        m_text.Key("material", m_rng.Pick(Materials));
        m_text.Key("uaxis", uaxis);
        m_text.Key("vaxis", vaxis);
        m_text.Key("rotation", 0);
        m_text.Key("lightmapscale", 16);
        m_text.Key("smoothing_groups", 0);
        m_text.Close();
    }

    void Editor(const std::string& colour, bool logicalPos) {
        m_text.Open("editor");
        m_text.Key("color", colour);
        m_text.Key("visgroupshown", 1);
        m_text.Key("visgroupautoshown", 1);
        if (logicalPos) {
            // The number is drawn only for entities, so a brush does not move the random stream
            // here.
            m_text.Key("logicalpos", Cat("[0 ", TextOut::Number(m_rng.Range(0, 15000)), "]"));
        }
        m_text.Close();
    }

    std::string Origin() {
        return TextOut::Triple(m_rng.Range(-4000, 4000), m_rng.Range(-4000, 4000),
                               m_rng.Range(-500, 1500));
    }

    void EntityOpen(std::string_view classname) {
        m_text.Open("entity");
        // ReaderBench compares this count with the blocks the reader found. Text that holds the
        // lower-case word once more must be counted as well, as Maker does.
        ++m_manifest.entityWords;
        m_text.Key("id", NextId());
        m_text.Key("classname", classname);
    }

    void EntityClose() {
        Editor("220 30 220", true);
        m_text.Close();
    }

    void Spawner(std::int32_t slot) {
        // Weapons and items alternate in a fixed pattern until one kind runs out.
        const bool weapon =
            (slot % 2 == 0 && m_weapons < m_shape.weaponSpawns) || m_items >= m_shape.itemSpawns;
        // Only the chosen branch runs, so just one counter moves, and each kind is numbered from 0
        // without gaps.
        std::string name = weapon ? SpawnName("weapon", m_weapons++) : SpawnName("item", m_items++);
        EntityOpen(weapon ? "qm_weaponspawner" : "qm_itemspawner");
        m_text.Key("uniquename", name);
        m_text.Key("angles", Cat("0 ", TextOut::Number(m_rng.Range(0, 359)), " 0"));
        m_text.Key("origin", Origin());
        m_text.Key("spawnflags", 0);
        if (m_rng.Next() % 4 == 0) {
            m_text.Open("connections");
            m_text.Key("OnSpawn", "spawn_relay,Trigger,,0,-1");
            m_text.Close();
        }
        EntityClose();
        if (weapon) {
            ++m_manifest.weaponSpawns;
            // The first weapon is kept and the last item overwritten each time, so the manifest
            // names both ends of what was written. At 200 MB the last item is number 1999, in slot
            // 3999.
            if (m_manifest.firstWeapon.empty()) {
                m_manifest.firstWeapon = name;
            }
        } else {
            ++m_manifest.itemSpawns;
            m_manifest.lastItem = name;
        }
    }

    void Light() {
        EntityOpen("light");
        m_text.Key("_light", Cat("255 ", TextOut::Number(m_rng.Range(180, 255)), " 200 300"));
        m_text.Key("_lightHDR", "-1 -1 -1 1");
        m_text.Key("_lightscaleHDR", 1);
        m_text.Key("_quadratic_attn", 1);
        m_text.Key("style", 0);
        m_text.Key("origin", Origin());
        EntityClose();
    }

    void PropStatic() {
        EntityOpen("prop_static");
        m_text.Key("angles", Cat("0 ", TextOut::Number(m_rng.Range(0, 359)), " 0"));
        m_text.Key("fademaxdist", 0);
        m_text.Key("fademindist", -1);
        m_text.Key("model", m_rng.Pick(Models));
        m_text.Key("skin", 0);
        m_text.Key("solid", 6);
        m_text.Key("origin", Origin());
        EntityClose();
    }

    void PlayerStart() {
        EntityOpen("info_player_deathmatch");
        m_text.Key("angles", Cat("0 ", TextOut::Number(m_rng.Range(0, 359)), " 0"));
        m_text.Key("origin", Origin());
        EntityClose();
    }

    void Sound() {
        EntityOpen("ambient_generic");
        m_text.Key("health", 10);
        m_text.Key("message", "ambient/machines/machine1_hit1.wav");
        m_text.Key("radius", 1250);
        m_text.Key("spawnflags", 48);
        m_text.Key("origin", Origin());
        EntityClose();
    }

    void Relay() {
        EntityOpen("logic_relay");
        m_text.Key("targetname", Cat("relay_", TextOut::Number(m_rng.Range(0, 999))));
        m_text.Key("origin", Origin());
        m_text.Open("connections");
        m_text.Key("OnTrigger", Cat("door_", TextOut::Number(m_rng.Range(0, 99)), ",Open,,0,-1"));
        // The same key stands twice in one block, so a reader cannot treat a connections block as
        // having unique keys.
        m_text.Key("OnTrigger", "alarm_sound,PlaySound,,0.5,-1");
        m_text.Close();
        EntityClose();
    }

    void Maker() {
        EntityOpen("env_entity_maker");
        ++m_manifest.entityWords; // the classname holds the six letters once more
        // This key starts with a capital E and is not added to the count; only the block's opening
        // word and the classname are.
        m_text.Key("EntityTemplate", Cat("template_", TextOut::Number(m_rng.Range(0, 99))));
        m_text.Key("origin", Origin());
        EntityClose();
    }

    void BrushEntity(std::string_view classname, bool trigger) {
        EntityOpen(classname);
        if (trigger) {
            m_text.Key("spawnflags", 1);
            m_text.Key("wait", 1);
            m_text.Open("connections");
            m_text.Key("OnTrigger", "spawn_relay,Trigger,,0,-1");
            m_text.Close();
        }
        // Drawn once before the loop, because Solid takes numbers from the same stream.
        const auto brushes = m_rng.Range(1, 2);
        for (std::int64_t i = 0; i < brushes; ++i) {
            Solid();
        }
        EntityClose();
    }

    std::int64_t NextId() { return ++m_lastId; }

    const MapShape& m_shape;
    MapManifest& m_manifest;
    TextOut m_text;
    Rng m_rng;
    std::int64_t m_lastId;
    // These two count the spawners written so far and also give the number for the next name of
    // each kind.
    std::int32_t m_weapons = 0;
    std::int32_t m_items = 0;
};

} // namespace

std::string GenerateVmf(const MapShape& shape, MapManifest& manifest) {
    // The writer only adds to the counts and sets firstWeapon only while it is empty, so values
    // left from a rejected stamp would survive into the new manifest.
    manifest = {};
    // Entities first, into their own text, so that the world's brushes can fill the rest.
    std::string entities;
    entities.reserve(shape.fileBytes / 4);
    // Entity ids start far above the world's, so that every id in the map is unique.
    VmfWriter entityWriter(shape, manifest, entities, 10'000'000);
    for (std::int32_t i = 0; i < shape.entities; ++i) {
        entityWriter.Entity(i);
    }
    entityWriter.Footer();

    std::string text;
    text.reserve(shape.fileBytes + 4096);
    MapShape worldShape = shape;
    // With the same seed, the world's brushes would be made from the very numbers that the
    // entities began with. The writer keeps a reference to this copy, so it has to live as long as
    // the writer.
    worldShape.seed = shape.seed ^ 0x5EEDF00Dull;
    // The world writer makes no entities, so the brush count is the one figure it changes here,
    // and it is added to the real manifest at the end.
    MapManifest unused;
    VmfWriter world(worldShape, unused, text, 1);
    world.Header();
    world.WorldOpen();
    // A box brush is about 2 KB; stop when the next one would overshoot the size.
    constexpr std::size_t TypicalSolid = 2200;
    // The 8 spare bytes leave room for the world's closing brace. The map ends a little under the
    // target size; if the entities alone reach it, the world stays without brushes and the file
    // may be larger.
    while (text.size() + entities.size() + TypicalSolid + 8 < shape.fileBytes) {
        world.Solid();
    }
    world.WorldClose();
    // The cameras and cordon were written behind the entities by Footer, so this one append puts
    // both in their place after the world.
    text += entities;
    // Takes the real length, not the target, since EnsureMap compares this number with the file on
    // disk.
    manifest.fileBytes = text.size();
    manifest.brushes += unused.brushes;
    return text;
}

} // namespace tambrix::bench
