#pragma once

#include "core/MapState.h"
#include "readers/MapGeometry.h"
#include "readers/Origins.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class QLabel;
class QRubberBand;

namespace tambrix::ui {

class SpawnEditGroup;

/// How the overview looks at the map: the map point at the middle of the picture and the pixels
/// per map unit. X grows to the right and Y upwards, as in the map editor's top view.
struct OverviewView {
    double CentreX = 0;
    double CentreY = 0;
    double Scale = 1;

    QPointF ToScreen(double x, double y, QSize size) const {
        return {size.width() / 2.0 + (x - CentreX) * Scale,
                size.height() / 2.0 - (y - CentreY) * Scale};
    }
    QPointF ToMap(QPointF screen, QSize size) const {
        return {CentreX + (screen.x() - size.width() / 2.0) / Scale,
                CentreY - (screen.y() - size.height() / 2.0) / Scale};
    }
};

/// The box of `name` drawn from a baseline at y = 0: from the left of its first letter to the end
/// of its advance, and from the top to the bottom of the whole font, widened to any ink beyond it
/// (an underscore may sit below the font's descent). In whole pixels.
QRectF NameTextBox(const QFontMetricsF& metrics, const QString& name);

/// Where the name of a marker centred at `at`, of `radius` pixels, stands in a picture of
/// `picture` pixels: a box of `text` beside the marker, to its right, or to its left where the
/// right would run out of the picture; moved up or down as far as it takes to stay inside.
QRectF NameBox(QPointF at, double radius, QSizeF text, QSize picture);

/// Draws every edge seen through `view` into `image` (32-bit pixels, or 8-bit grey ones that take
/// the grey of `colour`) as a line of one pixel in `colour`. Edges outside the picture are passed
/// over, edges within one pixel set that pixel. The picture is drawn in bands of rows, each from
/// the edges that cross it; large sets on as many threads as the program may run at once.
void DrawEdges(QImage& image, const OverviewView& view, const std::vector<readers::Segment2>& edges,
               QRgb colour);

/// The edges of a map as the overview draws them, frame after frame. Seen from far out, where a
/// pixel of the view holds many map units, a large set is drawn from a finer picture made once
/// (level of detail): every pixel of the view that covers a line of that picture shows a line, so
/// nothing thin goes missing.
class EdgeLayer {
public:
    /// Edges from this many on are drawn through the finer picture when seen from far out.
    static constexpr std::size_t DetailFrom = 200000;
    /// The long side of the finer picture, in pixels.
    static constexpr int DetailPixels = 4096;

    /// The edges to draw (kept by the caller while set) and the box around them.
    void SetEdges(const std::vector<readers::Segment2>* edges, const readers::Extent2& extent);
    /// Draws the edges seen through `view` into `image` (32-bit pixels, already filled).
    void Draw(QImage& image, const OverviewView& view, QRgb colour);
    /// True when the last Draw went through the finer picture.
    bool DrewDetail() const { return m_drewDetail; }

private:
    const std::vector<readers::Segment2>* m_edges = nullptr;
    readers::Extent2 m_extent;
    QImage m_detail; ///< one byte a pixel, made on the first far view
    OverviewView m_detailView;
    QRgb m_detailColour = 0;
    bool m_drewDetail = false;
};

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
    /// Brings the selected markers of `kind` into view when one of them is outside it.
    void BringIntoView(core::SpawnKind kind);

    /// A click (with its keyboard modifiers) on a marker, and a rubber band over markers.
    std::function<void(const Marker& marker, Qt::KeyboardModifiers modifiers)> MarkerClicked;
    std::function<void(const std::vector<Marker>& markers, Qt::KeyboardModifiers modifiers)>
        BandSelected;
    /// The uniquename of a marker, for tooltips and labels.
    std::function<QString(const Marker& marker)> NameOf;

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
};

/// The frame of a window whose frame is `size`, placed beside `main` (the main window's frame)
/// within `area`, `lists` being the frames of the main window's spawn lists: to the right, top
/// edges aligned; where the right has no room for `least` pixels, to the left; where neither side
/// has, at the right edge of the area below the lists or above them, where there is more room,
/// its height shrunk to that room. Beside the main window the width shrinks to the room there,
/// never below `least`.
QRect FrameBeside(const QRect& main, const QRect& lists, QSize size, int least, const QRect& area);

