#pragma once

#include "core/MapState.h"
#include "readers/MapGeometry.h"
#include "ui/overview/EdgeLayer.h"
#include "ui/overview/MarkerLayout.h"
#include "ui/overview/MarkerSprites.h"
#include "ui/overview/OverviewView.h"

#include <QColor>
#include <QFontMetricsF>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QPainter;
class QRubberBand;

namespace tambrix::ui {

class OverviewOverlay;

/// The box of `name` drawn from a baseline at y = 0: from the left of its first letter to the end
/// of its advance, and from the top to the bottom of the whole font, widened to any ink beyond it
/// (an underscore may sit below the font's descent). In whole pixels.
QRectF NameTextBox(const QFontMetricsF& metrics, const QString& name);

/// The picture of the Map Overview: the map's shape, its other entities and its spawn points,
/// with the mouse and the keys that move it and select spawn points.
class OverviewCanvas : public QWidget {
    Q_OBJECT

public:
    explicit OverviewCanvas(QWidget* parent = nullptr);
    ~OverviewCanvas() override;

    /// One spawn point with a position, by its list row.
    struct Marker {
        core::SpawnKind Kind;
        int Row;
        QPointF Map;
    };

    void SetMarkers(std::vector<Marker> markers);
    const std::vector<Marker>& Markers() const { return m_markers; }
    /// The shape to draw (kept by the caller while set), or none. Each call hands over a new
    /// shape, also at the address of the one before: nothing drawn of that one is kept.
    void SetGeometry(const readers::MapGeometry* geometry) {
        m_geometry = geometry;
        ++m_geometryGeneration;
        update();
    }
    /// The selected list rows of `kind`, ascending.
    void SetSelected(core::SpawnKind kind, std::vector<int> rows);
    bool IsSelected(const Marker& marker) const;

    const OverviewView& View() const { return m_view; }
    void SetView(const OverviewView& view);
    /// Shows everything there is to show, with a margin.
    void Fit();
    /// True once the user moved or zoomed the picture.
    bool Moved() const { return m_moved; }

    /// Markers drawn once, with their count, where many fall on the same few pixels.
    struct Cluster {
        QPointF At; ///< its middle, in widget pixels
        double Radius;
        std::vector<Marker> Members;
    };
    /// The clusters of the picture as it is drawn now.
    std::vector<Cluster> Clusters() const;
    /// The cluster drawn topmost at `point` (widget pixels), or nothing.
    std::optional<Cluster> ClusterAt(QPointF point) const;
    /// A name drawn beside its marker: the marker and the box of the name (widget pixels).
    struct PlacedName {
        Marker Of;
        QRectF Box;
    };
    /// The names of the picture as it is drawn now; never two overlap.
    std::vector<PlacedName> PlacedNames() const;
    /// The radius `marker` is drawn with now, or 0 where it is not drawn on its own (outside the
    /// picture, or in a cluster).
    double MarkerRadius(const Marker& marker) const;

    /// The map units between the lines of the grid at this zoom (a power of two).
    double GridUnits() const;
    /// What the corner of the picture shows: the map coordinates of the cursor (while it is over
    /// the picture) above the scale, "grid 256 units".
    QString CornerText() const;

    /// The marker drawn topmost at `point` (widget pixels), or nothing: also nothing where a
    /// cluster is drawn over the markers there.
    std::optional<Marker> MarkerAt(QPointF point) const;
    /// Every marker inside `rect` (widget pixels).
    std::vector<Marker> MarkersIn(const QRectF& rect) const;
    /// The centre of `marker` in widget pixels.
    QPointF ScreenOf(const Marker& marker) const {
        return m_view.ToScreen(marker.Map.x(), marker.Map.y(), size());
    }
    /// The names a tooltip at `point` shows: of every marker under it, those of a cluster too.
    QString NamesAt(QPointF point) const;
    /// Brings the selected markers of `kind` (nothing: of both kinds) into view when one of them
    /// is outside it.
    void BringIntoView(std::optional<core::SpawnKind> kind = std::nullopt);

    /// Draws `overlay` (kept by the caller until taken out) over the picture, after those added
    /// before it.
    void AddOverlay(OverviewOverlay* overlay);
    void RemoveOverlay(OverviewOverlay* overlay);

