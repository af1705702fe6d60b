/*
 * Draws a map seen from above with spawn markers, clusters, names and overlays, and turns mouse
 * and key input into view changes and selection callbacks. Setters store data and ask for a
 * repaint; CurrentLayout sorts and clusters the markers on demand, and painting, hit tests and
 * tooltips read that one cached result. Painting goes in layers: m_picture holds the map, m_frame
 * a copy with the markers on it, and names and overlays go straight onto the widget. Layout
 * indexes count in Layout::Order, whose pointers lead into m_markers, so replacing the markers
 * calls for a new layout.
 */
#include "ui/overview/OverviewCanvas.h"

#include "ui/overview/OverviewGrid.h"
#include "ui/overview/OverviewOverlay.h"
#include "ui/platform/Accessibility.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace tambrix::ui {
namespace {

// Colours told apart also by colour-blind users (blue and orange), and shapes on top: weapons
// are triangles, items circles.
const QColor WeaponColour(213, 94, 0);
const QColor ItemColour(0, 114, 178);
const QColor SelectedFill(240, 228, 66);
// Grey for a cluster whose members differ in colour, see ClusterColour.
const QColor MixedClusterColour(110, 110, 110);
constexpr QRgb EntityColour = qRgb(150, 150, 150);
constexpr QRgb EdgeColour = qRgb(96, 96, 96);
constexpr QRgb GridColour = qRgb(230, 230, 222);
constexpr QRgb Background = qRgb(250, 250, 247);
/// The names a tooltip over a cluster lists at most.
constexpr int TooltipNames = 30;

/// A radius on quarter pixels, so that markers of nearly the same size share one picture.
double Quartered(double radius) {
    // A radius of 6.1 gives 24.4, rounded to 24, so 6.0; 6.2 gives 24.8, rounded to 25, so 6.25.
    return std::round(radius * 4) / 4;
}

// Compares squared lengths, which spares the root; a point exactly on the rim counts as inside.
bool Within(QPointF point, QPointF centre, double radius) {
    const QPointF d = point - centre;
    return d.x() * d.x() + d.y() * d.y() <= radius * radius;
}

} // namespace

/// The corner of the picture that shows the cursor's map coordinates and the grid's scale.
class OverviewCanvas::Corner : public OverviewOverlay {
public:
    // Runs in the canvas's initializer list, before its constructor body, so it may keep the
    // reference but must not call into the canvas yet.
    explicit Corner(const OverviewCanvas& canvas) : m_canvas(canvas) {}

    // Measured afresh at each call from the present text and font. It serves as an obstacle for
    // the names, as the target of the mouse and as the area to repaint.
    QRectF Area(QSize picture) const override {
        // Two lines, as wide as coordinates far out take: the corner keeps its size as the
        // cursor comes and goes, so that the names around it stay where they are.
        QStringList lines = m_canvas.CornerText().split(QLatin1Char('\n'));
        // A sample line that sets the least width; a longer scale text or longer coordinates still
        // widen the box.
        lines << QStringLiteral("-88888, -88888");
        const QFontMetricsF metrics(m_canvas.font(), &m_canvas);
        double width = 0;
        for (const QString& line : lines) {
            width = std::max(width, metrics.horizontalAdvance(line));
        }
        // Room for two lines even when CornerText gives the scale alone, as it does without a
        // cursor.
        const double height = metrics.height() * 2;
        const QSizeF box(std::ceil(width) + 2 * Padding, std::ceil(height) + 2 * Padding);
        // Sits at the bottom left: in a picture 600 high, a box 40 high starts at y = 600 - 6 - 40
        // = 554.
        return QRectF(QPointF(Margin, picture.height() - Margin - box.height()), box);
    }

    // May change pen, brush and font freely, since DrawNamesAndOverlays saves and restores the
    // painter around it.
    void Paint(QPainter& painter, QSize picture) override {
        const QRectF area = Area(picture);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 215));
        painter.drawRect(area);
        painter.setPen(QColor(50, 50, 50));
        painter.setFont(m_canvas.font());
        painter.drawText(area.adjusted(Padding, Padding, -Padding, -Padding),
                         Qt::AlignLeft | Qt::AlignTop, m_canvas.CornerText());
    }

private:
    static constexpr double Margin = 6;
    static constexpr double Padding = 3;
    const OverviewCanvas& m_canvas;
};

