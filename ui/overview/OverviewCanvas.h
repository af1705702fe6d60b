#pragma once

#include "core/MapState.h"
#include "readers/MapGeometry.h"
#include "ui/overview/EdgeLayer.h"
#include "ui/overview/OverviewView.h"

#include <QColor>
#include <QFontMetricsF>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QRubberBand;

namespace tambrix::ui {

class OverviewOverlay;

/// The box of `name` drawn from a baseline at y = 0: from the left of its first letter to the end
/// of its advance, and from the top to the bottom of the whole font, widened to any ink beyond it
/// (an underscore may sit below the font's descent). In whole pixels.
QRectF NameTextBox(const QFontMetricsF& metrics, const QString& name);

/// Where the name of a marker centred at `at`, of `radius` pixels, stands in a picture of
/// `picture` pixels: a box of `text` beside the marker, to its right, or to its left where the
/// right would run out of the picture; moved up or down as far as it takes to stay inside.
QRectF NameBox(QPointF at, double radius, QSizeF text, QSize picture);

/// The picture of the Map Overview: the map's shape, its other entities and its spawn points,
/// with the mouse and the keys that move it and select spawn points.
class OverviewCanvas : public QWidget {
    Q_OBJECT

public:
    explicit OverviewCanvas(QWidget* parent = nullptr);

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
    /// The names of the spawn points shown beside their markers from this many pixels per unit.
    static constexpr double NameScale = 0.3;

    /// The marker drawn topmost at `point` (widget pixels), or nothing.
    std::optional<Marker> MarkerAt(QPointF point) const;
    /// Every marker inside `rect` (widget pixels).
    std::vector<Marker> MarkersIn(const QRectF& rect) const;
    /// The centre of `marker` in widget pixels.
    QPointF ScreenOf(const Marker& marker) const {
        return m_view.ToScreen(marker.Map.x(), marker.Map.y(), size());
    }
    /// The names a tooltip at `point` shows: of every marker under it.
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

private:
    /// The markers in the order they are drawn: the last one is on top.
    std::vector<const Marker*> DrawOrder() const;
    double MarkerRadius(const Marker& marker) const;
    void ZoomAt(QPointF point, double factor);
    void PanBy(QPointF pixels);
    QRectF Bounds() const;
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
    OverviewOverlay* m_pressedOverlay = nullptr; ///< the one a left press went to
};

} // namespace tambrix::ui
