/*
 * Checks the top-down drawing data taken from maps: outline segments, entity positions, the
 * extent, and the counts of what was passed over. Editor maps are written from small text builders
 * and compiled ones laid out lump by lump, so that a case can spoil a single plane, record or
 * header entry and predict the counters. Further tests bound the work that repeated or overlapping
 * data can cause, stop a reading before and midway, and make allocations of chosen sizes fail. The
 * last test holds real maps, where there are any, against numbers read straight from their bytes.
 */
#include "readers/MapGeometry.h"

#include "AllocationWatch.h"
#include "ReaderTestSupport.h"

#include "readers/BspReader.h"
#include "readers/Lzma.h"
#include "readers/VmfReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace tambrix::readers {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

// ---- editor maps ----

struct Corner {
    int x, y, z;
};

std::string Triple(Corner c) {
    return "(" + std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.z) + ")";
}

// Three points fix the plane of the side, and their order fixes which way it faces. Id and
// material are the same on every side written here, so sides cannot be told apart by them.
std::string Side(Corner a, Corner b, Corner c) {
    return "\t\tside\n\t\t{\n\t\t\t\"id\" \"1\"\n\t\t\t\"plane\" \"" + Triple(a) + " " + Triple(b) +
           " " + Triple(c) + "\"\n\t\t\t\"material\" \"TOOLS/TOOLSNODRAW\"\n\t\t}\n";
}

/// The six sides of the box from (x0, y0, z0) to (x1, y1, z1), as the editor writes them.
std::vector<std::string> BoxSides(int x0, int y0, int z0, int x1, int y1, int z1) {
    // The order is top, bottom, x0, x1, y1, y0, and the damage cases pick sides by position: index
    // 0 is the top, index 3 the side on x1. Seen from outside the box, the three points of a side
    // run clockwise.
    return {Side({x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}),
            Side({x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}),
            Side({x0, y1, z1}, {x0, y0, z1}, {x0, y0, z0}),
            Side({x1, y1, z0}, {x1, y0, z0}, {x1, y0, z1}),
            Side({x1, y1, z1}, {x0, y1, z1}, {x0, y1, z0}),
            Side({x1, y0, z0}, {x0, y0, z0}, {x0, y0, z1})};
}

std::string Solid(const std::vector<std::string>& sides) {
    std::string text = "\tsolid\n\t{\n\t\t\"id\" \"2\"\n";
    for (const std::string& side : sides) {
        text += side;
    }
    return text + "\t\teditor\n\t\t{\n\t\t\t\"color\" \"0 180 0\"\n\t\t}\n\t}\n";
}

std::string Box(int x0, int y0, int z0, int x1, int y1, int z1) {
    return Solid(BoxSides(x0, y0, z0, x1, y1, z1));
}

// `solids` lands inside the world block, so brushes passed here belong to the world; text added
// behind the returned string stands outside it.
std::string World(const std::string& solids) {
    return "versioninfo\n{\n\t\"editorversion\" \"400\"\n}\nworld\n{\n\t\"id\" \"1\"\n\t"
           "\"classname\" \"worldspawn\"\n" +
           solids + "}\n";
}

std::string Entity(const std::string& keys, const std::string& inside = "") {
    return "entity\n{\n" + keys + inside + "\teditor\n\t{\n\t\t\"color\" \"220 30 220\"\n\t}\n}\n";
}

/// The outline's segments as sets of their two ends, so that order and direction do not matter.
using Ends = std::set<std::pair<float, float>>;
// The list keeps one entry per segment, so a segment drawn twice appears twice and an unordered
// match still notices it. A segment whose ends coincide becomes a set of one point.
std::vector<Ends> Outline(const std::vector<Segment2>& edges) {
    std::vector<Ends> outline;
    for (const Segment2& edge : edges) {
        outline.push_back(Ends{{edge.A.X, edge.A.Y}, {edge.B.X, edge.B.Y}});
    }
    return outline;
}

std::vector<Ends> Rectangle(float x0, float y0, float x1, float y1) {
    return {Ends{{x0, y0}, {x1, y0}}, Ends{{x1, y0}, {x1, y1}}, Ends{{x1, y1}, {x0, y1}},
            Ends{{x0, y1}, {x0, y0}}};
}

TEST(EditorMapGeometry, BoxBrushIsItsRectangleFromAbove) {
    const MapGeometry geometry = EditorMapGeometry(World(Box(-64, 32, 0, 128, 96, 48)));
    EXPECT_EQ(geometry.Brushes, 1u);
    EXPECT_THAT(Outline(geometry.Edges), UnorderedElementsAreArray(Rectangle(-64, 32, 128, 96)));
    EXPECT_EQ(geometry.Skipped, SkippedParts{});
    EXPECT_EQ(geometry.Extent.MinX, -64);
    EXPECT_EQ(geometry.Extent.MaxY, 96);
}

TEST(EditorMapGeometry, WedgeIsATriangleFromAbove) {
    // A prism on the triangle (0,0) (128,0) (0,128), 64 high: top, bottom, two upright sides and
    // the slanted one.
    const std::vector<std::string> sides = {
        Side({0, 128, 64}, {128, 0, 64}, {0, 0, 64}), Side({0, 0, 0}, {128, 0, 0}, {0, 128, 0}),
        Side({0, 0, 0}, {0, 128, 0}, {0, 128, 64}), Side({0, 0, 64}, {128, 0, 64}, {128, 0, 0}),
        Side({128, 0, 0}, {128, 0, 64}, {0, 128, 64})};
    const MapGeometry geometry = EditorMapGeometry(World(Solid(sides)));
    ASSERT_EQ(geometry.Brushes, 1u);
    // Top and bottom project to the same triangle, yet three segments are expected and not six: a
    // brush gives one outline, whereas the faces of a compiled map draw both levels.
    EXPECT_THAT(Outline(geometry.Edges),
                UnorderedElementsAreArray(std::vector<Ends>{
                    Ends{{0, 0}, {128, 0}}, Ends{{128, 0}, {0, 128}}, Ends{{0, 128}, {0, 0}}}));
}

// A reading that took the facing from the point order alone would look for the space outside all
// six planes, which is empty, and give no outline.
TEST(EditorMapGeometry, SidesWrittenTheOtherWayRoundGiveTheSameOutline) {
    std::vector<std::string> sides;
    const int x0 = 0, y0 = 0, z0 = 0, x1 = 32, y1 = 16, z1 = 8;
    // Every plane with its second and third points swapped faces the other way.
    sides = {Side({x0, y1, z1}, {x1, y0, z1}, {x1, y1, z1}),
             Side({x0, y0, z0}, {x1, y1, z0}, {x1, y0, z0}),
             Side({x0, y1, z1}, {x0, y0, z0}, {x0, y0, z1}),
             Side({x1, y1, z0}, {x1, y0, z1}, {x1, y0, z0}),
             Side({x1, y1, z1}, {x0, y1, z0}, {x0, y1, z1}),
             Side({x1, y0, z0}, {x0, y0, z1}, {x0, y0, z0})};
    const MapGeometry geometry = EditorMapGeometry(World(Solid(sides)));
    EXPECT_THAT(Outline(geometry.Edges), UnorderedElementsAreArray(Rectangle(0, 0, 32, 16)));
}

