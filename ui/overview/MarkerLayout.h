#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>

#include <array>
#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

namespace tambrix::ui {

// Where the overview draws its spawn point markers, how large, which ones it draws once with a
// count, and where their names go, for one picture. All in picture pixels; no drawing here.

/// A marker to lay out: its centre in the picture and whether it is selected.
struct MarkerPoint {
    QPointF At;
    bool Selected = false;
};

/// Markers drawn once, as a count: those of one cell of the clustering grid.
struct MarkerCluster {
    QPointF At;                       ///< the middle of its members
    double Radius = 0;                ///< of the disc that holds the count
    std::vector<std::size_t> Members; ///< indices of the markers, ascending
};

struct MarkerLayout {
    /// The markers drawn one by one, by index, in the order they are drawn: those not selected,
    /// then the clusters (drawn between the two), then the selected ones, each in the order given.
    std::vector<std::size_t> Unselected;
    std::vector<std::size_t> Selected;
    std::vector<MarkerCluster> Clusters;
    /// By index: the radius a marker is drawn with; 0 for one not drawn on its own (outside the
    /// picture, or counted in a cluster).
    std::vector<double> Radius;
    /// By index: the cluster a marker is counted in, or NoCluster.
    std::vector<std::size_t> ClusterOf;

    static constexpr std::size_t NoCluster = std::numeric_limits<std::size_t>::max();
};

/// The side of a cell of the clustering grid, in pixels.
inline constexpr double ClusterCell = 24;
/// A cell with this many markers not selected draws them once, with their count.
inline constexpr std::size_t ClusterFrom = 10;
/// The radius of a marker with room around it, and the least one, on the densest views.
inline constexpr double LargestRadius = 6;
inline constexpr double SmallestRadius = 2;
/// A selected marker is this much larger than the others around it.
inline constexpr double SelectedGrowth = 1.5;

/// The radius of the disc of a cluster of `count` markers: room for its digits, and less than
/// half a cell.
double ClusterRadius(std::size_t count);

/// Lays out `markers` (in the order they are drawn, the last on top) in a picture of `picture`
/// pixels. The clustering grid has a corner at `cellOrigin` (the map's origin in the picture,
/// so that the cells move with the map). A marker's radius follows the way to its nearest
/// neighbour drawn on its own: LargestRadius where there is room, down to SmallestRadius.
/// Selected markers are never counted in a cluster. Markers more than a cell outside the picture
/// are left out.
MarkerLayout LayOutMarkers(const std::vector<MarkerPoint>& markers, QSize picture,
                           QPointF cellOrigin);

/// Something a name must keep clear of: a marker, a cluster or a part of the picture taken by
/// something else. `Owner` is the marker it belongs to, whose own name may touch it.
struct NameObstacle {
    QRectF Box;
    std::size_t Owner = NoOwner;
    static constexpr std::size_t NoOwner = std::numeric_limits<std::size_t>::max();
};

/// A name to place beside its marker.
struct NameToPlace {
    std::size_t Owner; ///< the marker
    QPointF At;        ///< its centre
    double Radius;     ///< its radius
    QSizeF Text;       ///< the size of the name's box, or one no larger (see PlaceNames)
};

/// The box of a marker of `radius` at `at`, as names keep clear of it.
QRectF MarkerBox(QPointF at, double radius);

/// Places each name in turn, in the order given (the first ones win): in the first of its places
/// (to the right of its marker, to the left, above, below; on whole pixels, inside the picture)
/// that overlaps no obstacle but its own marker and no name placed before it. By the order
/// given: the box, or an empty box for a name that has no such place.
///
/// With `measure`, a name's Text is only as large as its box may be at least, of its height:
/// where no place is free even for that, the name goes without; else `measure(i)` gives the
/// size of name i's box, placed as above. Measuring names takes long; most names of a crowded
/// picture never need it.
std::vector<QRectF> PlaceNames(const std::vector<NameToPlace>& names,
                               const std::vector<NameObstacle>& obstacles, QSize picture,
                               const std::function<QSizeF(std::size_t)>& measure = {});

/// Where the name of a marker centred at `at`, of `radius` pixels, stands in a picture of
/// `picture` pixels when nothing is in its way: a box of `text` beside the marker, to its right,
/// or to its left where the right would run out of the picture; moved up or down as far as it
/// takes to stay inside.
QRectF NameBox(QPointF at, double radius, QSizeF text, QSize picture);

/// The places PlaceNames tries for a name, in its order: the first `count` of `places`.
struct NamePlaceList {
    std::array<QRectF, 4> Places;
    std::size_t Count = 0;
};
NamePlaceList NamePlaces(QPointF at, double radius, QSizeF text, QSize picture);

} // namespace tambrix::ui
