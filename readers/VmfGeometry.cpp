// The shape of an editor map seen from above. The text is gone through once, keeping only the
// names of the blocks that enclose the current position: the sides of a brush ("solid" in "world"
// or in an "entity") give its planes, and when the brush closes its outline is made from them.

#include "readers/MapGeometry.h"
#include "readers/Origins.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

namespace tambrix::readers {
namespace {

constexpr std::string_view WeaponLiteral = "qm_weaponspawner";
constexpr std::string_view ItemLiteral = "qm_itemspawner";

/// Deeper nesting than this is never the editor's; blocks below it are only counted.
constexpr std::size_t MaxDepth = 256;
/// Half the side of the square each plane starts as before the other sides cut it down: far
/// beyond every sound coordinate, so a brush open on one side shows points out there.
constexpr double BaseWindingHalf = 1048576;
/// How far a point may stand outside a side and still be taken as on it.
constexpr double OnPlane = 0.01;
/// The most work a brush may take: corners and sides looked at per byte of its text, and a few
/// more. The editor's own brushes take about one per byte or less, even with 128 sides (the
/// editor writes some hundred bytes a side); a brush that takes more than this is passed over as
/// damaged, so that the time of a map follows its size whatever its brushes.
constexpr std::uint64_t WorkPerBrushByte = 5;
constexpr std::uint64_t WorkPerBrush = 4096;
/// How many of the sides that lean least away from a side cut its polygon before the others.
constexpr std::size_t NearestSidesFirst = 12;
/// Bytes of text gone through between two looks at the stop request.
constexpr std::size_t BytesBetweenStopChecks = 16384;

struct Vec3 {
    double X = 0, Y = 0, Z = 0;
};
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}
Vec3 operator*(Vec3 a, double s) {
    return {a.X * s, a.Y * s, a.Z * s};
}
double Dot(Vec3 a, Vec3 b) {
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

/// A side's plane: the points p with Dot(Normal, p) == Distance; the brush lies where it is less.
struct Plane {
    Vec3 Normal;
    double Distance = 0;
};

/// Whether two sides lie in one plane, as far as the clipping can tell them apart.
bool SamePlane(const Plane& a, const Plane& b) {
    return std::fabs(a.Normal.X - b.Normal.X) < 1e-12 &&
           std::fabs(a.Normal.Y - b.Normal.Y) < 1e-12 &&
           std::fabs(a.Normal.Z - b.Normal.Z) < 1e-12 && std::fabs(a.Distance - b.Distance) < 1e-9;
}

enum class Block : std::uint8_t { Other, World, Entity, Solid, Side };

bool SoundCoordinate(double value) {
    return std::isfinite(value) && std::fabs(value) <= MaxMapCoordinate;
}

/// Whole numbers (most of an editor map's coordinates) without the general parser.
std::optional<double> QuickInteger(std::string_view text) {
    std::size_t at = text.size() > 0 && text[0] == '-' ? 1 : 0;
    if (at == text.size() || text.size() - at > 9) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return static_cast<double>(text[0] == '-' ? -value : value);
}

/// The three points of a "plane" value, "(x y z) (x y z) (x y z)".
std::optional<std::array<Vec3, 3>> PlanePoints(std::string_view value) {
    std::array<Vec3, 3> points;
    std::size_t at = 0;
    for (Vec3& point : points) {
        while (at < value.size() && (value[at] == ' ' || value[at] == '\t')) {
            ++at;
        }
        if (at == value.size() || value[at] != '(') {
            return std::nullopt;
        }
        const std::size_t close = value.find(')', at);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view inner = value.substr(at + 1, close - at - 1);
        at = close + 1;
        // The usual "x y z" of whole numbers, one blank apart.
        double numbers[3];
        std::size_t from = 0;
        bool quick = true;
        for (int i = 0; i < 3 && quick; ++i) {
            const std::size_t blank = i < 2 ? inner.find(' ', from) : inner.size();
            if (blank == std::string_view::npos) {
                quick = false;
                break;
            }
            const std::optional<double> number = QuickInteger(inner.substr(from, blank - from));
            if (!number) {
                quick = false;
                break;
            }
            numbers[i] = *number;
            from = blank + 1;
        }
        if (quick) {
            point = {numbers[0], numbers[1], numbers[2]};
            continue;
        }
        const std::optional<Point3> general = PointOf(inner);
        if (!general) {
            return std::nullopt;
        }
        point = {general->X, general->Y, general->Z};
    }
    while (at < value.size() && (value[at] == ' ' || value[at] == '\t')) {
        ++at;
    }
    if (at != value.size()) {
        return std::nullopt;
    }
    return points;
}

/// Cuts the convex polygon `points` down to the part where Dot(Normal, p) <= Distance. A plane
/// that leaves every point where it is costs one product per point. Whether it cut.
bool Clip(std::vector<Vec3>& points, const Plane& plane, std::vector<Vec3>& scratch,
          std::vector<double>& distances) {
    const std::size_t n = points.size();
    distances.resize(n);
    bool cuts = false;
    for (std::size_t i = 0; i < n; ++i) {
        distances[i] = Dot(plane.Normal, points[i]) - plane.Distance;
        cuts = cuts || distances[i] > OnPlane;
    }
    if (!cuts) {
        return false;
    }
    scratch.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t next = i + 1 == n ? 0 : i + 1;
        const Vec3 a = points[i];
        const double da = distances[i];
        const double db = distances[next];
        if (da <= OnPlane) {
            scratch.push_back(a);
        }
        if ((da > OnPlane && db < -OnPlane) || (da < -OnPlane && db > OnPlane)) {
            scratch.push_back(a + (points[next] - a) * (da / (da - db)));
        }
    }
    points.swap(scratch);
    return true;
}

/// The box on the axes around the points of a polygon.
struct Box3 {
    Vec3 Centre;
    Vec3 Half; ///< half its size along each axis
};

Box3 BoxAround(const std::vector<Vec3>& points) {
    if (points.empty()) {
        return {};
    }
    Vec3 low = points[0], high = points[0];
    for (const Vec3& p : points) {
        low = {std::min(low.X, p.X), std::min(low.Y, p.Y), std::min(low.Z, p.Z)};
        high = {std::max(high.X, p.X), std::max(high.Y, p.Y), std::max(high.Z, p.Z)};
    }
    return {(low + high) * 0.5, (high - low) * 0.5};
}

/// Whether every point of the box lies where Dot(Normal, p) <= Distance + OnPlane, with room
/// for rounding.
bool InsideOf(const Box3& box, const Plane& plane) {
    const double reach = std::fabs(plane.Normal.X) * box.Half.X +
                         std::fabs(plane.Normal.Y) * box.Half.Y +
                         std::fabs(plane.Normal.Z) * box.Half.Z;
    return Dot(plane.Normal, box.Centre) - plane.Distance + reach * (1 + 1e-9) + 1e-6 <= OnPlane;
}

/// The square of side 2 * BaseWindingHalf on `plane`, centred at its point nearest the origin.
void BaseWinding(const Plane& plane, std::vector<Vec3>& points) {
    const Vec3 n = plane.Normal;
    const double ax = std::fabs(n.X), ay = std::fabs(n.Y), az = std::fabs(n.Z);
    Vec3 up = az >= ax && az >= ay ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
    up = up - n * Dot(up, n);
    up = up * (1 / std::sqrt(Dot(up, up)));
    const Vec3 right = Cross(up, n);
    const Vec3 centre = n * plane.Distance;
    const Vec3 u = up * BaseWindingHalf;
    const Vec3 r = right * BaseWindingHalf;
    points.assign({centre - r + u, centre + r + u, centre + r - u, centre - r - u});
}

/// Monotone chain: the convex hull of `points` in order, without repeated points.
std::vector<Point2> ConvexHull(std::vector<Point2>& points) {
    std::sort(points.begin(), points.end(),
              [](Point2 a, Point2 b) { return a.X < b.X || (a.X == b.X && a.Y < b.Y); });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3) {
        return points;
    }
    const auto turn = [](Point2 o, Point2 a, Point2 b) {
        return (static_cast<double>(a.X) - o.X) * (static_cast<double>(b.Y) - o.Y) -
               (static_cast<double>(a.Y) - o.Y) * (static_cast<double>(b.X) - o.X);
    };
    std::vector<Point2> hull(points.size() * 2);
    std::size_t k = 0;
    for (const Point2 p : points) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], p) <= 0) {
            --k;
        }
        hull[k++] = p;
    }
    const std::size_t lower = k + 1;
    for (std::size_t i = points.size() - 1; i-- > 0;) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i]) <= 0) {
            --k;
        }
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    return hull;
}