TEST(EditorMapGeometry, FlatBrushIsOneLineWithBothEndsInTheExtent) {
    // Two sides face each other on x = 0: from above the brush is the line from (0, 0) to
    // (0, 64).
    const std::vector<std::string> sides = {Side({0, 64, 0}, {0, 0, 0}, {0, 0, 64}),
                                            Side({0, 64, 64}, {0, 0, 64}, {0, 0, 0}),
                                            Side({-16, 64, 64}, {16, 64, 64}, {16, 0, 64}),
                                            Side({-16, 0, 0}, {16, 0, 0}, {16, 64, 0}),
                                            Side({16, 64, 64}, {-16, 64, 64}, {-16, 64, 0}),
                                            Side({16, 0, 0}, {-16, 0, 0}, {-16, 0, 64})};
    const MapGeometry geometry = EditorMapGeometry(World(Solid(sides)));
    ASSERT_EQ(geometry.Brushes, 1u);
    EXPECT_THAT(Outline(geometry.Edges), ElementsAre(Ends{{0, 0}, {0, 64}}));
    EXPECT_EQ(geometry.Extent.MinY, 0);
    EXPECT_EQ(geometry.Extent.MaxY, 64);
}

TEST(EditorMapGeometry, BrushEntitiesCountAndHiddenOrLooseBrushesDoNot) {
    // Four boxes stand in this map and two count. The box at 100 is inside a hidden block, one
    // level deeper than the world's own brushes, and the one at 500 is in a cordon, which is
    // neither world nor entity.
    const std::string map =
        World(Box(0, 0, 0, 16, 16, 16) + "\thidden\n\t{\n" + Box(100, 100, 0, 116, 116, 16) +
              "\t}\n") +
        Entity("\t\"classname\" \"func_detail\"\n", Box(200, 0, 0, 264, 32, 16)) + "cordon\n{\n" +
        Box(500, 500, 0, 600, 600, 16) + "}\n";
    const MapGeometry geometry = EditorMapGeometry(map);
    EXPECT_EQ(geometry.Brushes, 2u);
    std::vector<Ends> expected = Rectangle(0, 0, 16, 16);
    const std::vector<Ends> detail = Rectangle(200, 0, 264, 32);
    expected.insert(expected.end(), detail.begin(), detail.end());
    EXPECT_THAT(Outline(geometry.Edges), UnorderedElementsAreArray(expected));
}

// The light alone gives a position. The two spawners are left out, the origin "1 2" lacks a number
// and counts as skipped, and entities without any origin, such as logic_auto, are not counted as
// damaged.
TEST(EditorMapGeometry, EntityPositionsWithoutTheSpawnPoints) {
    const std::string map =
        World("") + Entity("\t\"classname\" \"light\"\n\t\"origin\" \"-10 20.5 30\"\n") +
        Entity("\t\"classname\" \"qm_weaponspawner\"\n\t\"origin\" \"1 2 3\"\n") +
        Entity("\t\"classname\" \"qm_itemspawner\"\n\t\"origin\" \"4 5 6\"\n") +
        Entity("\t\"classname\" \"info_target\"\n\t\"origin\" \"1 2\"\n") +
        Entity("\t\"classname\" \"logic_auto\"\n") +
        Entity("\t\"classname\" \"func_detail\"\n", Box(0, 0, 0, 8, 8, 8));
    const MapGeometry geometry = EditorMapGeometry(map);
    EXPECT_THAT(geometry.Entities, ElementsAre(Point2{-10, 20.5f}));
    EXPECT_EQ(geometry.Skipped.Origins, 1u);
}

// `map` is text appended to a world that already holds one sound box. `skipped` is the complete
// expected count, so a counter that a case leaves out must stay 0.
struct DamagedBrush {
    const char* name;
    std::string map;
    SkippedParts skipped;
};

class EditorMapDamage : public ::testing::TestWithParam<DamagedBrush> {};

TEST_P(EditorMapDamage, PassesOverTheBrushAndCountsIt) {
    const MapGeometry geometry =
        EditorMapGeometry(World(Box(0, 0, 0, 16, 16, 16)) + GetParam().map);
    EXPECT_EQ(geometry.Skipped, GetParam().skipped);
    // The sound brush before the damaged one is still there.
    EXPECT_THAT(Outline(geometry.Edges), ::testing::IsSupersetOf(Rectangle(0, 0, 16, 16)));
}

std::vector<std::string> Without(std::vector<std::string> sides, std::size_t index) {
    sides.erase(sides.begin() + static_cast<std::ptrdiff_t>(index));
    return sides;
}

std::vector<std::string> WithSide(std::vector<std::string> sides, std::size_t index,
                                  const std::string& side) {
    sides[index] = side;
    return sides;
}

// Takes the plane text as it is, unlike Side, so that a case can put in letters, two points or
// nan.
std::string PlaneSide(const std::string& plane) {
    return "\t\tside\n\t\t{\n\t\t\t\"plane\" \"" + plane + "\"\n\t\t}\n";
}

SkippedParts Brushes(std::uint64_t brushes, std::uint64_t planes = 0,
                     std::uint64_t coordinates = 0) {
    SkippedParts skipped;
    skipped.Brushes = brushes;
    skipped.Planes = planes;
    skipped.Coordinates = coordinates;
    return skipped;
}

