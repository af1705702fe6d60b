#include "ui/overview/OverviewColouring.h"

#include "ui/overview/LegendPanel.h"
#include "ui/overview/OverviewCanvas.h"
#include "ui/overview/OverviewOverlay.h"

#include <QEvent>

#include <algorithm>
#include <utility>

namespace tambrix::ui {

namespace {

/// The legend's gap to the edges of the picture.
constexpr int LegendMargin = 6;

} // namespace

/// The part of the picture the legend covers, so that the canvas keeps names out of it; the
/// legend, a widget of its own, draws itself and takes its own clicks.
class OverviewColouring::LegendArea final : public OverviewOverlay {
public:
    explicit LegendArea(const QWidget& legend) : m_legend(legend) {}
    QRectF Area(QSize) const override {
        return m_legend.isVisible() ? QRectF(m_legend.geometry()) : QRectF();
    }
    void Paint(QPainter&, QSize) override {}

private:
    const QWidget& m_legend;
};

OverviewColouring::OverviewColouring(const core::MapState& state, OverviewCanvas& canvas,
                                     std::function<void(const LegendEntry& entry)> select)
    : m_state(state), m_canvas(canvas), m_legend(new LegendPanel(&canvas)),
      m_area(std::make_unique<LegendArea>(*m_legend)) {
    m_legend->EntryClicked = std::move(select);
    m_legend->hide();
    m_canvas.AddOverlay(m_area.get());
    m_canvas.installEventFilter(this);
}

OverviewColouring::~OverviewColouring() {
    m_canvas.removeEventFilter(this);
    m_canvas.RemoveOverlay(m_area.get());
}

void OverviewColouring::SetSources(const core::PickLists* lists, int leastDelay,
                                   int greatestDelay) {
    m_lists = lists;
    // Settings may count down (min above max): the ramp still runs from the least delay.
    m_least = std::min(leastDelay, greatestDelay);
    m_greatest = std::max(leastDelay, greatestDelay);
    Update();
}

void OverviewColouring::SetColourBy(ColourBy by) {
    m_by = by;
    Update();
}

void OverviewColouring::Update() {
    const bool any = m_state.SpawnCount(core::WeaponKind) + m_state.SpawnCount(core::ItemKind) > 0;
    if (m_by == ColourBy::Entry) {
        m_entries = m_lists != nullptr ? EntryColours(m_state, *m_lists)
                                       : EntryColours(m_state, core::PickLists{});
    } else {
        m_entries = EntryColours();
    }
    std::array<std::vector<QRgb>, 2> rowColours;
    for (const core::SpawnKind kind : {core::WeaponKind, core::ItemKind}) {
        std::vector<QRgb>& colours = rowColours[static_cast<std::size_t>(kind)];
        const std::vector<core::SpawnSlot>& table = m_state.Table(kind);
        const std::size_t count = m_by == ColourBy::Kind ? 0 : m_state.SpawnCount(kind);
        colours.resize(count);
        for (std::size_t row = 0; row < count; ++row) {
            colours[row] = m_by == ColourBy::Entry
                               ? m_entries.ColourOf(kind, table[row].Choice)
                               : DelayColour(table[row].Delay, m_least, m_greatest);
        }
    }
    // A change that leaves every colour as it is (a delay while coloured by entry) draws nothing
    // anew: on a large map a frame costs more than the change.
    const bool recoloured = m_by != m_paintedBy || rowColours != m_rowColours;
    m_rowColours = std::move(rowColours);
    m_paintedBy = m_by;
    if (m_by == ColourBy::Kind) {
        m_canvas.ColourOf = nullptr;
    } else {
        m_canvas.ColourOf = [this](const OverviewCanvas::Marker& marker) {
            const std::vector<QRgb>& colours = m_rowColours[static_cast<std::size_t>(marker.Kind)];
            const auto row = static_cast<std::size_t>(marker.Row);
            return row < colours.size() ? QColor::fromRgb(colours[row])
                                        : OverviewCanvas::KindColour(marker.Kind);
        };
    }

    // The legend is made anew only when what it shows changed: most edits leave it as it is.
    const std::array<std::vector<LegendEntry>, 2> entries = {m_entries.Entries(core::ItemKind),
                                                             m_entries.Entries(core::WeaponKind)};
    const std::array<int, 2> range = {m_least, m_greatest};
    if (m_by != m_shownBy || entries != m_shownEntries || any != m_shownAny ||
        range != m_shownRange) {
        if (m_by == ColourBy::Entry) {
            m_legend->ShowEntries(m_entries);
        } else if (m_by == ColourBy::Delay) {
            m_legend->ShowDelays(m_least, m_greatest);
        } else {
            m_legend->ShowNothing();
        }
        m_shownBy = m_by;
        m_shownEntries = entries;
        m_shownAny = any;
        m_shownRange = range;
        m_legend->setVisible(m_by != ColourBy::Kind && any);
        PlaceLegend();
    }
    if (recoloured) {
        m_canvas.update();
    }
}

void OverviewColouring::PlaceLegend() {
    if (!m_legend->isVisibleTo(&m_canvas)) {
        return;
    }
    const QSize wanted = m_legend->sizeHint();
    const int height = std::min(wanted.height(), m_canvas.height() - 2 * LegendMargin);
    const int width = std::min(wanted.width(), m_canvas.width() / 2);
    const QRect place(m_canvas.width() - LegendMargin - width, LegendMargin, width,
                      std::max(height, 0));
    if (place != m_legend->geometry()) {
        m_legend->setGeometry(place);
        // Names are placed anew around the legend's new area.
        m_canvas.RemoveOverlay(m_area.get());
        m_canvas.AddOverlay(m_area.get());
    }
    m_legend->raise();
}

bool OverviewColouring::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_canvas && event->type() == QEvent::Resize) {
        PlaceLegend();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tambrix::ui
