#pragma once

#include "core/MapState.h"
#include "core/SettingsStore.h"
#include "ui/overview/MarkerColours.h"
#include "ui/overview/MarkerLegend.h"

#include <QObject>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace tambrix::ui {

class LegendPanel;
class OverviewCanvas;

/// The colours of the Map Overview's markers and the legend that tells them, as View > Colour By
/// chooses: it gives the canvas the colour of each marker and keeps the legend in the picture's
/// top-right corner, both following the spawn points' values whenever told of a change.
class OverviewColouring : public QObject {
    Q_OBJECT

public:
    /// Colours the markers of `canvas`, which shows the spawn points of `state`, and puts the
    /// legend on it; it goes before the canvas does. A click on an entry of the legend goes to
    /// `select`.
    OverviewColouring(const core::MapState& state, OverviewCanvas& canvas,
                      std::function<void(const LegendEntry& entry)> select);
    ~OverviewColouring() override;

    /// The pick lists that name the entries (kept by the caller while set; none: no names) and
    /// the two ends of the settings' delays, in either order.
    void SetSources(const core::PickLists* lists, int leastDelay, int greatestDelay);
    void SetColourBy(ColourBy by);
    ColourBy By() const { return m_by; }
    /// The spawn points' values changed, or another map is shown: colours and legend anew.
    void Update();

    LegendPanel* Legend() const { return m_legend; }
    /// The entries' colours and counts as last updated.
    const EntryColours& Entries() const { return m_entries; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class LegendArea;

    void PlaceLegend();

    const core::MapState& m_state;
    OverviewCanvas& m_canvas;
    LegendPanel* m_legend;
    std::unique_ptr<LegendArea> m_area;
    const core::PickLists* m_lists = nullptr;
    int m_least = 0;
    int m_greatest = 0;
    ColourBy m_by = ColourBy::Kind;
    EntryColours m_entries;
    std::array<std::vector<QRgb>, 2> m_rowColours; ///< by kind, then by list row
    ColourBy m_paintedBy = ColourBy::Kind;         ///< the colouring m_rowColours were made for
    /// What the legend shows, to leave it as it is when a change does not touch it.
    std::array<std::vector<LegendEntry>, 2> m_shownEntries;
    ColourBy m_shownBy = ColourBy::Kind; ///< Kind: nothing shown yet
    bool m_shownAny = false;
    std::array<int, 2> m_shownRange = {0, 0};
};

} // namespace tambrix::ui