/// A prism of `around` faces around the circle of `radius` at the origin, from z 0 to 64, with
/// its top and bottom; its sides with the plane alone when `bare`.
std::string Prism(int around, double radius, bool bare) {
    const auto at = [&](int i) {
        // Corner `around` falls on corner 0 again: the computed sine of a full turn is off by a
        // tiny amount that lround removes, so the last side meets the first.
        const double angle = 2 * 3.14159265358979323846 * i / around;
        return Corner{static_cast<int>(std::lround(radius * std::cos(angle))),
                      static_cast<int>(std::lround(radius * std::sin(angle))), 0};
    };
    std::vector<std::string> sides;
    const auto add = [&](Corner a, Corner b, Corner c) {
        sides.push_back(bare ? "side\n{\n\"plane\" \"" + Triple(a) + " " + Triple(b) + " " +
                                   Triple(c) + "\"\n}\n"
                             : Side(a, b, c));
    };
    for (int i = 0; i < around; ++i) {
        // The second point is the first one raised by 64, so the plane stands upright through the
        // corners i and i + 1. With the top and bottom added below, 126 faces around make 128
        // sides.
        const Corner a = at(i), b = at(i + 1);
        add(a, {a.x, a.y, 64}, b);
    }
    add({0, 1, 64}, {1, 0, 64}, {0, 0, 64});
    add({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // The bare form also drops the ids and the editor block. The same 128 sides pass when written
    // in full and are refused when bare, so the limit on the work depends on the length of the
    // text and not on the number of sides alone.
    return bare ? "solid\n{\n" +
                      [&] {
                          std::string text;
                          for (const std::string& side : sides) {
                              text += side;
                          }
                          return text;
                      }() +
                      "}\n"
                : Solid(sides);
}

std::vector<std::string> Twice(const std::vector<std::string>& sides) {
    std::vector<std::string> doubled;
    for (const std::string& side : sides) {
        doubled.push_back(side);
        doubled.push_back(side);
    }
    return doubled;
}

struct ManySides {
    const char* name;
    std::string map;
    std::size_t edges; ///< corners of the outline (corners rounded apart may add a few)
    float reach;       ///< the outline's extent, from the centre
};

class EditorMapManySides : public ::testing::TestWithParam<ManySides> {};

TEST_P(EditorMapManySides, OutlineHasEveryCornerOfTheBrush) {
    const MapGeometry geometry = EditorMapGeometry(GetParam().map);
    EXPECT_EQ(geometry.Skipped, SkippedParts{});
    EXPECT_EQ(geometry.Brushes, 1u);
    EXPECT_GE(geometry.Edges.size(), GetParam().edges);
    // An eighth is allowed for corners that rounding has split: 15 more for 126 corners, 5 for 40.
    // For 4 the division gives 0, so the doubled box must have exactly 4 segments.
    EXPECT_LE(geometry.Edges.size(), GetParam().edges + GetParam().edges / 8);
    EXPECT_NEAR(geometry.Extent.MaxX, GetParam().reach, 0.01);
    // None of the 126 corners lies on the negative Y axis. The nearest is half a step away, at
    // 4096 * cos(pi / 126), about 4094.7, and is rounded to 4095; hence the tolerance of a whole
    // unit. MaxX can be held tighter because corner 0 lies on the X axis.
    EXPECT_NEAR(geometry.Extent.MinY, -GetParam().reach, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorMapManySides,
    ::testing::Values(ManySides{"PrismOf126Sides", World(Prism(126, 4096, false)), 126, 4096},
                      ManySides{"PrismOf40Sides", World(Prism(40, 1024, false)), 40, 1024},
                      ManySides{"BoxWithEverySideTwice",
                                World(Solid(Twice(BoxSides(-8, -8, 0, 8, 8, 8)))), 4, 8}),
    test::RowName());

// A bad plane costs the whole brush, so both counters rise. A nan counts as a plane that cannot be
// read, 1e30 as a coordinate out of range, and a brush cut off by the end of the text is not
// counted at all. SidesThatEncloseNothing puts the lid at z = 8 and the floor at z = 16, so no
// point lies between them. One plane repeated MaxBrushSides times keeps to the limit on sides but
// encloses nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorMapDamage,
    ::testing::Values(
        DamagedBrush{"OpenOnOneSide", World(Solid(Without(BoxSides(0, 0, 0, 8, 8, 8), 3))),
                     Brushes(1)},
        DamagedBrush{"NoSidesAtAll", World(Solid({})), Brushes(1)},
        DamagedBrush{
            "PlaneNotThreePoints",
            World(Solid(WithSide(BoxSides(0, 0, 0, 8, 8, 8), 0, PlaneSide("(0 0 8) (8 0 8)")))),
            Brushes(1, 1)},
        DamagedBrush{"PlaneOfLetters",
                     World(Solid(WithSide(BoxSides(0, 0, 0, 8, 8, 8), 0,
                                          PlaneSide("(a b c) (d e f) (g h i)")))),
                     Brushes(1, 1)},
        DamagedBrush{"ThreePointsOnALine",
                     World(Solid(WithSide(BoxSides(0, 0, 0, 8, 8, 8), 0,
                                          PlaneSide("(0 0 8) (4 0 8) (8 0 8)")))),
                     Brushes(1, 1)},
        DamagedBrush{"NotFinite",
                     World(Solid(WithSide(BoxSides(0, 0, 0, 8, 8, 8), 0,
                                          PlaneSide("(0 8 nan) (8 8 8) (8 0 8)")))),
                     Brushes(1, 1)},
        DamagedBrush{"AbsurdlyFar",
                     World(Solid(WithSide(BoxSides(0, 0, 0, 8, 8, 8), 0,
                                          PlaneSide("(0 8 1e30) (8 8 1e30) (8 0 1e30)")))),
                     Brushes(1, 0, 1)},
        DamagedBrush{"SidesThatEncloseNothing",
                     World(Solid({Side({0, 8, 8}, {8, 8, 8}, {8, 0, 8}),
                                  Side({0, 0, 16}, {8, 0, 16}, {8, 8, 16}),
                                  Side({0, 8, 8}, {0, 0, 8}, {0, 0, 0}),
                                  Side({8, 8, 0}, {8, 0, 0}, {8, 0, 8})})),
                     Brushes(1)},
        DamagedBrush{"TooManySides",
                     World(Solid(std::vector<std::string>(MaxBrushSides + 1,
                                                          Side({0, 8, 8}, {8, 8, 8}, {8, 0, 8})))),
                     Brushes(1)},
        DamagedBrush{"CutOffInsideABrush", "world\n{\n\tsolid\n{", SkippedParts{}},
        // 128 sides in as little text as they can take: more work than such a text may cost.
        DamagedBrush{"ManySidesInLittleText", "world\n{\n" + Prism(126, 4096, true) + "}\n",
                     Brushes(1)},
        DamagedBrush{"OneSide128Times",
                     World(Solid(std::vector<std::string>(MaxBrushSides,
                                                          Side({0, 8, 8}, {8, 8, 8}, {8, 0, 8})))),
                     Brushes(1)}),
    test::RowName());

TEST(EditorMapGeometry, TextWithoutStructureGivesNothing) {
    for (const std::string& text :
         {std::string(), std::string("}}}}{{{"), std::string("\"\"\""), std::string(1000, '{'),
          std::string("world { solid { side {")}) {
        const MapGeometry geometry = EditorMapGeometry(text);
        EXPECT_TRUE(geometry.Edges.empty());
        EXPECT_TRUE(geometry.Extent.Empty);
    }
}

// ---- compiled maps ----

void PutU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    // Writes low byte first whatever the host's byte order, over four bytes that must exist
    // already.
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
    }
}

std::string U32(std::uint32_t value) {
    std::string bytes(4, '\0');
    PutU32(bytes, 0, value);
    return bytes;
}

std::string F32(float value) {
    std::uint32_t bits = 0;
    // The bits are copied rather than converted: 64.0f becomes 0x42800000, not 64.
    std::memcpy(&bits, &value, 4);
    return U32(bits);
}