// The corner is entered first in m_overlays, so it is painted beneath overlays added later and
// asked last by OverlayAt.
OverviewCanvas::OverviewCanvas(QWidget* parent)
    : QWidget(parent), m_corner(std::make_unique<Corner>(*this)) {
    setObjectName(QStringLiteral("picOverview"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves would arrive only while a button is held, and the corner could not
    // follow a free cursor.
    setMouseTracking(true);
    setMinimumSize(200, 150);
    // Qt no longer clears the background before a paint, so paintEvent has to cover the whole
    // exposed area itself; the opaque frame it draws first does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_band = new QRubberBand(QRubberBand::Rectangle, this);
    m_band->setObjectName(QStringLiteral("bandOverview"));
    SetAccessibleRole(*this, QAccessible::Canvas);
    setAccessibleName(QStringLiteral("Map picture"));
    TellScale();
    m_band->setAccessibleName(QStringLiteral("Selection rectangle"));
    m_overlays.push_back(m_corner.get());
}

// Defined here because the unique_ptr to Corner needs the complete class to delete it.
OverviewCanvas::~OverviewCanvas() = default;

// Takes over the markers. Layout::Order points into m_markers, so the old layout must not be used
// after the move.
void OverviewCanvas::SetMarkers(std::vector<Marker> markers) {
    m_markers = std::move(markers);
    // The emptied list differs in length from any non-empty set of markers, which makes FollowFont
    // start over even when the new set is as large as the old one.
    m_nameText.clear(); // measured anew
    Relayout();
    update();
}

// The rows must be in ascending order, because IsSelected looks them up with a binary search. They
// replace the earlier selection of this kind and leave the other kind alone.
void OverviewCanvas::SetSelected(core::SpawnKind kind, std::vector<int> rows) {
    m_selected[kind] = std::move(rows);
    Relayout();
    update();
}

bool OverviewCanvas::IsSelected(const Marker& marker) const {
    const std::vector<int>& rows = m_selected[marker.Kind];
    return std::binary_search(rows.begin(), rows.end(), marker.Row);
}

// Needs no Relayout, as CurrentLayout compares the view it was made for. m_moved stays as it is,
// so while it is false the next resize fits the whole map again.
void OverviewCanvas::SetView(const OverviewView& view) {
    m_view = view;
    TellScale();
    update();
}

void OverviewCanvas::TellScale() {
    // A reader who zooms with the keys hears the scale the corner shows.
    const QString description =
        QStringLiteral("The spawn points on the map seen from above, ") +
        GridScaleText(GridUnits()) +
        QStringLiteral(". The arrow keys move the view, plus and minus zoom, Home shows the "
                       "whole map.");
    // Set only when the text differs, so that zooming within one grid spacing does not announce
    // the same words again.
    if (description != accessibleDescription()) {
        setAccessibleDescription(description);
    }
}

// The extent in map units of the geometry and the markers together, or nothing when there is
// neither, which Fit passes on to FittedView.
std::optional<QRectF> OverviewCanvas::Bounds() const {
    readers::Extent2 extent;
    if (m_geometry != nullptr) {
        extent.Add(m_geometry->Extent);
    }
    for (const Marker& marker : m_markers) {
        extent.Add(readers::Point2{static_cast<float>(marker.Map.x()),
                                   static_cast<float>(marker.Map.y())});
    }
    if (extent.Empty) {
        return std::nullopt;
    }
    // Map Y is stored as it is, so the rectangle's top() holds the smallest Y, although the map
    // draws larger Y higher up.
    return QRectF(QPointF(extent.MinX, extent.MinY), QPointF(extent.MaxX, extent.MaxY));
}

QRectF NameTextBox(const QFontMetricsF& metrics, const QString& name) {
    const QRectF ink = metrics.tightBoundingRect(name);
    const double left = std::floor(std::min(0.0, ink.left()));
    const double right = std::ceil(std::max(metrics.horizontalAdvance(name), ink.right()));
    const double top = std::floor(std::min(-metrics.ascent(), ink.top()));
    const double bottom = std::ceil(std::max(metrics.descent(), ink.bottom()));
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Clearing m_moved makes later resizes fit the map again until the next pan or zoom.
void OverviewCanvas::Fit() {
    m_view = FittedView(Bounds(), size());
    m_moved = false;
    TellScale();
    update();
}

// Answers from the cache while it is valid for the present size and view, and rebuilds it
// otherwise. The reference leads to m_layout itself, so a later rebuild changes what the caller
// sees.
const OverviewCanvas::Layout& OverviewCanvas::CurrentLayout() const {
    Layout& layout = m_layout;
    if (layout.Valid && layout.Size == size() && layout.View == m_view) {
        return layout;
    }
    layout.Valid = true;
    layout.Size = size();
    layout.View = m_view;
    // Names are placed later, by CurrentLayoutWithNames, so hit tests and cluster queries do not
    // pay for measuring text.
    layout.NamesPlaced = false;
    layout.Names.clear();
    // Items, then weapons, then the selected ones of both on top.
    layout.Order.clear();
    layout.Order.reserve(m_markers.size());
    std::vector<MarkerPoint> points;
    points.reserve(m_markers.size());
    // Maps a marker's place in m_markers to its place in Order. For weapon A, selected item B and
    // item C, Order becomes C, A, B and IndexOf becomes 1, 2, 0.
    layout.IndexOf.assign(m_markers.size(), 0);
    for (const bool selected : {false, true}) {
        for (const core::SpawnKind kind : {core::ItemKind, core::WeaponKind}) {
            for (const Marker& marker : m_markers) {
                if (marker.Kind == kind && IsSelected(marker) == selected) {
                    layout.IndexOf[static_cast<std::size_t>(&marker - m_markers.data())] =
                        layout.Order.size();
                    layout.Order.push_back(&marker);
                    points.push_back({ScreenOf(marker), selected});
                }
            }
        }
    }
    // The points go in the sequence of Order, so the indexes in Unselected, Selected and
    // Cluster::Members, and the entries of Radius, all refer to Order and not to m_markers.
    layout.Markers = LayOutMarkers(points, size(), m_view.ToScreen(0, 0, size()));
    return layout;
}

// NameOf may be unset; that and an empty name both give the placeholder, so the text is never
// empty.
QString OverviewCanvas::ShownName(const Marker& marker) const {
    const QString name = NameOf ? NameOf(marker) : QString();
    return name.isEmpty() ? QStringLiteral("(no name)") : name;
}

// Drops the measured names when the font or the number of markers differs, and works out the two
// figures NameLeastOf builds on. NameTextOf and NameLeastOf call it before they index the lists,
// which also gives the lists their right length.
void OverviewCanvas::FollowFont() const {
    if (m_namesFont == font() && m_nameText.size() == m_markers.size()) {
        return;
    }
    m_namesFont = font();
    m_nameText.assign(m_markers.size(), QRectF());
    m_nameLeast.assign(m_markers.size(), QSizeF());
    const QFontMetricsF metrics(font(), this);
    m_narrowest = metrics.horizontalAdvance(QLatin1Char(' '));
    for (char letter = '!'; letter <= '~'; ++letter) {
        m_narrowest = std::min(m_narrowest, metrics.horizontalAdvance(QLatin1Char(letter)));
    }
    // Rounded down so that the estimate stays a lower bound: 3.6 becomes 3.
    m_narrowest = std::max(0.0, std::floor(m_narrowest));
    // The least height NameTextBox can give, with the same rounding: ascent 11.2 and descent 3.1
    // make 4 + 12 = 16.
    m_nameHeight = std::ceil(metrics.descent()) - std::floor(-metrics.ascent());
}

// Measures a name at its first use and keeps the box; a null box means not measured yet. The
// reference holds until FollowFont or SetMarkers resets the list.
const QRectF& OverviewCanvas::NameTextOf(std::size_t index) const {
    FollowFont();
    QRectF& box = m_nameText[index];
    if (box.isNull()) {
        box = NameTextBox(QFontMetricsF(font(), this), ShownName(m_markers[index]));
    }
    return box;
}

// A size the name is not expected to fall below, found without measuring its text, or the exact
// size once NameTextOf has measured it.
QSizeF OverviewCanvas::NameLeastOf(std::size_t index) const {
    FollowFont();
    if (!m_nameText[index].isNull()) {
        return m_nameText[index].size();
    }
    QSizeF& least = m_nameLeast[index];
    // A default QSizeF is invalid, which marks an entry not worked out yet; a width of 0 is a
    // valid result.
    if (!least.isValid()) {
        // No wider than its letters of plain ASCII at the narrowest of them, none of them
        // lower than the font (NameTextBox).
        double letters = 0;
        // Characters outside printable ASCII add nothing, as they may be narrower than
        // m_narrowest. With m_narrowest at 3, "Käse" counts three letters and gets a width of 9.
        for (const QChar letter : ShownName(m_markers[index])) {
            letters += letter.unicode() >= 0x20 && letter.unicode() < 0x7F ? 1 : 0;
        }
        least = QSizeF(letters * m_narrowest, m_nameHeight);
    }
    return least;
}

// Adds the names to the cached layout once. Both references lead to m_layout, so what is filled in
// through one is returned through the other.
const OverviewCanvas::Layout& OverviewCanvas::CurrentLayoutWithNames() const {
    const Layout& current = CurrentLayout();
    Layout& layout = m_layout;
    if (layout.NamesPlaced) {
        return current;
    }
    // Set before the check of NameOf, so that without it the empty result also counts as done.
    layout.NamesPlaced = true;
    layout.Names.clear();
    layout.NameIndex.clear();
    if (!NameOf) {
        return current;
    }
    const MarkerLayout& markers = layout.Markers;
    // What names must keep clear of. A marker's box carries its index in Order as owner, the same
    // number its name carries; clusters and overlays belong to no name.
    std::vector<NameObstacle> obstacles;
    for (const std::vector<std::size_t>* drawn : {&markers.Unselected, &markers.Selected}) {
        for (const std::size_t i : *drawn) {
            obstacles.push_back({MarkerBox(ScreenOf(*layout.Order[i]), markers.Radius[i]), i});
        }
    }
    for (const MarkerCluster& cluster : markers.Clusters) {
        obstacles.push_back({MarkerBox(cluster.At, cluster.Radius), NameObstacle::NoOwner});
    }
    for (const OverviewOverlay* overlay : m_overlays) {
        obstacles.push_back({overlay->Area(size()), NameObstacle::NoOwner});
    }
    // The selected ones first, then the others; the topmost first in each.
    std::vector<NameToPlace> names;
    for (const std::vector<std::size_t>* drawn : {&markers.Selected, &markers.Unselected}) {
        // Walked backwards because later entries are drawn over earlier ones. A cluster's members
        // get no name through the cluster; it is merely an obstacle here.
        for (auto it = drawn->rbegin(); it != drawn->rend(); ++it) {
            const Marker& marker = *layout.Order[*it];
            const auto index = static_cast<std::size_t>(&marker - m_markers.data());
            // Passes the cheap least size; PlaceNames asks for the real one through the callback
            // below.
            names.push_back({*it, ScreenOf(marker), markers.Radius[*it], NameLeastOf(index)});
        }
    }
    // Only the names that may find a place are measured.
    const std::vector<QRectF> placed =
        PlaceNames(names, obstacles, size(), [this, &names, &layout](std::size_t i) {
            // The callback's index counts in names, so it goes through Owner to Order and from
            // there to the place in m_markers.
            const Marker& marker = *layout.Order[names[i].Owner];
            return NameTextOf(static_cast<std::size_t>(&marker - m_markers.data())).size();
        });
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Results line up with names one to one; an empty rectangle means the name found no place
        // and is not drawn.
        if (!placed[i].isEmpty()) {
            const Marker& marker = *layout.Order[names[i].Owner];
            layout.Names.push_back({marker, placed[i]});
            // Runs parallel to Names, so that painting finds the measured text box without
            // searching for the marker.
            layout.NameIndex.push_back(static_cast<std::size_t>(&marker - m_markers.data()));
        }
    }
    return current;
}

// Hands out copies of the members, which stay usable after the layout is rebuilt.
std::vector<OverviewCanvas::Cluster> OverviewCanvas::Clusters() const {
    const Layout& layout = CurrentLayout();
    std::vector<Cluster> clusters;
    for (const MarkerCluster& cluster : layout.Markers.Clusters) {
        Cluster shown{cluster.At, cluster.Radius, {}};
        for (const std::size_t member : cluster.Members) {
            shown.Members.push_back(*layout.Order[member]);
        }
        clusters.push_back(std::move(shown));
    }
    return clusters;
}

std::vector<OverviewCanvas::PlacedName> OverviewCanvas::PlacedNames() const {
    return CurrentLayoutWithNames().Names;
}

double OverviewCanvas::MarkerRadius(const Marker& marker) const {
    const Layout& layout = CurrentLayout();
    const std::ptrdiff_t index = &marker - m_markers.data();
    if (index >= 0 && static_cast<std::size_t>(index) < m_markers.size()) {
        return layout.Markers.Radius[layout.IndexOf[static_cast<std::size_t>(index)]];
    }
    // A marker that is no element of m_markers, such as a copy from MarkerAt, is looked up by kind
    // and row; when none matches, the radius is 0.
    for (std::size_t i = 0; i < layout.Order.size(); ++i) {
        if (layout.Order[i]->Kind == marker.Kind && layout.Order[i]->Row == marker.Row) {
            return layout.Markers.Radius[i];
        }
    }
    return 0;
}

double OverviewCanvas::GridUnits() const {
    return GridSpacing(m_view.Scale);
}

// The cursor is kept in pixels and converted at each call, so the coordinates stay right when the
// map moves beneath a resting cursor.
QString OverviewCanvas::CornerText() const {
    const QString scale = GridScaleText(GridUnits());
    if (!m_cursor) {
        return scale;
    }
    return CursorText(m_view.ToMap(*m_cursor, size())) + QLatin1Char('\n') + scale;
}

// Finds the topmost single marker, testing in the reverse of the drawing order: selected ones,
// then clusters, then the others. Returns an index into Order. The reach is one pixel beyond the
// radius, so a marker of radius 6 answers up to 7 pixels from its centre.
std::optional<std::size_t> OverviewCanvas::SingleAt(QPointF point, const Layout& layout) const {
    const MarkerLayout& markers = layout.Markers;
    for (auto it = markers.Selected.rbegin(); it != markers.Selected.rend(); ++it) {
        if (Within(point, ScreenOf(*layout.Order[*it]), markers.Radius[*it] + 1)) {
            return *it;
        }
    }
    // A cluster is drawn over the unselected markers, so it hides them from the mouse as well.
    if (ClusterIndexAt(point, layout)) {
        return std::nullopt;
    }
    for (auto it = markers.Unselected.rbegin(); it != markers.Unselected.rend(); ++it) {
        if (Within(point, ScreenOf(*layout.Order[*it]), markers.Radius[*it] + 1)) {
            return *it;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> OverviewCanvas::ClusterIndexAt(QPointF point,
                                                          const Layout& layout) const {
    const std::vector<MarkerCluster>& clusters = layout.Markers.Clusters;
    // From last to first, since later clusters are drawn on top; the decrement inside the test
    // lets the unsigned index stop at 0 without wrapping.
    for (std::size_t i = clusters.size(); i-- > 0;) {
        if (Within(point, clusters[i].At, clusters[i].Radius)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<OverviewCanvas::Cluster> OverviewCanvas::ClusterAt(QPointF point) const {
    const Layout& layout = CurrentLayout();
    const MarkerLayout& markers = layout.Markers;
    // Only whether a selected marker is hit matters here, not which one, so the direction of the
    // walk is free.
    for (const std::size_t i : markers.Selected) {
        if (Within(point, ScreenOf(*layout.Order[i]), markers.Radius[i] + 1)) {
            return std::nullopt; // a selected marker is drawn over it
        }
    }
    const std::optional<std::size_t> index = ClusterIndexAt(point, layout);
    if (!index) {
        return std::nullopt;
    }
    const MarkerCluster& cluster = markers.Clusters[*index];
    Cluster shown{cluster.At, cluster.Radius, {}};
    for (const std::size_t member : cluster.Members) {
        shown.Members.push_back(*layout.Order[member]);
    }
    return shown;
}

std::optional<OverviewCanvas::Marker> OverviewCanvas::MarkerAt(QPointF point) const {
    const Layout& layout = CurrentLayout();
    if (const std::optional<std::size_t> index = SingleAt(point, layout)) {
        return *layout.Order[*index];
    }
    return std::nullopt;
}

// Goes by the centres of all markers rather than by what is drawn, so a band also catches markers
// hidden in a cluster, and one whose disc merely touches the band is left out.
std::vector<OverviewCanvas::Marker> OverviewCanvas::MarkersIn(const QRectF& rect) const {
    std::vector<Marker> inside;
    for (const Marker& marker : m_markers) {
        if (rect.contains(ScreenOf(marker))) {
            inside.push_back(marker);
        }
    }
    return inside;
}

// Lists everything under the point, including single markers covered by a cluster, so it tells
// more than MarkerAt does. Single markers come first, topmost first.
QString OverviewCanvas::NamesAt(QPointF point) const {
    const Layout& layout = CurrentLayout();
    const MarkerLayout& markers = layout.Markers;
    QStringList names;
    const auto add = [&](const Marker& marker) {
        names << ((marker.Kind == core::WeaponKind ? QStringLiteral("Weapon: ")
                                                   : QStringLiteral("Item: ")) +
                  ShownName(marker));
    };
    for (const std::vector<std::size_t>* drawn : {&markers.Selected, &markers.Unselected}) {
        for (auto it = drawn->rbegin(); it != drawn->rend(); ++it) {
            if (Within(point, ScreenOf(*layout.Order[*it]), markers.Radius[*it] + 1)) {
                add(*layout.Order[*it]);
            }
        }
    }
    std::size_t more = 0;
    for (std::size_t i = markers.Clusters.size(); i-- > 0;) {
        const MarkerCluster& cluster = markers.Clusters[i];
        if (!Within(point, cluster.At, cluster.Radius)) {
            continue;
        }
        for (const std::size_t member : cluster.Members) {
            // The limit holds back cluster members only, but single markers use up places: with 2
            // of them over a cluster of 40, 28 members are named and the last line says "and 12
            // more".
            if (names.size() < TooltipNames) {
                add(*layout.Order[member]);
            } else {
                ++more;
            }
        }
    }
    if (more > 0) {
        names << QStringLiteral("and ") + QString::number(more) + QStringLiteral(" more");
    }
    return names.join(QLatin1Char('\n'));
}

// Moves the view only if a selected marker of the given kind, or of either kind when none is
// given, lies outside it.
void OverviewCanvas::BringIntoView(std::optional<core::SpawnKind> kind) {
    // The box around the selected markers' map points; a box of no size, as a single point is,
    // is no box to QRectF::united, so the corners are kept by hand.
    double left = 0, right = 0, bottom = 0, top = 0;
    bool any = false;
    bool outside = false;
    // A margin of 8 pixels, so a marker whose centre is 5 pixels from the edge counts as outside.
    const QRectF screen = QRectF(rect()).adjusted(8, 8, -8, -8);
    for (const Marker& marker : m_markers) {
        if ((kind && marker.Kind != *kind) || !IsSelected(marker)) {
            continue;
        }
        const double x = marker.Map.x(), y = marker.Map.y();
        left = any ? std::min(left, x) : x;
        right = any ? std::max(right, x) : x;
        bottom = any ? std::min(bottom, y) : y;
        top = any ? std::max(top, y) : y;
        any = true;
        outside = outside || !screen.contains(ScreenOf(marker));
    }
    // The box also holds the markers already visible, so bringing in one does not push another
    // out.
    if (!any || !outside) {
        return;
    }
    // Zoomed out as far as it takes for all of them to fit, never zoomed in.
    SetView(ViewShowing(m_view, QRectF(QPointF(left, bottom), QPointF(right, top)), size()));
}

void OverviewCanvas::ZoomAt(QPointF point, double factor) {
    m_view = ZoomedAt(m_view, point, factor, size());
    // From now on a resize keeps this view instead of fitting the whole map, until Fit clears the
    // flag.
    m_moved = true;
    TellScale();
    update();
}

// The offset moves the picture, not the viewpoint: a positive x shifts the map to the right. The
// accessible description names the scale and not the place, so it is left alone.
void OverviewCanvas::PanBy(QPointF pixels) {
    m_view = PannedBy(m_view, pixels);
    m_moved = true;
    update();
}

QColor OverviewCanvas::KindColour(core::SpawnKind kind) {
    return kind == core::WeaponKind ? WeaponColour : ItemColour;
}

// Keeps the bare pointer without owning it, so an overlay must be removed before it is destroyed.
// Null and repeated overlays are ignored. The names have to be placed anew, since overlays are
// obstacles to them.
void OverviewCanvas::AddOverlay(OverviewOverlay* overlay) {
    if (overlay != nullptr &&
        std::find(m_overlays.begin(), m_overlays.end(), overlay) == m_overlays.end()) {
        m_overlays.push_back(overlay);
        Relayout();
        update();
    }
}

void OverviewCanvas::RemoveOverlay(OverviewOverlay* overlay) {
    // Otherwise the coming mouse release would compare against, and might click, an overlay that
    // is gone.
    if (m_pressedOverlay == overlay) {
        m_pressedOverlay = nullptr;
    }
    // The canvas's own corner stays in the list whoever asks.
    if (overlay != m_corner.get()) {
        m_overlays.erase(std::remove(m_overlays.begin(), m_overlays.end(), overlay),
                         m_overlays.end());
    }
    Relayout();
    update();
}

// Topmost first, against the painting order. The corner counts too, so a press on it starts no
// selection band.
OverviewOverlay* OverviewCanvas::OverlayAt(QPointF point) const {
    for (auto it = m_overlays.rbegin(); it != m_overlays.rend(); ++it) {
        if ((*it)->Area(size()).contains(point)) {
            return *it;
        }
    }
    return nullptr;
}

void OverviewCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Until the user pans or zooms, the whole map is kept in view at any size.
    if (!m_moved) {
        Fit();
    }
}

// Writes the pixels directly, which requires an image of 32 bits per pixel.
void OverviewCanvas::DrawGrid(QImage& image) const {
    const double spacing = GridUnits();
    const QPointF topLeft = m_view.ToMap(QPointF(0, 0), image.size());
    const QPointF bottomRight = m_view.ToMap(QPointF(image.width(), image.height()), image.size());
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    // The line length in pixels instead of bytes, as bits counts in QRgb.
    const qsizetype stride = image.bytesPerLine() / 4;
    for (const double x : GridLines(topLeft.x(), bottomRight.x(), spacing)) {
        const int column = static_cast<int>(std::floor(m_view.ToScreen(x, 0, image.size()).x()));
        // A grid line on the border can fall just outside: at x = 800 in a picture 800 wide, the
        // last column is 799.
        if (column >= 0 && column < image.width()) {
            for (int y = 0; y < image.height(); ++y) {
                bits[y * stride + column] = GridColour;
            }
        }
    }
    // Map Y grows upwards, so the bottom of the picture holds the lower bound.
    for (const double y : GridLines(bottomRight.y(), topLeft.y(), spacing)) {
        const int row = static_cast<int>(std::floor(m_view.ToScreen(0, y, image.size()).y()));
        if (row >= 0 && row < image.height()) {
            std::fill_n(bits + row * stride, image.width(), GridColour);
        }
    }
}

// The colour all members share, or grey at the first that differs; a cluster without members is
// grey as well.
QColor OverviewCanvas::ClusterColour(const MarkerCluster& cluster, const Layout& layout) const {
    std::optional<QRgb> shared;
    for (const std::size_t member : cluster.Members) {
        const Marker& marker = *layout.Order[member];
        const QRgb colour = (ColourOf ? ColourOf(marker) : KindColour(marker.Kind)).rgb();
        if (shared && *shared != colour) {
            return MixedClusterColour;
        }
        shared = colour;
    }
    return shared ? QColor::fromRgb(*shared) : MixedClusterColour;
}

// Returns a cached disc with its number. The reference must be used before the next call, which
// may empty the cache.
const QImage& OverviewCanvas::ClusterSprite(std::size_t count, double radius, QColor fill) {
    // Packs the count from bit 32 up, the fill's 24 bits above bit 8 and the whole part of the
    // radius below, which keep apart while the radius is under 256. Count 12, fill D55E00 and
    // radius 11 give the key CD55E000B in hexadecimal.
    const std::uint64_t key = (static_cast<std::uint64_t>(count) << 32) ^
                              (static_cast<std::uint64_t>(fill.rgb() & 0xFFFFFFu) << 8) ^
                              static_cast<std::uint64_t>(radius);
    auto found = m_clusterSprites.find(key);
    if (found != m_clusterSprites.end()) {
        return found->second;
    }
    // Keeps the memory bounded, as zooming and recolouring bring ever new keys.
    if (m_clusterSprites.size() > 4096) {
        m_clusterSprites.clear();
    }
    // Leaves 2 pixels on each side for the outline, which reaches 0.75 beyond the disc, and its
    // smoothed rim: radius 11.5 gives a side of 27.
    const int side = static_cast<int>(std::ceil(2 * radius)) + 4;
    QImage sprite(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before painting.
    sprite.fill(Qt::transparent);
    {
        // The block ends the painter before the picture is moved into the cache.
        QPainter painter(&sprite);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QPointF at(side / 2.0, side / 2.0);
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(fill);
        painter.drawEllipse(at, radius, radius);
        QFont bold = font();
        bold.setBold(true);
        // Smaller for more digits, so that the number fits inside its disc.
        const QString number = QString::number(count);
        bold.setPixelSize(number.size() <= 2 ? 10 : number.size() == 3 ? 9 : 7);
        painter.setFont(bold);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, number);
    }
    return m_clusterSprites.emplace(key, std::move(sprite)).first->second;
}

// Redraws as little as the change allows: for a moved cursor just the names and overlays over the
// old frame, for changed markers the frame, and for a new size, view or geometry the map picture
// too.
void OverviewCanvas::paintEvent(QPaintEvent* event) {
    const QSize pixels = size();
    // Taken and cleared at once, so that the note of a corner change serves a single paint.
    const QRect cornerDirty = std::exchange(m_cornerDirty, QRect());
    if (m_frameDrawn && m_layout.Valid && m_layout.Size == pixels && m_layout.View == m_view &&
        m_pictureGeneration == m_geometryGeneration && m_frame.size() == pixels &&
        !cornerDirty.isEmpty() && (event->region() - QRegion(cornerDirty)).isEmpty()) {
        // Only the corner moved with the cursor: the picture beneath it stays as drawn.
        QPainter painter(this);
        painter.setClipRegion(event->region());
        painter.drawImage(0, 0, m_frame);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The names are not part of m_frame, so those reaching into the corner's area must be
        // drawn again along with the overlays.
        DrawNamesAndOverlays(painter, m_layout);
        return;
    }
    if (m_picture.size() != pixels || m_pictureGeneration != m_geometryGeneration ||
        m_pictureView.CentreX != m_view.CentreX || m_pictureView.CentreY != m_view.CentreY ||
        m_pictureView.Scale != m_view.Scale) {
        // A picture shared with another QImage would copy its pixels at the first write, just to
        // have them overwritten; a new one spares that.
        if (m_picture.size() != pixels || !m_picture.isDetached()) {
            m_picture = QImage(pixels, QImage::Format_RGB32);
        }
        m_picture.fill(Background);
        DrawGrid(m_picture);
        if (m_pictureGeneration != m_geometryGeneration) {
            // The edges are handed over only for new geometry; panning and zooming just draw them
            // again.
            m_edges.SetEdges(m_geometry != nullptr ? &m_geometry->Edges : nullptr,
                             m_geometry != nullptr ? m_geometry->Extent : readers::Extent2{});
        }
        m_edges.Draw(m_picture, m_view, EdgeColour);
        if (m_geometry != nullptr) {
            // The other entities, as small grey squares.
            auto* bits = reinterpret_cast<QRgb*>(m_picture.bits());
            const qsizetype stride = m_picture.bytesPerLine() / 4;
            for (const readers::Point2 entity : m_geometry->Entities) {
                const QPointF at = m_view.ToScreen(entity.X, entity.Y, pixels);
                // Written as a negated test so that coordinates that are not numbers are skipped
                // too. It also keeps far-off values from the casts to int below, which are
                // undefined beyond int's range.
                if (!(at.x() >= -2 && at.y() >= -2 && at.x() <= pixels.width() + 2 &&
                      at.y() <= pixels.height() + 2)) {
                    continue;
                }
                const int x = static_cast<int>(std::floor(at.x()));
                const int y = static_cast<int>(std::floor(at.y()));
                // Three pixels by three around the point, clipped to the picture: at y = 0 the
                // rows are 0 and 1.
                for (int dy = std::max(0, y - 1); dy <= std::min(pixels.height() - 1, y + 1);
                     ++dy) {
                    for (int dx = std::max(0, x - 1); dx <= std::min(pixels.width() - 1, x + 1);
                         ++dx) {
                        bits[dy * stride + dx] = EntityColour;
                    }
                }
            }
        }
        m_pictureView = m_view;
        m_pictureGeneration = m_geometryGeneration;
    }

    // The markers, each a small picture laid over the map: those not selected, the clusters
    // over them, the selected ones on top.
    const Layout& layout = CurrentLayoutWithNames();
    const MarkerLayout& markers = layout.Markers;
    // Into the frame of the last time where it can be: a new picture of this size each time
    // costs more than the copy.
    if (m_frame.size() == m_picture.size() && m_frame.format() == m_picture.format() &&
        m_frame.bytesPerLine() == m_picture.bytesPerLine() && m_frame.isDetached()) {
        // Equal format and line length let the whole block be copied at once, padding included.
        std::copy_n(m_picture.constBits(), m_picture.sizeInBytes(), m_frame.bits());
    } else {
        // A deep copy, so that the markers laid on the frame leave the clean map in m_picture
        // untouched.
        m_frame = m_picture.copy();
    }
    // The outlines of the fills met, each found once a frame: neighbours rarely share a fill
    // when coloured by entry or delay.
    std::array<std::pair<QRgb, QRgb>, 4096> outlines{};
    const auto outlineOf = [&outlines](QRgb fill) {
        // The top 12 bits of the wrapped 32-bit product pick a slot from 0 to 4095. Two fills that
        // meet in one slot displace each other, which costs a new calculation but never gives a
        // wrong colour.
        std::pair<QRgb, QRgb>& slot = outlines[(fill * 2654435761u) >> 20];
        // An outline is opaque and so never 0, which makes 0 the mark of an unused slot.
        if (slot.second == 0 || slot.first != fill) {
            slot = {fill, QColor::fromRgb(fill).darker(160).rgb()};
        }
        return slot.second;
    };
    const auto lay = [&](std::size_t i, bool selected) {
        const Marker& marker = *layout.Order[i];
        const double r = Quartered(markers.Radius[i]);
        MarkerLook look;
        look.Shape = marker.Kind == core::WeaponKind ? MarkerShape::Triangle : MarkerShape::Circle;
        look.Radius = r;
        if (selected) {
            look.Fill = SelectedFill.rgb();
            look.Outline = qRgb(0, 0, 0);
            // Grows with the marker up to a limit: radius 6 gives 1.8, rounded to 1.75, while
            // radius 10 gives 3 and is held at 2.5.
            look.OutlineWidth = std::min(2.5, Quartered(r * 0.3));
        } else {
            const QRgb fill = (ColourOf ? ColourOf(marker) : KindColour(marker.Kind)).rgb();
            look.Fill = fill;
            look.Outline = outlineOf(fill);
            look.OutlineWidth = 1;
        }
        LaySprite(m_frame, m_sprites.Of(look), ScreenOf(marker));
    };
    for (const std::size_t i : markers.Unselected) {
        lay(i, false);
    }
    for (const MarkerCluster& cluster : markers.Clusters) {
        LaySprite(
            m_frame,
            ClusterSprite(cluster.Members.size(), cluster.Radius, ClusterColour(cluster, layout)),
            cluster.At);
    }
    for (const std::size_t i : markers.Selected) {
        lay(i, true);
    }

    // Lets the next paint take the short way above, as m_frame now holds the map with its markers.
    m_frameDrawn = true;
    QPainter painter(this);
    painter.drawImage(0, 0, m_frame);
    painter.setRenderHint(QPainter::Antialiasing, true);
    DrawNamesAndOverlays(painter, layout);
}

void OverviewCanvas::DrawNamesAndOverlays(QPainter& painter, const Layout& layout) {
    // The names where they overlap nothing: the text is drawn from its baseline, on the whole
    // pixels of its box, and never cut to it.
    for (std::size_t i = 0; i < layout.Names.size(); ++i) {
        const PlacedName& name = layout.Names[i];
        const std::size_t index = layout.NameIndex[i];
        painter.setPen(IsSelected(name.Of) ? Qt::black : QColor(60, 60, 60));
        // The text box starts left of and above the baseline's origin, so taking it off gives the
        // point drawText needs: a box placed at (100, 50) with a text box from (-1, -12) puts the
        // baseline at (101, 62).
        painter.drawText(name.Box.topLeft() - NameTextOf(index).topLeft(), ShownName(name.Of));
    }
    for (OverviewOverlay* overlay : m_overlays) {
        // Keeps one overlay's pen, font or clipping from reaching the next.
        painter.save();
        overlay->Paint(painter, size());
        painter.restore();
    }
}

// Decides what the drag will be: panning comes first, even over an overlay, then a press on an
// overlay, and what remains may become a click or a band, settled by the move and release
// handlers.
void OverviewCanvas::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    m_lastAt = event->position();
    if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && m_space)) {
        m_panning = true;
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        if (OverviewOverlay* overlay = OverlayAt(event->position()); overlay != nullptr) {
            m_pressedOverlay = overlay;
            return;
        }
        m_pressed = true;
        m_pressAt = event->position();
    }
}

void OverviewCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    MoveCursor(at);
    if (m_panning) {
        // Moves by the step since the last event, so the map sticks to the cursor; m_lastAt must
        // therefore be renewed after it.
        PanBy(at - m_lastAt);
        m_lastAt = at;
        return;
    }
    m_lastAt = at;
    // Up to 4 pixels of movement, across and down added together, still count as a click: (2, 2)
    // does, (3, 2) starts the band. Once visible, the band follows even back to its start.
    if (m_pressed && (m_band->isVisible() || (at - m_pressAt).manhattanLength() > 4)) {
        // Normalized because a drag up or to the left would give a negative size.
        m_band->setGeometry(QRectF(m_pressAt, at).normalized().toRect());
        m_band->show();
    }
}

void OverviewCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (m_panning && (event->button() == Qt::MiddleButton || event->button() == Qt::LeftButton)) {
        m_panning = false;
        unsetCursor();
        return;
    }
    if (event->button() == Qt::LeftButton && m_pressedOverlay != nullptr) {
        // Forgotten before the click is passed on, so nothing stays pressed if the overlay is
        // removed while handling it.
        OverviewOverlay* overlay = std::exchange(m_pressedOverlay, nullptr);
        // As with a button, the click counts only if it is released over the overlay where it
        // began.
        if (OverlayAt(event->position()) == overlay) {
            overlay->Click(event->position(), event->modifiers());
        }
        return;
    }
    if (event->button() != Qt::LeftButton || !m_pressed) {
        return;
    }
    m_pressed = false;
    if (m_band->isVisible()) {
        const QRectF band = QRectF(m_pressAt, event->position()).normalized();
        m_band->hide();
        const std::vector<Marker> inside = MarkersIn(band);
        if (!inside.empty() && BandSelected) {
            BandSelected(inside, event->modifiers());
        }
        return;
    }
    // Asked before MarkerAt, yet a selected marker over a cluster still gets the click, because
    // ClusterAt gives nothing there.
    if (const std::optional<Cluster> cluster = ClusterAt(event->position())) {
        if (ClusterClicked) {
            ClusterClicked(cluster->Members, event->modifiers());
        }
        return;
    }
    if (const std::optional<Marker> marker = MarkerAt(event->position()); marker && MarkerClicked) {
        MarkerClicked(*marker, event->modifiers());
    }
}

void OverviewCanvas::MoveCursor(std::optional<QPointF> at) {
    // Measured before the cursor changes, since the box may be wider with the old text; the union
    // of both areas wipes what the old one leaves behind.
    const QRect before = m_corner->Area(size()).toAlignedRect();
    m_cursor = at;
    // Only the corner changes: the picture beneath it is kept (see paintEvent).
    const QRect corner = before | m_corner->Area(size()).toAlignedRect();
    // Gathered, as several moves may come before one paint.
    m_cornerDirty |= corner;
    update(corner);
}

void OverviewCanvas::leaveEvent(QEvent* event) {
    // Without a cursor the corner shows the scale alone.
    MoveCursor(std::nullopt);
    QWidget::leaveEvent(event);
}

void OverviewCanvas::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // The discs hold numbers drawn in the old font, and their key does not tell fonts apart.
        m_clusterSprites.clear(); // the names are measured anew once the font differs
        Relayout();
        update();
    }
    QWidget::changeEvent(event);
}

