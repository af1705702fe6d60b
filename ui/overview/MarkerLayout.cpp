#include "ui/overview/MarkerLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

namespace tambrix::ui {
namespace {

/// The side of a cell of the grid that finds what a name's place overlaps, in pixels.
constexpr double LookupCell = 32;

/// Boxes by the cells of a grid over the picture that they overlap.
class BoxGrid {
public:
    explicit BoxGrid(QSize picture)
        : m_columns(std::max(1, static_cast<int>(std::ceil(picture.width() / LookupCell)))),
          m_rows(std::max(1, static_cast<int>(std::ceil(picture.height() / LookupCell)))),
          m_cells(static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows)) {}

    void Add(const QRectF& box, std::size_t owner) {
        const std::size_t index = m_boxes.size();
        m_boxes.push_back({box, owner});
        ForCells(box, [this, index](std::size_t cell) {
            m_cells[cell].push_back(index);
            return true;
        });
    }

    /// True when `box` overlaps a box held but those of `owner` (names hold no owner).
    bool Overlaps(const QRectF& box, std::size_t owner) const {
        return !ForCells(box, [&](std::size_t cell) {
            for (const std::size_t index : m_cells[cell]) {
                const NameObstacle& held = m_boxes[index];
                if (held.Owner != owner && held.Box.intersects(box)) {
                    return false;
                }
            }
            return true;
        });
    }

private:
    /// Visits the cells `box` overlaps while `visit` says to go on; false when it said to stop.
    template <class Visit> bool ForCells(const QRectF& box, Visit visit) const {
        const auto clampColumn = [this](double x) {
            return std::clamp(static_cast<int>(std::floor(x / LookupCell)), 0, m_columns - 1);
        };
        const auto clampRow = [this](double y) {
            return std::clamp(static_cast<int>(std::floor(y / LookupCell)), 0, m_rows - 1);
        };
        const int left = clampColumn(box.left());
        const int right = clampColumn(box.right());
        const int top = clampRow(box.top());
        const int bottom = clampRow(box.bottom());
        for (int row = top; row <= bottom; ++row) {
            for (int column = left; column <= right; ++column) {
                if (!visit(static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) +
                           static_cast<std::size_t>(column))) {
                    return false;
                }
            }
        }
        return true;
    }

    int m_columns;
    int m_rows;
    std::vector<std::vector<std::size_t>> m_cells;
    std::vector<NameObstacle> m_boxes;
};

/// The centres of the obstacles, counted by cells of CentreCell pixels, summed so that the count
/// in any block of cells takes four look-ups. An obstacle whose centre lies in a box overlaps that
/// box for sure: where a place holds the centre of an obstacle not of its own marker, no finer
/// test is needed to know it is taken. On a crowded picture that is nearly every place tried.
class CentreCounts {
public:
    CentreCounts(const std::vector<NameObstacle>& obstacles, QSize picture)
        : m_columns(picture.width() / CentreCell + 1), m_rows(picture.height() / CentreCell + 1),
          m_sums(static_cast<std::size_t>(m_columns + 1) * static_cast<std::size_t>(m_rows + 1),
                 0) {
        for (const NameObstacle& obstacle : obstacles) {
            if (const std::optional<std::size_t> cell = CellOf(obstacle)) {
                ++m_sums[*cell];
                if (obstacle.Owner != NameObstacle::NoOwner) {
                    m_owned.push_back({obstacle.Owner, *cell});
                }
            }
        }
        if (!std::is_sorted(m_owned.begin(), m_owned.end())) {
            std::sort(m_owned.begin(), m_owned.end());
        }
        // Each count in place becomes the sum of all cells above and to its left (the first row
        // and column stay 0).
        const auto stride = static_cast<std::size_t>(m_columns + 1);
        for (std::size_t row = 1; row <= static_cast<std::size_t>(m_rows); ++row) {
            std::uint32_t line = 0;
            for (std::size_t column = 1; column <= static_cast<std::size_t>(m_columns); ++column) {
                line += m_sums[row * stride + column];
                m_sums[row * stride + column] = line + m_sums[(row - 1) * stride + column];
            }
        }
    }

