#pragma once

#include "readers/MapGeometry.h"
#include "ui/overview/OverviewView.h"

#include <QImage>

#include <cstddef>
#include <vector>

namespace tambrix::ui {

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

} // namespace tambrix::ui