std::string U16(std::uint32_t value) {
    // Values above 65,535 would lose their upper bits; the vertex numbers used in these tests go
    // up to 32,768.
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::int32_t I32At(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // The step through unsigned char matters where char is signed: a byte 0xFF would otherwise
        // widen to 0xFFFFFFFF and overwrite the bytes above it.
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return static_cast<std::int32_t>(value);
}

/// A compiled map's lumps, by index, to be laid out into a file.
struct BspLumps {
    std::map<int, std::string> lumps;
    std::map<int, std::pair<std::int32_t, std::int32_t>> entries; ///< overrides of an entry

    // The header takes 8 + 64 * 16 + 4 = 1,036 bytes. Lumps follow it without gaps in index order;
    // a lump's offset is the length of the file before it is added, so the first one starts at
    // 1036. Overrides are written last and move no bytes, which lets a test lay the file out once
    // to learn an offset and again with an entry that points there.
    std::string File() const {
        std::string file(8 + 64 * 16 + 4, '\0');
        file.replace(0, 4, "VBSP");
        PutU32(file, 4, 20);
        for (const auto& [index, bytes] : lumps) {
            const std::size_t entry = 8 + static_cast<std::size_t>(index) * 16;
            PutU32(file, entry, static_cast<std::uint32_t>(file.size()));
            PutU32(file, entry + 4, static_cast<std::uint32_t>(bytes.size()));
            file += bytes;
        }
        for (const auto& [index, entry] : entries) {
            PutU32(file, 8 + static_cast<std::size_t>(index) * 16,
                   static_cast<std::uint32_t>(entry.first));
            PutU32(file, 8 + static_cast<std::size_t>(index) * 16 + 4,
                   static_cast<std::uint32_t>(entry.second));
        }
        return file;
    }
};

// Of the 56 bytes, the first surface edge at 4 and the count at 8 are set. The count has 16 bits,
// so 32,767 is the longest run that stays positive when read as a signed number.
std::string Face(std::int32_t firstEdge, std::int32_t edges) {
    std::string face(56, '\0');
    PutU32(face, 4, static_cast<std::uint32_t>(firstEdge));
    face[8] = static_cast<char>(edges & 0xFF);
    face[9] = static_cast<char>((edges >> 8) & 0xFF);
    return face;
}

// Of the 48 bytes, the first face at 40 and the face count at 44 are set. The bounds in front stay
// zero, so these tests cannot notice a reading that ignores them.
std::string Model(std::int32_t firstFace, std::int32_t faces) {
    std::string model(48, '\0');
    PutU32(model, 40, static_cast<std::uint32_t>(firstFace));
    PutU32(model, 44, static_cast<std::uint32_t>(faces));
    return model;
}

/// The box from (0, 0, 0) to (64, 32, 16) as the compiler stores it: 8 vertices, 12 edges, six
/// faces of four surface edges each (some walked backwards), model 0 holding the six faces; one
/// light in the entity text.
BspLumps CompiledBox() {
    BspLumps bsp;
    const float xs[] = {0, 64}, ys[] = {0, 32}, zs[] = {0, 16};
    std::string vertices;
    for (int i = 0; i < 8; ++i) {
        // For i = 5, binary 101, this is x = 64, y = 0, z = 16. The vertex numbers in edgeEnds
        // count on this order.
        vertices += F32(xs[i & 1]) + F32(ys[(i >> 1) & 1]) + F32(zs[(i >> 2) & 1]);
    }
    // Vertex i is (x of bit 0, y of bit 1, z of bit 2). Edge 0 stays unused, as the compiler
    // leaves it.
    const int edgeEnds[][2] = {{0, 0}, {0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                               {7, 6}, {6, 4}, {0, 4}, {1, 5}, {3, 7}, {2, 6}};
    std::string edges;
    for (const auto& ends : edgeEnds) {
        edges +=
            U16(static_cast<std::uint32_t>(ends[0])) + U16(static_cast<std::uint32_t>(ends[1]));
    }
    // A negative number walks the edge from its second vertex to its first. The first face goes 0,
    // 1, 3, 2 and back to 0; the second begins with -8, edge {6, 4} walked from 4 to 6, and goes
    // on to 7, 5 and 4. Each of the edges 1 to 12 belongs to two faces.
    const std::int32_t faceEdges[6][4] = {{1, 2, 3, 4},     {-8, -7, -6, -5}, {1, 10, -5, -9},
                                          {-3, 11, 7, -12}, {2, 11, -6, -10}, {4, 9, -8, -12}};
    std::string surfEdges;
    std::string faces;
    for (int f = 0; f < 6; ++f) {
        faces += Face(f * 4, 4);
        for (const std::int32_t edge : faceEdges[f]) {
            surfEdges += U32(static_cast<std::uint32_t>(edge));
        }
    }
    // The weapon spawner is there to be left out of the positions, so the light is the one entity
    // expected from this text.
    bsp.lumps[0] = "{\n\"classname\" \"worldspawn\"\n}\n{\n\"origin\" \"8 -4 2\"\n"
                   "\"classname\" \"light\"\n}\n{\n\"origin\" \"1 1 1\"\n\"uniquename\" \"w\"\n"
                   "\"classname\" \"qm_weaponspawner\"\n}\n";
    bsp.lumps[3] = vertices;
    bsp.lumps[7] = faces;
    bsp.lumps[12] = edges;
    bsp.lumps[13] = surfEdges;
    bsp.lumps[14] = Model(0, 6);
    return bsp;
}

/// From above the box is its rectangle twice (top and bottom); its upright edges are points.
std::vector<Ends> BoxFromAbove() {
    // Equal segments are not merged here: the edges at z = 0 and at z = 16 are different edges of
    // the file, so 8 of the 12 show from above.
    std::vector<Ends> outline = Rectangle(0, 0, 64, 32);
    const std::vector<Ends> again = outline;
    outline.insert(outline.end(), again.begin(), again.end());
    return outline;
}

TEST(CompiledMapGeometry, WorldEdgesOfABox) {
    const MapGeometry geometry = CompiledMapGeometry(CompiledBox().File());
    EXPECT_EQ(geometry.Faces, 6u);
    EXPECT_THAT(Outline(geometry.Edges), UnorderedElementsAreArray(BoxFromAbove()));
    EXPECT_THAT(geometry.Entities, ElementsAre(Point2{8, -4}));
    EXPECT_EQ(geometry.Skipped, SkippedParts{});
    EXPECT_TRUE(geometry.EntitiesOnlyReason.empty());
}

TEST(CompiledMapGeometry, CompressedLumpsReadAsPlainOnes) {
    BspLumps bsp = CompiledBox();
    // These are all the lumps the box fills, so a lump read without being decoded cannot hide
    // behind a plain one.
    for (const int index : {0, 3, 7, 12, 13, 14}) {
        core::Result<std::string> packed = EncodeLzmaLump(bsp.lumps[index]);
        ASSERT_TRUE(packed);
        bsp.lumps[index] = std::move(packed).value();
    }
    const MapGeometry geometry = CompiledMapGeometry(bsp.File());
    EXPECT_THAT(Outline(geometry.Edges), UnorderedElementsAreArray(BoxFromAbove()));
    EXPECT_THAT(geometry.Entities, ElementsAre(Point2{8, -4}));
}

TEST(CompiledMapGeometry, OnlyTheFacesOfTheWorldModel) {
    BspLumps bsp = CompiledBox();
    bsp.lumps[14] = Model(0, 1) + Model(1, 5); // a brush entity owns the other five
    const MapGeometry geometry = CompiledMapGeometry(bsp.File());
    EXPECT_EQ(geometry.Faces, 1u);
    EXPECT_THAT(Outline(geometry.Edges), UnorderedElementsAreArray(Rectangle(0, 0, 64, 32)));
}

// `damage` works before the file is laid out. Changing the bytes of a lump spoils its content
// while the header still describes it; adding to `entries` spoils the header alone.
struct HostileCase {
    const char* name;
    std::function<void(BspLumps&)> damage;
    SkippedParts skipped;
    std::size_t edges;    ///< segments still drawn
    bool entitiesOnly;    ///< no geometry at all
    std::size_t entities; ///< entity positions still there
};

class CompiledMapDamage : public ::testing::TestWithParam<HostileCase> {};

TEST_P(CompiledMapDamage, SkipsAndCountsWhatIsNotSound) {
    BspLumps bsp = CompiledBox();
    GetParam().damage(bsp);
    const MapGeometry geometry = CompiledMapGeometry(bsp.File());
    EXPECT_EQ(geometry.Skipped, GetParam().skipped);
    EXPECT_GE(geometry.Edges.size(), GetParam().edges);
    // The allowance is one segment where 8 are expected and none below that, so the cases with 7,
    // 6, 4 or 0 segments are exact.
    EXPECT_LE(geometry.Edges.size(), GetParam().edges + GetParam().edges / 8);
    EXPECT_EQ(!geometry.EntitiesOnlyReason.empty(), GetParam().entitiesOnly)
        << geometry.EntitiesOnlyReason;
    EXPECT_EQ(geometry.Entities.size(), GetParam().entities);
    for (const Segment2& edge : geometry.Edges) {
        EXPECT_TRUE(std::isfinite(edge.A.X) && std::isfinite(edge.B.Y));
    }
}

// The pointer to member names the counter that a case expects. The others stay 0, so damage
// counted under the wrong heading fails the comparison.
SkippedParts Skip(std::uint64_t SkippedParts::*part, std::uint64_t count) {
    SkippedParts skipped;
    skipped.*part = count;
    return skipped;
}

void SetFloat(std::string& bytes, std::size_t at, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    PutU32(bytes, at, bits);
}

// Vertex 0 ends the edges 1, 4 and 9, so spoiling it skips three; 9 is upright, and 8 - 2 = 6
// segments remain. VertexAbsurdlyFar spoils the z value, which counts although height is not
// drawn. Model(4, 0x7FFFFFFF) finds the faces 4 and 5 and skips the rest, hence the minus 2.
// 0x80000000 is the lowest signed 32-bit number and has no positive counterpart, so negating it to
// get an edge would overflow. The edge to a missing vertex counts once, although two faces name
// it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompiledMapDamage,
    ::testing::Values(
        HostileCase{"VertexLumpOutsideTheFile",
                    [](BspLumps& b) {
                        // The length is right for 8 vertices of 12 bytes; the offset alone lies
                        // outside the file.
                        b.entries[3] = {1 << 30, 96};
                    },
                    Skip(&SkippedParts::Lumps, 1), 0, true, 1},
        HostileCase{"NegativeLength",
                    [](BspLumps& b) {
                        b.entries[12] = {1100, -4};
                    },
                    Skip(&SkippedParts::Lumps, 1), 0, true, 1},
        HostileCase{"EntityLumpOutsideTheFile",
                    [](BspLumps& b) {
                        // Offset and length add up to more than a signed 32-bit number holds, so a
                        // bounds check on such a sum could overflow and accept the entry. The
                        // geometry lumps are sound, so the segments remain and just the entities
                        // are gone.
                        b.entries[0] = {0x7FFFFFF0, 0x7FFFFFF0};
                    },
                    Skip(&SkippedParts::Lumps, 1), 8, false, 0},
        HostileCase{"CompressedLumpThatDoesNotDecode",
                    [](BspLumps& b) { b.lumps[7] = "LZMA" + std::string(40, '\x7F'); },
                    Skip(&SkippedParts::Lumps, 1), 0, true, 1},
        HostileCase{"NoWorldModel", [](BspLumps& b) { b.lumps[14].clear(); }, SkippedParts{}, 0,
                    true, 1},
        HostileCase{"WorldModelFacesPastTheLump",
                    [](BspLumps& b) { b.lumps[14] = Model(4, 0x7FFFFFFF); },
                    Skip(&SkippedParts::Faces, 0x7FFFFFFFull - 2), 4, false, 1},
        HostileCase{"WorldModelNegativeCount", [](BspLumps& b) { b.lumps[14] = Model(0, -1); },
                    Skip(&SkippedParts::Faces, 1), 0, true, 1},
        HostileCase{"FaceEdgesPastTheSurfaceEdges",
                    [](BspLumps& b) { b.lumps[7].replace(0, 56, Face(22, 4)); },
                    Skip(&SkippedParts::Faces, 1), 8, false, 1},
        HostileCase{"FaceWithNegativeFirstEdge",
                    [](BspLumps& b) { b.lumps[7].replace(56, 56, Face(-4, 4)); },
                    Skip(&SkippedParts::Faces, 1), 8, false, 1},
        HostileCase{"SurfaceEdgePastTheEdges",
                    [](BspLumps& b) { PutU32(b.lumps[13], 0, 0x80000000u); },
                    Skip(&SkippedParts::Edges, 1), 8, false, 1}, // its edge is another face's too
        HostileCase{"EdgeToAMissingVertex", [](BspLumps& b) { b.lumps[12].replace(4, 2, U16(9)); },
                    Skip(&SkippedParts::Edges, 1), 7, false, 1},
        HostileCase{
            "VertexNotFinite",
            [](BspLumps& b) { SetFloat(b.lumps[3], 0, std::numeric_limits<float>::quiet_NaN()); },
            Skip(&SkippedParts::Coordinates, 3), 6, false, 1},
        HostileCase{"VertexAbsurdlyFar", [](BspLumps& b) { SetFloat(b.lumps[3], 8, 1e20f); },
                    Skip(&SkippedParts::Coordinates, 3), 6, false, 1},
        HostileCase{"HalfARecordAtTheEnd", [](BspLumps& b) { b.lumps[3] += std::string(6, '\0'); },
                    SkippedParts{}, 8, false, 1},
        HostileCase{"EntityOriginFarOut",
                    [](BspLumps& b) { b.lumps[0] = "{\n\"origin\" \"1e9 0 0\"\n}\n"; },
                    Skip(&SkippedParts::Coordinates, 1), 8, false, 0}),
    test::RowName());

/// A world of `edges` edges in a row along the X axis (edge i from vertex i to vertex i + 1, 2
/// units apart), surface edges 1 to `edges` - 1 (surface edge `badAt` naming an edge that is not
/// there), and faces given as (first surface edge, count).
BspLumps RowOfEdges(std::uint32_t edges, std::uint32_t badAt,
                    const std::vector<std::pair<std::int32_t, std::int32_t>>& faces) {
    BspLumps bsp;
    std::string vertices, edgeLump, surfEdges, faceLump;
    // There is one vertex more than there are edges, since edge i ends at vertex i + 1.
    for (std::uint32_t i = 0; i <= edges; ++i) {
        vertices += F32(static_cast<float>(i * 2)) + F32(0) + F32(0);
    }
    for (std::uint32_t i = 0; i < edges; ++i) {
        edgeLump += U16(i) + U16(i + 1);
    }
    // Edge i is stored at position i - 1, so a `badAt` of 8 spoils position 7, and 0 spoils
    // nothing. Odd edges go in negated: 0u - i wraps to the bit pattern of -i, so that half of the
    // row is walked backwards.
    for (std::uint32_t i = 1; i < edges; ++i) {
        surfEdges += U32(i == badAt ? 0x7FFFFFFFu : (i % 2 == 0 ? i : 0u - i));
    }
    for (const auto& [first, count] : faces) {
        faceLump += Face(first, count);
    }
    bsp.lumps[0] = "{\n\"origin\" \"8 8 0\"\n\"classname\" \"light\"\n}\n";
    bsp.lumps[3] = vertices;
    bsp.lumps[7] = faceLump;
    bsp.lumps[12] = edgeLump;
    bsp.lumps[13] = surfEdges;
    bsp.lumps[14] = Model(0, static_cast<std::int32_t>(faces.size()));
    return bsp;
}

// Faces that claim one and the same run are the input that would cost a reader dearly if it walked
// the run again for each face.
std::vector<std::pair<std::int32_t, std::int32_t>> SameRun(std::size_t faces, std::int32_t first,
                                                           std::int32_t count) {
    return std::vector<std::pair<std::int32_t, std::int32_t>>(faces, {first, count});
}

struct WorkCase {
    const char* name;
    std::function<std::string()> file;
    std::uint64_t faces;  ///< faces drawn
    std::size_t edges;    ///< segments drawn
    SkippedParts skipped; ///< what was passed over
};

class CompiledMapWork : public ::testing::TestWithParam<WorkCase> {};

TEST_P(CompiledMapWork, FacesClaimingRunsAgainGiveEachEdgeOnce) {
    const MapGeometry geometry = CompiledMapGeometry(GetParam().file());
    EXPECT_EQ(geometry.Faces, GetParam().faces);
    EXPECT_GE(geometry.Edges.size(), GetParam().edges);
    EXPECT_LE(geometry.Edges.size(), GetParam().edges + GetParam().edges / 8);
    // A surface edge that names a missing edge counts once and not once per face claiming it, so
    // this also shows that a run is not walked again.
    EXPECT_EQ(geometry.Skipped, GetParam().skipped);
    EXPECT_TRUE(geometry.EntitiesOnlyReason.empty()) << geometry.EntitiesOnlyReason;
}

// Walking the run for each face of the first case would take 20,000 * 32,767 = 655,340,000 steps.
// The run itself has 32,767 surface edges, one of them bad, which leaves 32,766 segments.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompiledMapWork,
    ::testing::Values(
        // 20,000 faces that each claim the same 32,767 surface edges: one walk of the run.
        WorkCase{"LargeFaceCountOnOneRun",
                 [] { return RowOfEdges(32768, 100, SameRun(20000, 0, 32767)).File(); }, 20000,
                 32766, Skip(&SkippedParts::Edges, 1)},
        WorkCase{"RunsThatOverlapInPart",
                 [] {
                     // Together the runs cover the surface edges 0 to 44, which is 45 of them.
                     // Position 7 holds the edge that is not there, so 44 segments are drawn.
                     return RowOfEdges(64, 8, {{0, 10}, {5, 10}, {12, 8}, {40, 5}, {2, 1}, {0, 45}})
                         .File();
                 },
                 6, 44, Skip(&SkippedParts::Edges, 1)},
        WorkCase{"OverlappingLumps",
                 [] {
                     // 1,000 faces that each claim surface edges 0 to 4,094, in a lump that is
                     // also the surface-edge lump: read as surface edges its records name edges
                     // 0 and 4,095 only.
                     BspLumps bsp = RowOfEdges(4096, 0, {});
                     bsp.lumps[13].clear();
                     for (int i = 0; i < 1000; ++i) {
                         // Read as surface edges, a 56-byte record is 14 numbers: the count 4,095
                         // at offset 8 and zeros around it. A thousand records make 14,000
                         // numbers, enough for the 4,095 that a face claims.
                         bsp.lumps[13] += Face(0, 4095);
                     }
                     bsp.lumps[14] = Model(0, 1000);
                     // Lump 7 gets no bytes of its own. A first layout tells where lump 13 lies,
                     // and the entry of lump 7 is then pointed at the same range.
                     bsp.lumps.erase(7);
                     const std::string probe = bsp.File();
                     bsp.entries[7] = {I32At(probe, 8 + 13 * 16), I32At(probe, 8 + 13 * 16 + 4)};
                     return bsp.File();
                 },
                 1000, 2, SkippedParts{}},
        WorkCase{"FaceLumpCompressed64To1",
                 [] {
                     // 90,000 faces claiming the same 4,094 surface edges: the face lump decodes
                     // to about 60 times the file.
                     BspLumps bsp = RowOfEdges(4096, 0, SameRun(90000, 1, 4094));
                     // The face lump is 90,000 * 56 = 5,040,000 bytes of equal records and packs
                     // into very little, so the plain vertex, edge and surface-edge lumps make up
                     // nearly all of the file.
                     core::Result<std::string> packed = EncodeLzmaLump(bsp.lumps[7]);
                     EXPECT_TRUE(packed);
                     bsp.lumps[7] = std::move(packed).value();
                     return bsp.File();
                 },
                 90000, 4094, SkippedParts{}}),
    test::RowName());