    /// True when `box` holds the centre of an obstacle that is not one of `owner`'s, and so
    /// overlaps it.
    bool Taken(const QRectF& box, std::size_t owner) const {
        if (!(box.width() > 0 && box.height() > 0)) {
            return false;
        }
        // The cells wholly inside the box.
        const int left = std::max(0, static_cast<int>(std::ceil(box.left() / CentreCell)));
        const int top = std::max(0, static_cast<int>(std::ceil(box.top() / CentreCell)));
        const int right =
            std::min(m_columns, static_cast<int>(std::floor(box.right() / CentreCell)));
        const int bottom =
            std::min(m_rows, static_cast<int>(std::floor(box.bottom() / CentreCell)));
        if (left >= right || top >= bottom) {
            return false;
        }
        const auto stride = static_cast<std::size_t>(m_columns + 1);
        const auto at = [&](int column, int row) {
            return m_sums[static_cast<std::size_t>(row) * stride +
                          static_cast<std::size_t>(column)];
        };
        std::uint32_t inside =
            at(right, bottom) - at(left, bottom) - at(right, top) + at(left, top);
        if (inside == 0) {
            return false;
        }
        if (owner != NameObstacle::NoOwner) {
            // Less those of its own marker, which its name may touch.
            const auto [from, to] = std::equal_range(
                m_owned.begin(), m_owned.end(), std::pair<std::size_t, std::size_t>(owner, 0),
                [](const auto& a, const auto& b) { return a.first < b.first; });
            for (auto it = from; it != to; ++it) {
                const auto column = static_cast<int>(it->second % stride) - 1;
                const auto row = static_cast<int>(it->second / stride) - 1;
                if (column >= left && column < right && row >= top && row < bottom) {
                    --inside;
                }
            }
        }
        return inside > 0;
    }

private:
    static constexpr int CentreCell = 2;

    /// Where the obstacle's centre is counted: one cell in from the top and left edges of the
    /// sums; none for a box of no size (it overlaps nothing) or a centre outside the picture.
    std::optional<std::size_t> CellOf(const NameObstacle& obstacle) const {
        const QRectF& box = obstacle.Box;
        if (!(box.width() > 0 && box.height() > 0)) {
            return std::nullopt;
        }
        const QPointF centre = box.center();
        if (!(centre.x() >= 0 && centre.y() >= 0)) {
            return std::nullopt;
        }
        const auto column = static_cast<int>(centre.x() / CentreCell);
        const auto row = static_cast<int>(centre.y() / CentreCell);
        if (column >= m_columns || row >= m_rows) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(row + 1) * static_cast<std::size_t>(m_columns + 1) +
               static_cast<std::size_t>(column + 1);
    }

    int m_columns;
    int m_rows;
    std::vector<std::uint32_t> m_sums;
    std::vector<std::pair<std::size_t, std::size_t>> m_owned; ///< owner, cell
};

} // namespace

double ClusterRadius(std::size_t count) {
    int digits = 1;
    for (std::size_t rest = count; rest >= 10; rest /= 10) {
        ++digits;
    }
    // Never wider than a cell, so that the discs of neighbouring cells stay apart.
    return digits <= 2 ? 10 : ClusterCell / 2 - 1;
}