class EditorScan {
public:
    /// Without `shapes` the brushes are passed over: only the entities' positions are read.
    EditorScan(std::string_view text, std::stop_token stop, bool shapes)
        : m_text(text), m_stop(std::move(stop)), m_shapes(shapes) {}

    MapGeometry Run() {
        const std::size_t n = m_text.size();
        const char* const data = m_text.data();
        std::size_t at = 0;
        std::size_t nextCheck = 0;
        while (at < n) {
            if (at >= nextCheck) {
                if (Stopped()) {
                    break;
                }
                nextCheck = at + BytesBetweenStopChecks;
            }
            const char c = data[at];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++at;
            } else if (c == '"') {
                const std::string_view key = Quoted(at);
                while (at < n && (data[at] == ' ' || data[at] == '\t')) {
                    ++at;
                }
                if (at < n && data[at] == '"') {
                    Pair(key, Quoted(at));
                }
                m_name = {};
            } else if (c == '{') {
                m_position = at;
                Open();
                ++at;
            } else if (c == '}') {
                m_position = at;
                Close();
                ++at;
            } else {
                const std::size_t start = at;
                while (at < n && !IsBreak(data[at])) {
                    ++at;
                    if (at % BytesBetweenStopChecks == 0 && Stopped()) {
                        break; // a long word need not be read to its end
                    }
                }
                m_name = m_text.substr(start, at - start);
            }
        }
        // Blocks still open at the end of a cut-off text are not closed: a brush without its
        // closing brace may be missing sides.
        m_geometry.Edges.shrink_to_fit();
        m_geometry.Entities.shrink_to_fit();
        return std::move(m_geometry);
    }