TEST(CompiledMapGeometry, LumpsNamingOneCompressedBlobDecodeItOnce) {
    // Five geometry lumps point at the same compressed bytes: one decoded text serves them all.
    std::string blob;
    std::uint32_t noise = 3;
    while (blob.size() < (std::size_t{1} << 20)) {
        noise = noise * 1103515245u + 12345u;
        // With four bits of noise to a byte the blob packs to about half its size, so neither the
        // packed lump nor the file reaches the size that the watch looks for.
        blob.push_back(static_cast<char>((noise >> 16) & 0x0F));
    }
    core::Result<std::string> packed = EncodeLzmaLump(blob);
    ASSERT_TRUE(packed);
    BspLumps bsp = CompiledBox();
    bsp.lumps[3] = std::move(packed).value();
    const std::string probe = bsp.File();
    const auto at = static_cast<std::int32_t>(I32At(probe, 8 + 3 * 16));
    const auto length = static_cast<std::int32_t>(I32At(probe, 8 + 3 * 16 + 4));
    for (const int index : {7, 12, 13, 14}) {
        bsp.entries[index] = {at, length};
    }
    const std::string file = bsp.File();
    // Created after the file is built, so that what the encoder allocates is not counted. The
    // action is empty because counting is all that is needed.
    const test::LargeAllocationWatch watch(blob.size(), [](std::size_t) {});
    const MapGeometry geometry = CompiledMapGeometry(file);
    EXPECT_EQ(watch.Seen(), 1u);
    EXPECT_FALSE(geometry.Cancelled);
}