/// Where the overview's frame opens: where it stood last, relative to the main window,
/// `remembered` (its top-left from the top-left of `main`, and its frame's size; empty when none
/// is), moved inside `area`; beside the main window as FrameBeside places a frame of `size`
/// when nothing is remembered or when that place would cover the spawn lists, `lists`.
QRect OverviewFrame(const QRect& main, const QRect& lists, const QRect& remembered, QSize size,
                    int least, const QRect& area);

/// Reads the shape of the map at a path, of a kind, until told to stop (as
/// readers::ReadMapGeometryFile does). Runs on a thread of its own.
using GeometryReader = std::function<core::Result<readers::GeometryReading>(
    const std::filesystem::path&, readers::MapKind, std::stop_token)>;

/// The Map Overview window: the open map from above with every spawn point on it, linked both
/// ways with the spawn lists of the main window. It reads the map's shape from the file on a
/// thread of its own when it opens, so that the spawn points show at once.
///
/// Nothing waits for that reading. Showing another map, or closing the window, tells the reading
/// to stop and lets it end on its own; whatever it still gives is dropped.
class MapOverview : public QWidget {
    Q_OBJECT

public:
    MapOverview(const core::MapState& state, SpawnEditGroup& weapons, SpawnEditGroup& items,
                QWidget* mainWindow);
    ~MapOverview() override;

    /// Shows the open map: its spawn points now, its shape once read.
    void ShowMap();
    /// Reads the shapes with `reader` from the next ShowMap on; by default
    /// readers::ReadMapGeometryFile.
    void SetGeometryReader(GeometryReader reader) { m_readGeometry = std::move(reader); }
    /// Tells whether the map's file still holds the bytes the open reading was read from (as the
    /// main window knows from their hash). A reading brought back by Undo or Redo keeps only its
    /// spawn points' text, which is then never that of the file: the file is taken as unchanged
    /// when this says so.
    void SetFileHoldsTheReading(std::function<bool()> holds) {
        m_fileHoldsReading = std::move(holds);
    }
    /// True while the map's shape is being read.
    bool GeometryPending() const { return !m_geometryDone; }
    /// The readings of shapes still running in the program, also those of overviews closed or
    /// moved on to another map since: they end on their own, soon after being told to stop.
    static int ReadingsRunning();
    /// The shape shown, once read.
    const readers::MapGeometry* Geometry() const { return m_geometry ? &*m_geometry : nullptr; }
    OverviewCanvas* Canvas() const { return m_canvas; }
    /// Spawn points with no position, of both kinds.
    int WithoutPosition() const { return m_withoutPosition; }

    /// Remembers where the window stands, relative to the main window, for the next time it
    /// opens; also in a later run.
    void RememberPlace();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    /// Where the threads of the readings hand over their results: this window while it exists.
    struct Handover;

    void StartReading();
    void StopReading();
    void ReadingDone(std::uint64_t generation, std::uint64_t revision,
                     core::Result<readers::GeometryReading> reading);
    void UpdateSelection(core::SpawnKind kind);
    void SelectFromMarker(const OverviewCanvas::Marker& marker, Qt::KeyboardModifiers modifiers);
    void SelectFromBand(const std::vector<OverviewCanvas::Marker>& markers,
                        Qt::KeyboardModifiers modifiers);
    SpawnEditGroup& Group(core::SpawnKind kind) const {
        return kind == core::WeaponKind ? m_weapons : m_items;
    }
    void PlaceBesideMainWindow();
    /// The main window's frame, and the frame of the window itself once shown; its margins as
    /// the frame of the main window has them before that.
    QMargins FrameMargins() const;
    void ShowNote();

    const core::MapState& m_state;
    SpawnEditGroup& m_weapons;
    SpawnEditGroup& m_items;
    QWidget* m_mainWindow;
    OverviewCanvas* m_canvas;
    QLabel* m_noPosition;
    QLabel* m_note;
    std::optional<readers::MapGeometry> m_geometry;
    QString m_readError;
    bool m_changed = false;
    GeometryReader m_readGeometry;
    std::function<bool()> m_fileHoldsReading;
    std::shared_ptr<Handover> m_handover;
    std::stop_source m_stop; ///< of the reading in progress
    std::uint64_t m_generation =
        0; ///< counts the readings started; a result of an earlier one is late
    bool m_geometryDone = true;
    int m_withoutPosition = 0;
    bool m_placed = false;
};

} // namespace tambrix::ui