void OverviewCanvas::wheelEvent(QWheelEvent* event) {
    // A usual wheel notch is 120; finer wheels send less, so 60 is half a step and zooms by the
    // root of 1.25, about 1.118.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) {
        // Into a cluster about its middle, so that its markers spread out around it.
        const std::optional<Cluster> cluster =
            steps > 0 ? ClusterAt(event->position()) : std::nullopt;
        ZoomAt(cluster ? cluster->At : event->position(), std::pow(1.25, steps));
    }
    // Accepted even without a vertical step, so that no scrolling parent moves in its place.
    event->accept();
}

void OverviewCanvas::keyPressEvent(QKeyEvent* event) {
    const QPointF middle(width() / 2.0, height() / 2.0);
    // An eighth of the shorter side: 75 pixels in a canvas of 800 by 600.
    const double step = std::min(width(), height()) / 8.0;
    switch (event->key()) {
    case Qt::Key_Home:
        Fit();
        break;
    case Qt::Key_Left:
        // The picture moves right to show what lies to the left; the other arrows work the same
        // way.
        PanBy({step, 0});
        break;
    case Qt::Key_Right:
        PanBy({-step, 0});
        break;
    case Qt::Key_Up:
        PanBy({0, step});
        break;
    case Qt::Key_Down:
        PanBy({0, -step});
        break;
    case Qt::Key_Plus:
    // The plus sign shares its key with the equals sign on many keyboards, so zooming in works
    // without Shift.
    case Qt::Key_Equal:
        ZoomAt(middle, 1.25);
        break;
    case Qt::Key_Minus:
        // The exact inverse of the step for plus, so one undoes the other.
        ZoomAt(middle, 1 / 1.25);
        break;
    case Qt::Key_Space:
        // A held key repeats its press; only the first one sets the mode and the cursor.
        if (!event->isAutoRepeat()) {
            m_space = true;
            setCursor(Qt::OpenHandCursor);
        }
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void OverviewCanvas::keyReleaseEvent(QKeyEvent* event) {
    // Repeats of a held key also send releases, which must not end the mode.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        m_space = false;
        // Letting go of the space bar ends a running pan even while the mouse button is still
        // down.
        m_panning = false;
        unsetCursor();
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

bool OverviewCanvas::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const OverviewOverlay* overlay = OverlayAt(help->pos());
        // An overlay under the pointer has the say even when its text is empty, so the names of
        // markers beneath it stay hidden.
        const QString names =
            overlay != nullptr ? overlay->ToolTipAt(help->pos()) : NamesAt(help->pos());
        if (names.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), names, this);
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace tambrix::ui
