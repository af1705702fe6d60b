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

/// Cuts the convex polygon `points` down to the part where Dot(Normal, p) <= Distance.
void Clip(std::vector<Vec3>& points, const Plane& plane, std::vector<Vec3>& scratch) {
    scratch.clear();
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec3 a = points[i];
        const Vec3 b = points[(i + 1) % n];
        const double da = Dot(plane.Normal, a) - plane.Distance;
        const double db = Dot(plane.Normal, b) - plane.Distance;
        if (da <= OnPlane) {
            scratch.push_back(a);
        }
        if ((da > OnPlane && db < -OnPlane) || (da < -OnPlane && db > OnPlane)) {
            scratch.push_back(a + (b - a) * (da / (da - db)));
        }
    }
    points.swap(scratch);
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
                Open();
                ++at;
            } else if (c == '}') {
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
            m_planes.clear();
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
        if (m_planes.size() == MaxBrushSides) {
            m_brushDamaged = true;
            return;
        }
        m_planes.push_back({normal, Dot(normal, a)});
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
            for (std::size_t j = 0; j < m_planes.size() && !m_winding.empty(); ++j) {
                if (j != i) {
                    Plane cut = m_planes[j];
                    if (flipped) {
                        cut = {cut.Normal * -1, -cut.Distance};
                    }
                    Clip(m_winding, cut, m_scratch);
                }
            }
            for (const Vec3& p : m_winding) {
                m_corners.push_back({static_cast<float>(p.X), static_cast<float>(p.Y)});
                m_far = m_far || !SoundCoordinate(p.X) || !SoundCoordinate(p.Y) ||
                        !SoundCoordinate(p.Z);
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
        Corners(false);
        if (m_corners.empty()) {
            // Sides written the other way round enclose the same brush from the other side.
            Corners(true);
        }
        if (m_corners.empty() || m_far) {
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
    std::vector<Plane> m_planes;
    bool m_brushDamaged = false;
    bool m_far = false;
    std::vector<Vec3> m_winding, m_scratch;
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