TEST(CompiledMapGeometry, FileThatIsNoCompiledMapGivesItsEntitiesOnly) {
    const MapGeometry geometry =
        CompiledMapGeometry("not a map {\n\"origin\" \"5 6 7\"\n\"classname\" \"light\"\n}");
    EXPECT_FALSE(geometry.EntitiesOnlyReason.empty());
    EXPECT_TRUE(geometry.Edges.empty());
    // The text has no header to say where an entity lump would lie, yet the entity is found behind
    // the words in front of its brace.
    EXPECT_THAT(geometry.Entities, ElementsAre(Point2{5, 6}));
}

TEST(CompiledMapGeometry, TruncatedAnywhereNeverReadsPastTheEnd) {
    const std::string file = CompiledBox().File();
    for (std::size_t length = 0; length <= file.size(); ++length) {
        // Copied into a buffer of its own length, so that the address sanitizer sees any read
        // past it.
        const std::vector<char> bytes(file.begin(),
                                      file.begin() + static_cast<std::ptrdiff_t>(length));
        const MapGeometry geometry =
            CompiledMapGeometry(std::string_view(bytes.data(), bytes.size()));
        // The whole box gives 8 segments, so a shortened file may lose some but must not invent
        // any.
        EXPECT_LE(geometry.Edges.size(), 8u);
    }
}

// ---- reading a file again ----