MarkerLayout LayOutMarkers(const std::vector<MarkerPoint>& markers, QSize picture,
                           QPointF cellOrigin) {
    MarkerLayout layout;
    layout.Radius.assign(markers.size(), 0.0);
    layout.ClusterOf.assign(markers.size(), MarkerLayout::NoCluster);
    if (picture.isEmpty()) {
        return layout;
    }
    // The cells over the picture and one more all round; markers beyond them are left out.
    const auto cellX = [&cellOrigin](double x) {
        return static_cast<std::int64_t>(std::floor((x - cellOrigin.x()) / ClusterCell));
    };
    const auto cellY = [&cellOrigin](double y) {
        return static_cast<std::int64_t>(std::floor((y - cellOrigin.y()) / ClusterCell));
    };
    const std::int64_t firstX = cellX(-ClusterCell);
    const std::int64_t firstY = cellY(-ClusterCell);
    const std::int64_t columns = cellX(picture.width() + ClusterCell) - firstX + 1;
    const std::int64_t rows = cellY(picture.height() + ClusterCell) - firstY + 1;
    constexpr std::size_t outside = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> cellOf(markers.size(), outside);
    const auto cells = static_cast<std::size_t>(columns * rows);
    std::vector<std::uint32_t> unselected(cells, 0);
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const QPointF at = markers[i].At;
        if (!(at.x() >= -ClusterCell && at.y() >= -ClusterCell &&
              at.x() <= picture.width() + ClusterCell &&
              at.y() <= picture.height() + ClusterCell)) {
            continue; // also a position that is not a number
        }
        const std::int64_t x = std::clamp<std::int64_t>(cellX(at.x()) - firstX, 0, columns - 1);
        const std::int64_t y = std::clamp<std::int64_t>(cellY(at.y()) - firstY, 0, rows - 1);
        cellOf[i] = static_cast<std::size_t>(y * columns + x);
        if (!markers[i].Selected) {
            ++unselected[cellOf[i]];
        }
    }
    // Crowded cells become clusters, in the order of their first member.
    std::vector<std::size_t> clusterOfCell(cells, MarkerLayout::NoCluster);
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const std::size_t cell = cellOf[i];
        if (cell == outside || markers[i].Selected || unselected[cell] < ClusterFrom) {
            continue;
        }
        if (clusterOfCell[cell] == MarkerLayout::NoCluster) {
            clusterOfCell[cell] = layout.Clusters.size();
            layout.Clusters.emplace_back();
        }
        layout.Clusters[clusterOfCell[cell]].Members.push_back(i);
        layout.ClusterOf[i] = clusterOfCell[cell];
    }
    for (MarkerCluster& cluster : layout.Clusters) {
        double x = 0, y = 0;
        for (const std::size_t member : cluster.Members) {
            x += markers[member].At.x();
            y += markers[member].At.y();
        }
        const auto count = static_cast<double>(cluster.Members.size());
        cluster.At = QPointF(x / count, y / count);
        cluster.Radius = ClusterRadius(cluster.Members.size());
    }
    // The markers drawn on their own, by cell, for their sizes: each takes a little less than
    // half the way to its nearest neighbour, so that neighbours never touch. Markers on the same
    // pixel cannot be told apart at any size, and leave each other's size alone.
    // (The singles of each cell lie together in `single`, those of cell c from start[c] on.)
    std::vector<std::size_t> start(cells + 1, 0);
    for (std::size_t i = 0; i < markers.size(); ++i) {
        if (cellOf[i] != outside && layout.ClusterOf[i] == MarkerLayout::NoCluster) {
            ++start[cellOf[i] + 1];
        }
    }
    for (std::size_t cell = 0; cell < cells; ++cell) {
        start[cell + 1] += start[cell];
    }
    std::vector<QPointF> single(start[cells]);
    {
        std::vector<std::size_t> next(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < markers.size(); ++i) {
            if (cellOf[i] != outside && layout.ClusterOf[i] == MarkerLayout::NoCluster) {
                single[next[cellOf[i]]++] = markers[i].At;
            }
        }
    }
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const std::size_t cell = cellOf[i];
        if (cell == outside || layout.ClusterOf[i] != MarkerLayout::NoCluster) {
            continue;
        }
        const auto x = static_cast<std::int64_t>(cell) % columns;
        const auto y = static_cast<std::int64_t>(cell) / columns;
        const QPointF at = markers[i].At;
        // Squared distances: the root of the nearest only.
        double nearestSquared = ClusterCell * ClusterCell;
        for (std::int64_t dy = std::max<std::int64_t>(0, y - 1);
             dy <= std::min<std::int64_t>(rows - 1, y + 1); ++dy) {
            const auto row = static_cast<std::size_t>(dy * columns);
            const auto from = static_cast<std::size_t>(std::max<std::int64_t>(0, x - 1));
            const auto to = static_cast<std::size_t>(std::min<std::int64_t>(columns - 1, x + 1));
            for (std::size_t k = start[row + from]; k < start[row + to + 1]; ++k) {
                const double dx = single[k].x() - at.x();
                const double dyy = single[k].y() - at.y();
                const double squared = dx * dx + dyy * dyy;
                if (squared >= 1 && squared < nearestSquared) {
                    nearestSquared = squared;
                }
            }
        }
        const double nearest = std::sqrt(nearestSquared);
        const double radius = std::clamp(0.45 * nearest, SmallestRadius, LargestRadius);
        layout.Radius[i] = markers[i].Selected ? radius * SelectedGrowth : radius;
        (markers[i].Selected ? layout.Selected : layout.Unselected).push_back(i);
    }
    return layout;
}

