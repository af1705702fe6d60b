#pragma once

#include "core/MapState.h"
#include "readers/MapGeometry.h"
#include "readers/Origins.h"
#include "ui/overview/OverviewCanvas.h"
#include "ui/overview/OverviewColouring.h"

#include <QRect>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class QLabel;

namespace tambrix::ui {

class SpawnEditGroup;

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
    /// The colours of the markers and their legend (View > Colour By).
    OverviewColouring& Colouring() const { return *m_colouring; }
    /// The spawn points' values changed (an edit, an import, a step taken back or made again):
    /// the colours and the legend follow them.
    void ValuesChanged();
    /// Spawn points with no position, of both kinds.
    int WithoutPosition() const { return m_withoutPosition; }

    /// Selects the spawn points of `markers` in their lists, as a rubber band or a click on a
    /// cluster does: in each list that holds some of them, those (with Ctrl or Shift, added to
    /// the selection there); a list that holds none keeps its selection.
    void SelectMarkers(const std::vector<OverviewCanvas::Marker>& markers,
                       Qt::KeyboardModifiers modifiers);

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
    /// Selects the spawn points of a legend entry in the list of its kind, as a list click does.
    void SelectLegendEntry(const LegendEntry& entry);
    void SelectFromMarker(const OverviewCanvas::Marker& marker, Qt::KeyboardModifiers modifiers);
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
    std::unique_ptr<OverviewColouring> m_colouring; ///< goes before the canvas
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