TEST(ReadMapGeometry, TellsWhetherTheFileStillHoldsTheOpenMap) {
    test::TempDir dir;
    const std::string vmf = World(Box(0, 0, 0, 16, 16, 16)) +
                            Entity("\t\"classname\" \"qm_weaponspawner\"\n\t\"uniquename\" "
                                   "\"w\"\n\t\"origin\" \"1 2 3\"\n");
    const std::string vmfPath = dir.Write("map.vmf", vmf);
    BspLumps bsp = CompiledBox();
    const std::string bspPath = dir.Write("map.bsp", bsp.File());

    core::MapState editor = test::ResetState();
    ASSERT_TRUE(OpenVmf(editor, vmfPath, 1, 1));
    core::MapState compiled = test::ResetState();
    ASSERT_TRUE(OpenBsp(compiled, bspPath, 1, 1));

    auto read = ReadMapGeometry(vmfPath, MapKind::Editor, editor);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read.value().ChangedSinceOpened);
    EXPECT_EQ(read.value().Brushes, 1u);
    read = ReadMapGeometry(bspPath, MapKind::Compiled, compiled);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read.value().ChangedSinceOpened);
    EXPECT_EQ(read.value().Faces, 6u);

    // Both files are written over in place while the two states keep what was opened. The light
    // added to the editor map is no spawn point, so a file counts as changed even when its spawn
    // points are the same.
    dir.Write("map.vmf", vmf + Entity("\t\"classname\" \"light\"\n"));
    bsp.lumps[0] += "{\n\"classname\" \"qm_itemspawner\"\n}\n";
    dir.Write("map.bsp", bsp.File());
    read = ReadMapGeometry(vmfPath, MapKind::Editor, editor);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read.value().ChangedSinceOpened);
    read = ReadMapGeometry(bspPath, MapKind::Compiled, compiled);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read.value().ChangedSinceOpened);

    fs::remove(vmfPath);
    const auto gone = ReadMapGeometry(vmfPath, MapKind::Editor, editor);
    ASSERT_FALSE(gone);
    EXPECT_THAT(gone.error().message, ::testing::HasSubstr("does not exist"));
}

// ---- stopping a reading ----

/// An editor map of `boxes` boxes side by side.
std::string EditorMapOfBoxes(int boxes) {
    std::string solids;
    for (int i = 0; i < boxes; ++i) {
        solids += Box(i * 32, 0, 0, i * 32 + 16, 16, 16);
    }
    return World(solids);
}

/// The compiled box with `padding` bytes of unused faces behind its six, every lump compressed.
/// The padding takes about half its size compressed.
std::string CompressedBoxWithUnusedFaces(std::size_t padding) {
    BspLumps bsp = CompiledBox();
    std::uint32_t noise = 12345;
    // Model 0 names six faces, so the padding is decoded along with the lump but draws nothing.
    // The noise keeps it from packing down to almost nothing, since a tiny file may not declare a
    // lump of this size.
    for (std::size_t i = 0; i < padding; ++i) {
        noise = noise * 1103515245u + 12345u;
        bsp.lumps[7].push_back(static_cast<char>((noise >> 16) & 0x0F));
    }
    for (const int index : {0, 3, 7, 12, 13, 14}) {
        core::Result<std::string> packed = EncodeLzmaLump(bsp.lumps[index]);
        EXPECT_TRUE(packed);
        bsp.lumps[index] = std::move(packed).value();
    }
    return bsp.File();
}

struct StopCase {
    const char* name;
    const char* file;
    std::function<std::string()> bytes;
    MapKind kind;
    std::size_t stopAtAllocationOf; ///< stop requested when the reading takes this many bytes
};

class StoppedReading : public ::testing::TestWithParam<StopCase> {};

TEST_P(StoppedReading, RequestedBeforeGivesTheCancelledError) {
    test::TempDir dir;
    const std::string path = dir.Write(GetParam().file, GetParam().bytes());
    ASSERT_TRUE(ReadMapGeometryFile(path, GetParam().kind)); // the map itself reads

    std::stop_source source;
    source.request_stop();
    const auto read = ReadMapGeometryFile(path, GetParam().kind, source.get_token());
    ASSERT_FALSE(read);
    EXPECT_TRUE(IsCancelled(read.error())) << read.error().message;
}

TEST_P(StoppedReading, RequestedWhileReadingIsSeen) {
    test::TempDir dir;
    const std::string path = dir.Write(GetParam().file, GetParam().bytes());
    std::stop_source source;
    // Set up after the file is written, since building its bytes can take allocations of the same
    // size and would request the stop too early.
    const test::LargeAllocationWatch watch(GetParam().stopAtAllocationOf,
                                           [&](std::size_t) { source.request_stop(); });
    const auto read = ReadMapGeometryFile(path, GetParam().kind, source.get_token());
    // If the reading never took that much memory, no stop was requested and it ended normally;
    // this keeps that apart from a stop that was ignored.
    ASSERT_GT(watch.Seen(), 0u) << "the reading never took that much memory";
    ASSERT_FALSE(read);
    EXPECT_TRUE(IsCancelled(read.error())) << read.error().message;
}

// The threshold picks the moment of the stop. In the first two cases the file is larger than it,
// so loading the file reaches it. The packed file is about half of 1 MiB, so loading stays below
// the threshold and the decoded face lump reaches it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoppedReading,
    ::testing::Values(StopCase{"EditorMapWhileItsFileIsLoaded", "boxes.vmf",
                               [] { return EditorMapOfBoxes(4000); }, MapKind::Editor, 1 << 20},
                      StopCase{"CompiledMapWhileItsFileIsLoaded", "box.bsp",
                               [] {
                                   BspLumps bsp = CompiledBox();
                                   // Zero bytes behind the six faces, stored plain, bring the file
                                   // above 2 MiB, the threshold of this case.
                                   bsp.lumps[7] += std::string(std::size_t{2} << 20, '\0');
                                   return bsp.File();
                               },
                               MapKind::Compiled, 2 << 20},
                      StopCase{"CompiledMapWhileALumpIsDecoded", "packed.bsp",
                               [] { return CompressedBoxWithUnusedFaces(std::size_t{1} << 20); },
                               MapKind::Compiled, 1 << 20}),
    test::RowName());

TEST(StoppedReading, GeometryOfTextInMemoryEndsCancelled) {
    std::stop_source source;
    source.request_stop();
    // The functions that take text return a geometry and no error, so a stop shows in its
    // Cancelled flag, with no brush or face counted.
    const MapGeometry editor = EditorMapGeometry(EditorMapOfBoxes(50), source.get_token());
    EXPECT_TRUE(editor.Cancelled);
    EXPECT_EQ(editor.Brushes, 0u);
    const MapGeometry compiled = CompiledMapGeometry(CompiledBox().File(), source.get_token());
    EXPECT_TRUE(compiled.Cancelled);
    EXPECT_EQ(compiled.Faces, 0u);

    // Never stopped: the same as without a token.
    EXPECT_FALSE(EditorMapGeometry(EditorMapOfBoxes(50), std::stop_token{}).Cancelled);
    EXPECT_EQ(CompiledMapGeometry(CompiledBox().File(), std::stop_source{}.get_token()).Faces, 6u);
}

// ---- memory that runs out ----

struct NoMemoryCase {
    const char* name;
    const char* file;
    std::function<std::string()> bytes;
    MapKind kind;
    std::size_t failFrom, failBelow; ///< allocations of these sizes fail
    bool entitiesOnly;               ///< a geometry of the entities alone, else an error
};

class ReadingWithoutMemory : public ::testing::TestWithParam<NoMemoryCase> {};