QRectF MarkerBox(QPointF at, double radius) {
    return QRectF(at.x() - radius, at.y() - radius, 2 * radius, 2 * radius);
}

QRectF NameBox(QPointF at, double radius, QSizeF text, QSize picture) {
    constexpr double gap = 3;
    double left = at.x() + radius + gap;
    if (left + text.width() > picture.width()) {
        left = std::max(0.0, at.x() - radius - gap - text.width());
    }
    const double top = std::clamp(at.y() - text.height() / 2, 0.0,
                                  std::max(0.0, picture.height() - text.height()));
    return {QPointF(left, top), text};
}

NamePlaceList NamePlaces(QPointF at, double radius, QSizeF text, QSize picture) {
    constexpr double gap = 3;
    const QRectF inside(QPointF(0, 0), QSizeF(picture));
    NamePlaceList places;
    const auto add = [&](QRectF box) {
        // On whole pixels, so that the letters are drawn where the box says.
        box.moveTopLeft(QPointF(std::round(box.left()), std::round(box.top())));
        const auto end = places.Places.begin() + static_cast<std::ptrdiff_t>(places.Count);
        if (inside.contains(box) && std::find(places.Places.begin(), end, box) == end) {
            places.Places[places.Count++] = box;
        }
    };
    add(NameBox(at, radius, text, picture));
    add(QRectF(QPointF(at.x() - radius - gap - text.width(), at.y() - text.height() / 2), text));
    add(QRectF(QPointF(at.x() - text.width() / 2, at.y() - radius - gap - text.height()), text));
    add(QRectF(QPointF(at.x() - text.width() / 2, at.y() + radius + gap), text));
    return places;
}

std::vector<QRectF> PlaceNames(const std::vector<NameToPlace>& names,
                               const std::vector<NameObstacle>& obstacles, QSize picture,
                               const std::function<QSizeF(std::size_t)>& measure) {
    std::vector<QRectF> placed(names.size());
    if (picture.isEmpty()) {
        return placed;
    }
    BoxGrid grid(picture);
    for (const NameObstacle& obstacle : obstacles) {
        grid.Add(obstacle.Box, obstacle.Owner);
    }
    const CentreCounts centres(obstacles, picture);
    const auto free = [&grid, &centres, &picture](const NameToPlace& name, QSizeF text) {
        const NamePlaceList places = NamePlaces(name.At, name.Radius, text, picture);
        for (std::size_t p = 0; p < places.Count; ++p) {
            if (!centres.Taken(places.Places[p], name.Owner) &&
                !grid.Overlaps(places.Places[p], name.Owner)) {
                return places.Places[p];
            }
        }
        return QRectF();
    };
    for (std::size_t i = 0; i < names.size(); ++i) {
        const NameToPlace& name = names[i];
        // Each place of a larger box holds that of a smaller one: where even the least box has
        // no place, the name has none.
        QRectF place = free(name, name.Text);
        if (!place.isEmpty() && measure) {
            place = free(name, measure(i));
        }
        if (!place.isEmpty()) {
            placed[i] = place;
            // A name placed keeps every later one clear of it, its own marker's also.
            grid.Add(place, NameObstacle::NoOwner);
        }
    }
    return placed;
}

} // namespace tambrix::ui