private:
    static bool IsBreak(char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '{' || c == '}';
    }

    /// The text between the quote at `at` and the next one; `at` ends behind the closing one.
    std::string_view Quoted(std::size_t& at) {
        const std::size_t start = at + 1;
        const void* close = start < m_text.size()
                                ? std::memchr(m_text.data() + start, '"', m_text.size() - start)
                                : nullptr;
        const std::size_t end =
            close == nullptr
                ? m_text.size()
                : static_cast<std::size_t>(static_cast<const char*>(close) - m_text.data());
        at = std::min(end + 1, m_text.size());
        return m_text.substr(start, end - start);
    }

    Block Top() const { return m_stack.empty() ? Block::Other : m_stack.back(); }

    void Open() {
        const Block parent = Top();
        Block block = Block::Other;
        if (m_stack.empty() && m_name == "world") {
            block = Block::World;
        } else if (m_stack.empty() && m_name == "entity") {
            block = Block::Entity;
            m_hasOrigin = false;
            m_originSeen = false;
            m_spawner = false;
        } else if (m_name == "solid" && (parent == Block::World || parent == Block::Entity)) {
            block = Block::Solid;
            m_brushStart = m_position;
            m_planes.clear();
            m_sides = 0;
            m_brushDamaged = false;
        } else if (m_name == "side" && parent == Block::Solid) {
            block = Block::Side;
        }
        m_name = {};
        if (m_stack.size() < MaxDepth) {
            m_stack.push_back(block);
        } else {
            ++m_deeper;
        }
    }

    void Close() {
        m_name = {};
        if (m_deeper > 0) {
            --m_deeper;
            return;
        }
        if (m_stack.empty()) {
            return;
        }
        const Block block = m_stack.back();
        m_stack.pop_back();
        if (block == Block::Solid) {
            Brush();
        } else if (block == Block::Entity && m_hasOrigin && !m_spawner) {
            if (SoundCoordinate(m_origin.X) && SoundCoordinate(m_origin.Y)) {
                const Point2 point{static_cast<float>(m_origin.X), static_cast<float>(m_origin.Y)};
                m_geometry.Entities.push_back(point);
                m_geometry.Extent.Add(point);
            } else {
                ++m_geometry.Skipped.Coordinates;
            }
        }
    }

    void Pair(std::string_view key, std::string_view value) {
        const Block top = Top();
        if (top == Block::Side && key == "plane") {
            SidePlane(value);
        } else if (top == Block::Entity) {
            if (key == "origin" && !m_originSeen) {
                m_originSeen = true;
                const std::optional<Point3> origin = PointOf(value);
                if (origin) {
                    m_hasOrigin = true;
                    m_origin = *origin;
                } else {
                    ++m_geometry.Skipped.Origins;
                }
            } else if (key == "classname" && (value.find(WeaponLiteral) != std::string_view::npos ||
                                              value.find(ItemLiteral) != std::string_view::npos)) {
                m_spawner = true;
            }
        }
    }

    void SidePlane(std::string_view value) {
        if (m_brushDamaged || !m_shapes) {
            return;
        }
        const auto points = PlanePoints(value);
        if (!points) {
            ++m_geometry.Skipped.Planes;
            return;
        }
        for (const Vec3& p : *points) {
            if (!SoundCoordinate(p.X) || !SoundCoordinate(p.Y) || !SoundCoordinate(p.Z)) {
                ++m_geometry.Skipped.Coordinates;
                m_brushDamaged = true;
                return;
            }
        }
        const auto& [a, b, c] = *points;
        Vec3 normal = Cross(c - a, b - a);
        const double length = std::sqrt(Dot(normal, normal));
        if (!(length > 1e-9)) {
            ++m_geometry.Skipped.Planes; // three points on one line give no plane
            return;
        }
        normal = normal * (1 / length);
        if (++m_sides > MaxBrushSides) {
            m_brushDamaged = true;
            return;
        }
        const Plane plane{normal, Dot(normal, a)};
        for (const Plane& known : m_planes) {
            if (SamePlane(known, plane)) {
                return; // a side given twice bounds the brush once
            }
        }
        m_planes.push_back(plane);
    }

    /// The sides other than `side` into m_order: the NearestSidesFirst whose normals lean least
    /// away from its normal first, from the least, then the others in their order.
    void NearestFirst(std::size_t side) {
        m_nearest.clear();
        const Vec3 normal = m_planes[side].Normal;
        for (std::size_t j = 0; j < m_planes.size(); ++j) {
            if (j == side) {
                continue;
            }
            const double lean = -Dot(normal, m_planes[j].Normal);
            if (m_nearest.size() == NearestSidesFirst) {
                if (lean >= m_nearest.back().first) {
                    continue;
                }
                m_nearest.pop_back();
            }
            m_nearest.insert(
                std::upper_bound(m_nearest.begin(), m_nearest.end(), std::pair{lean, j}),
                std::pair{lean, j});
        }
        m_order.clear();
        m_taken.assign(m_planes.size(), false);
        m_taken[side] = true;
        for (const auto& [lean, j] : m_nearest) {
            m_order.push_back(j);
            m_taken[j] = true;
        }
        for (std::size_t j = 0; j < m_planes.size(); ++j) {
            if (!m_taken[j]) {
                m_order.push_back(j);
            }
        }
    }

    /// The corners of the brush whose sides are m_planes, seen from above, into m_corners.
    void Corners(bool flipped) {
        m_corners.clear();
        for (std::size_t i = 0; i < m_planes.size(); ++i) {
            Plane base = m_planes[i];
            if (flipped) {
                base = {base.Normal * -1, -base.Distance};
            }
            BaseWinding(base, m_winding);
            // The sides that meet this one are mostly those that lean least away from it: cut by
            // them first, the polygon is soon about as small as it ends. Most of the other sides
            // do not reach it then, which the box around its corners tells at one product; only
            // those that cut it go through its corners. The work for a side stays about the
            // number of sides, whatever the shape.
            NearestFirst(i);
            m_work += m_planes.size();
            Box3 box = BoxAround(m_winding);
            for (const std::size_t j : m_order) {
                if (m_winding.empty()) {
                    break;
                }
                Plane cut = m_planes[j];
                if (flipped) {
                    cut = {cut.Normal * -1, -cut.Distance};
                }
                ++m_work;
                if (InsideOf(box, cut)) {
                    continue;
                }
                m_work += m_winding.size();
                if (m_work > m_workBudget) {
                    m_tooMuchWork = true;
                    return;
                }
                if (Clip(m_winding, cut, m_scratch, m_distances)) {
                    box = BoxAround(m_winding);
                    m_work += m_winding.size();
                }
            }
            for (const Vec3& p : m_winding) {
                m_corners.push_back({static_cast<float>(p.X), static_cast<float>(p.Y)});
                m_far = m_far || !SoundCoordinate(p.X) || !SoundCoordinate(p.Y) ||
                        !SoundCoordinate(p.Z);
            }
            if (m_far) {
                return; // the brush is passed over whatever its other sides give
            }
        }
    }

    /// Whether a stop was requested; it is then kept in the geometry.
    bool Stopped() {
        if (!m_geometry.Cancelled && m_stop.stop_requested()) {
            m_geometry.Cancelled = true;
        }
        return m_geometry.Cancelled;
    }

    void Brush() {
        if (Stopped() || !m_shapes) {
            return;
        }
        if (m_brushDamaged || m_planes.size() < 4) {
            ++m_geometry.Skipped.Brushes;
            return;
        }
        m_far = false;
        m_tooMuchWork = false;
        m_work = 0;
        m_workBudget = WorkPerBrushByte * (m_position - m_brushStart) + WorkPerBrush;
        Corners(false);
        if (m_corners.empty() && !m_tooMuchWork) {
            // Sides written the other way round enclose the same brush from the other side.
            Corners(true);
        }
        if (m_corners.empty() || m_far || m_tooMuchWork) {
            ++m_geometry.Skipped.Brushes;
            return;
        }
        const std::vector<Point2> hull = ConvexHull(m_corners);
        if (hull.size() < 2) {
            ++m_geometry.Skipped.Brushes;
            return;
        }
        ++m_geometry.Brushes;
        const std::size_t count = hull.size() == 2 ? 1 : hull.size();
        for (std::size_t i = 0; i < count; ++i) {
            m_geometry.Edges.push_back({hull[i], hull[(i + 1) % hull.size()]});
        }
        for (const Point2 corner : hull) {
            m_geometry.Extent.Add(corner);
        }
    }

    std::string_view m_text;
    std::stop_token m_stop;
    bool m_shapes;
    MapGeometry m_geometry;
    std::string_view m_name; ///< the word in front of the next "{"
    std::vector<Block> m_stack;
    std::size_t m_deeper = 0;
    std::vector<Plane> m_planes; ///< the brush's sides so far, each plane once
    std::size_t m_sides = 0;
    bool m_brushDamaged = false;
    bool m_far = false;
    std::vector<Vec3> m_winding, m_scratch;
    std::vector<double> m_distances;
    std::size_t m_position = 0;   ///< where in the text the brace being handled stands
    std::size_t m_brushStart = 0; ///< where the brush being read opened
    std::uint64_t m_work = 0;     ///< corners and sides looked at for the brush so far
    std::uint64_t m_workBudget = 0;
    bool m_tooMuchWork = false;
    std::vector<std::pair<double, std::size_t>> m_nearest;
    std::vector<std::size_t> m_order;
    std::vector<bool> m_taken;
    std::vector<Point2> m_corners;
    bool m_originSeen = false;
    bool m_hasOrigin = false;
    bool m_spawner = false;
    Point3 m_origin;
};

} // namespace

MapGeometry EditorMapGeometry(std::string_view text, std::stop_token stop) {
    return EditorScan(text, std::move(stop), true).Run();
}

MapGeometry EditorMapEntities(std::string_view text, std::stop_token stop) {
    return EditorScan(text, std::move(stop), false).Run();
}

} // namespace tambrix::readers