TEST_P(ReadingWithoutMemory, GivesTheEntitiesAloneOrAnErrorAndNeverThrows) {
    test::TempDir dir;
    const std::string path = dir.Write(GetParam().file, GetParam().bytes());
    // An unhindered reading comes first: it shows that the map is sound and gives the entity list
    // with which the starved reading is compared.
    const auto whole = ReadMapGeometryFile(path, GetParam().kind);
    ASSERT_TRUE(whole) << whole.error().message;
    ASSERT_TRUE(whole.value().Geometry.EntitiesOnlyReason.empty());
    core::MapState open = test::ResetState();
    ASSERT_TRUE(GetParam().kind == MapKind::Editor ? OpenVmf(open, path, 1, 1)
                                                   : OpenBsp(open, path, 1, 1));

    const std::size_t below = GetParam().failBelow;
    const test::LargeAllocationWatch watch(GetParam().failFrom, [below](std::size_t size) {
        // The watch reports sizes from failFrom upwards and this bound cuts them off above, so an
        // allocation larger than the window still succeeds.
        if (size < below) {
            throw std::bad_alloc();
        }
    });
    // The optional lets the result be built inside EXPECT_NO_THROW and read afterwards; it stays
    // empty if the reading throws.
    std::optional<core::Result<GeometryReading>> read;
    EXPECT_NO_THROW(read.emplace(ReadMapGeometryFile(path, GetParam().kind)));
    ASSERT_GT(watch.Seen(), 0u) << "no allocation of that size was made";
    ASSERT_TRUE(read);
    if (!GetParam().entitiesOnly) {
        ASSERT_FALSE(*read);
        EXPECT_THAT(read->error().message, ::testing::HasSubstr("not enough memory"));
        return;
    }
    ASSERT_TRUE(*read) << read->error().message;
    const MapGeometry& geometry = read->value().Geometry;
    EXPECT_THAT(geometry.EntitiesOnlyReason, ::testing::HasSubstr("not enough memory"));
    EXPECT_TRUE(geometry.Edges.empty());
    EXPECT_EQ(geometry.Entities, whole.value().Geometry.Entities);
    EXPECT_FALSE(geometry.Entities.empty());
    // A reading without geometry must still recognise the open map, so that a lack of memory is
    // not mistaken for a changed file.
    EXPECT_TRUE(HoldsTheOpenMap(read->value(), open));
}

// The window decides what fails. From 128 KiB to 1 MiB, the editor text still loads, being larger,
// and the storage for the outlines fails. From 1 to 2 MiB, the packed file still loads, being
// smaller, and its face lump of 1 MiB and 336 bytes fails. From 1 MiB to 1 TiB, the editor text
// itself cannot be loaded, so there are no entities to fall back on and an error comes back.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadingWithoutMemory,
    ::testing::Values(
        NoMemoryCase{"EditorMapWhoseOutlinesDoNotFit", "boxes.vmf",
                     [] {
                         // The light gives the starved reading a position to keep; without it the
                         // check for a non-empty entity list would fail.
                         return EditorMapOfBoxes(4000) +
                                Entity("\t\"classname\" \"light\"\n\t\"origin\" \"5 6 7\"\n") +
                                Entity("\t\"classname\" \"qm_itemspawner\"\n\t\"uniquename\" "
                                       "\"i\"\n");
                     },
                     MapKind::Editor, 128 << 10, 1 << 20, true},
        NoMemoryCase{"CompiledMapWhoseFaceLumpDoesNotDecode", "packed.bsp",
                     [] { return CompressedBoxWithUnusedFaces(std::size_t{1} << 20); },
                     MapKind::Compiled, 1 << 20, 2 << 20, true},
        NoMemoryCase{"FileThatDoesNotFit", "boxes.vmf", [] { return EditorMapOfBoxes(4000); },
                     MapKind::Editor, 1 << 20, std::size_t{1} << 40, false}),
    test::RowName());

// ---- real maps ----

float F32At(std::string_view bytes, std::size_t at) {
    const auto bits = static_cast<std::uint32_t>(I32At(bytes, at));
    float value = 0;
    std::memcpy(&value, &bits, 4);
    return value;
}

/// Lines that are one tab and `word` (with CR LF or LF): in an editor map, the brushes of the world
/// and of the entities, which stand one level deep; those of "hidden" blocks stand deeper.
std::size_t BrushLines(const std::string& text, std::string_view word) {
    std::size_t count = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // A last line without a line break ends with the text; moving `at` one past that then ends
        // the loop.
        end = end == std::string::npos ? text.size() : end;
        std::string_view line(text.data() + at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        count +=
            line.size() == word.size() + 1 && line[0] == '\t' && line.substr(1) == word ? 1u : 0u;
        at = end + 1;
    }
    return count;
}

TEST(RealMaps, GeometryFitsTheirHeadersAndBounds) {
    const std::vector<fs::path> maps = test::RealMapFiles();
    if (maps.empty()) {
        GTEST_SKIP() << test::NoRealMapsReason();
    }
    for (const fs::path& path : maps) {
        SCOPED_TRACE(path.filename().string());
        const std::string bytes = test::ReadBytes(path);
        if (path.extension() == ".bsp") {
            const MapGeometry geometry = CompiledMapGeometry(bytes);
            ASSERT_TRUE(geometry.EntitiesOnlyReason.empty()) << geometry.EntitiesOnlyReason;
            EXPECT_EQ(geometry.Skipped, SkippedParts{});
            // Model 0 of the header's model lump: its face count and its bounds.
            const auto models = static_cast<std::size_t>(I32At(bytes, 8 + 14 * 16));
            // The offset from the header is used on the raw bytes, so this comparison holds for a
            // model lump that is stored uncompressed.
            EXPECT_EQ(geometry.Faces, static_cast<std::uint64_t>(I32At(bytes, models + 44)));
            const std::size_t edgeLump = static_cast<std::size_t>(I32At(bytes, 8 + 12 * 16 + 4));
            // An edge record is two 16-bit vertex numbers, 4 bytes in all, and is drawn at most
            // once, so the length of the lump bounds the number of segments.
            EXPECT_LE(geometry.Edges.size(), edgeLump / 4);
            // A model starts with its bounds, three floats for the minimum at 0 and three for the
            // maximum at 12; x and y are enough for a view from above.
            const float minX = F32At(bytes, models), minY = F32At(bytes, models + 4);
            const float maxX = F32At(bytes, models + 12), maxY = F32At(bytes, models + 16);
            for (const Segment2& edge : geometry.Edges) {
                for (const Point2 p : {edge.A, edge.B}) {
                    ASSERT_TRUE(p.X >= minX - 1 && p.X <= maxX + 1 && p.Y >= minY - 1 &&
                                p.Y <= maxY + 1)
                        << p.X << " " << p.Y;
                }
            }
            EXPECT_GT(geometry.Entities.size(), 0u);
        } else {
            const MapGeometry geometry = EditorMapGeometry(bytes);
            EXPECT_EQ(geometry.Skipped, SkippedParts{});
            // The two counts can be compared because nothing was skipped: a skipped brush would
            // have its line in the text and be missing from Brushes.
            EXPECT_EQ(geometry.Brushes, BrushLines(bytes, "solid"));
            EXPECT_GE(geometry.Edges.size(), 3 * geometry.Brushes);
            // The editor's grid ends at 16,384 units from the centre.
            EXPECT_GE(geometry.Extent.MinX, -16384);
            EXPECT_LE(geometry.Extent.MaxX, 16384);
            EXPECT_GE(geometry.Extent.MinY, -16384);
            EXPECT_LE(geometry.Extent.MaxY, 16384);
        }
    }
}

} // namespace
} // namespace tambrix::readers