    /// A click (with its keyboard modifiers) on a marker, and a rubber band over markers.
    std::function<void(const Marker& marker, Qt::KeyboardModifiers modifiers)> MarkerClicked;
    std::function<void(const std::vector<Marker>& markers, Qt::KeyboardModifiers modifiers)>
        BandSelected;
    /// A click on the count of a cluster: its markers.
    std::function<void(const std::vector<Marker>& markers, Qt::KeyboardModifiers modifiers)>
        ClusterClicked;
    /// The uniquename of a marker, for tooltips and labels.
    std::function<QString(const Marker& marker)> NameOf;
    /// The colour a marker is filled with while not selected; unset, the colour of its kind
    /// (KindColour). Its outline is a darker shade of it. Call update() when the colours change.
    std::function<QColor(const Marker& marker)> ColourOf;
    /// The colour of the markers of a kind, as drawn without ColourOf.
    static QColor KindColour(core::SpawnKind kind);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Corner;

    /// Puts the scale into what a screen reader hears of the picture.
    void TellScale();

    /// The markers in the order they are drawn (the last one on top), and where they stand in
    /// the picture as it is now.
    struct Layout {
        std::vector<const Marker*> Order;
        MarkerLayout Markers;
        std::vector<std::size_t> IndexOf; ///< by marker of m_markers: its place in Order
        std::vector<PlacedName> Names;
        std::vector<std::size_t> NameIndex; ///< by name: its marker's place in m_markers
        bool NamesPlaced = false;
        QSize Size;
        OverviewView View;
        bool Valid = false;
    };
    const Layout& CurrentLayout() const;
    const Layout& CurrentLayoutWithNames() const;
    void Relayout() { m_layout.Valid = false; }
    /// The box of the name of marker `index` of m_markers drawn from its baseline, and its text.
    const QRectF& NameTextOf(std::size_t index) const;
    /// A size no larger than that of NameTextOf, found without measuring the name.
    QSizeF NameLeastOf(std::size_t index) const;
    /// Forgets the names measured in another font.
    void FollowFont() const;
    QString ShownName(const Marker& marker) const;
    /// The fill of a cluster: that of its markers when they share one, else a grey.
    QColor ClusterColour(const MarkerCluster& cluster, const Layout& layout) const;
    const QImage& ClusterSprite(std::size_t count, double radius, QColor fill);
    /// The index in the layout's order of the marker drawn topmost at `point`, and the cluster
    /// drawn topmost there, when that is above any marker.
    std::optional<std::size_t> SingleAt(QPointF point, const Layout& layout) const;
    std::optional<std::size_t> ClusterIndexAt(QPointF point, const Layout& layout) const;
    void DrawGrid(QImage& image) const;
    /// The cursor over the picture, or none; the corner follows it.
    void MoveCursor(std::optional<QPointF> at);
    void DrawNamesAndOverlays(QPainter& painter, const Layout& layout);
    void ZoomAt(QPointF point, double factor);
    void PanBy(QPointF pixels);
    /// The box around the shape and the markers, in map units; none when there is neither.
    std::optional<QRectF> Bounds() const;
    /// The overlay whose area holds `point`, the last added first; or none.
    OverviewOverlay* OverlayAt(QPointF point) const;

    std::vector<Marker> m_markers;
    std::vector<int> m_selected[2]; ///< by kind, ascending rows
    const readers::MapGeometry* m_geometry = nullptr;
    OverviewView m_view;
    bool m_moved = false;
    bool m_space = false;
    bool m_panning = false;
    bool m_pressed = false;
    QPointF m_pressAt;
    QPointF m_lastAt;
    QRubberBand* m_band = nullptr;
    EdgeLayer m_edges;
    std::uint64_t m_geometryGeneration = 1; ///< counts the shapes set
    QImage m_picture; ///< the edges as last drawn, reused while the view and the shape stay
    OverviewView m_pictureView;
    std::uint64_t m_pictureGeneration = 0; ///< the shape m_picture and m_edges were made of
    std::vector<OverviewOverlay*> m_overlays;
    std::unique_ptr<Corner> m_corner; ///< the cursor's coordinates and the scale
    std::optional<QPointF> m_cursor;  ///< over the picture
    mutable Layout m_layout;
    mutable std::vector<QRectF> m_nameText;  ///< by marker of m_markers; null until measured
    mutable std::vector<QSizeF> m_nameLeast; ///< by marker of m_markers; invalid until found
    mutable QFont m_namesFont;               ///< the font they were measured in
    mutable double m_narrowest = 0;          ///< the narrowest ASCII letter in it
    mutable double m_nameHeight = 0;         ///< the height of its whole font
    MarkerSprites m_sprites;
    std::unordered_map<std::uint64_t, QImage> m_clusterSprites;
    QImage m_frame; ///< the picture with the markers, as last drawn
    bool m_frameDrawn = false;
    QRect m_cornerDirty; ///< the part of the picture only the corner's change asks to draw
    OverviewOverlay* m_pressedOverlay = nullptr; ///< the one a left press went to
};

} // namespace tambrix::ui
