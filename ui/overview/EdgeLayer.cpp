#include "ui/overview/EdgeLayer.h"

#include "ui/overview/EdgeRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace tambrix::ui {
namespace {

/// A pixel of the finer picture of far views without a line, and one with.
constexpr std::uint8_t DetailEmpty = 0;
constexpr QRgb DetailLine = 0xFFFFFFFFu;

} // namespace

void EdgeLayer::SetEdges(const std::vector<readers::Segment2>* edges,
                         const readers::Extent2& extent) {
    m_edges = edges;
    m_extent = extent;
    m_detail = QImage();
}

void EdgeLayer::Draw(QImage& image, const OverviewView& view, QRgb colour) {
    m_drewDetail = false;
    if (m_edges == nullptr || m_edges->empty() || image.isNull()) {
        return;
    }
    const double width = static_cast<double>(m_extent.MaxX) - m_extent.MinX;
    const double height = static_cast<double>(m_extent.MaxY) - m_extent.MinY;
    const double detailScale = DetailPixels / std::max({width, height, 1.0});
    if (m_edges->size() < DetailFrom || m_extent.Empty || view.Scale >= detailScale) {
        DrawEdges(image, view, *m_edges, colour);
        return;
    }
    if (m_detail.isNull() || m_detailColour != colour) {
        const int w = std::max(1, static_cast<int>(std::ceil(width * detailScale)) + 2);
        const int h = std::max(1, static_cast<int>(std::ceil(height * detailScale)) + 2);
        m_detail = QImage(w, h, QImage::Format_Grayscale8);
        m_detail.fill(DetailEmpty);
        m_detailView.CentreX = (static_cast<double>(m_extent.MinX) + m_extent.MaxX) / 2;
        m_detailView.CentreY = (static_cast<double>(m_extent.MinY) + m_extent.MaxY) / 2;
        m_detailView.Scale = detailScale;
        DrawEdges(m_detail, m_detailView, *m_edges, DetailLine);
        m_detailColour = colour;
    }
    // Every pixel of the view takes a line when one of the finer pixels it covers holds one.
    const int targetWidth = image.width();
    const int targetHeight = image.height();
    const QSize detailSize = m_detail.size();
    const double ratio = detailScale / view.Scale; // finer pixels per view pixel, above 1
    // Where view pixel (0, 0) starts in the finer picture.
    const QPointF origin =
        m_detailView.ToScreen(view.ToMap(QPointF(0, 0), image.size()).x(),
                              view.ToMap(QPointF(0, 0), image.size()).y(), detailSize);
    const std::uint8_t* detail = m_detail.constBits();
    const qsizetype detailStride = m_detail.bytesPerLine();
    auto* target = reinterpret_cast<QRgb*>(image.bits());
    const qsizetype targetStride = image.bytesPerLine() / 4;
    // The view columns and rows that the finer picture covers, and the finer span of each.
    const int firstX = std::max(0, static_cast<int>(std::floor(-origin.x() / ratio)));
    const int lastX = std::min(
        targetWidth - 1, static_cast<int>(std::ceil((detailSize.width() - origin.x()) / ratio)));
    const int firstY = std::max(0, static_cast<int>(std::floor(-origin.y() / ratio)));
    const int lastY = std::min(
        targetHeight - 1, static_cast<int>(std::ceil((detailSize.height() - origin.y()) / ratio)));
    std::vector<std::pair<int, int>> columns;
    for (int x = firstX; x <= lastX; ++x) {
        const int from = std::max(0, static_cast<int>(std::floor(origin.x() + x * ratio)));
        const int to = std::min(detailSize.width(),
                                static_cast<int>(std::floor(origin.x() + (x + 1) * ratio)));
        columns.emplace_back(from, std::max(from + 1, to));
    }
    if (columns.empty()) {
        m_drewDetail = true;
        return;
    }
    // The finer columns any view column reads, and for each view row the finer rows it covers
    // laid over each other: a finer pixel of `covered` holds a line when one of those rows does.
    const int spanFrom = columns.front().first;
    const int spanTo = std::min(detailSize.width(), columns.back().second);
    std::vector<std::uint8_t> covered(static_cast<std::size_t>(std::max(0, spanTo - spanFrom)));
    for (int y = firstY; y <= lastY && spanFrom < spanTo; ++y) {
        const int from = std::max(0, static_cast<int>(std::floor(origin.y() + y * ratio)));
        const int to = std::min(
            detailSize.height(),
            std::max(from + 1, static_cast<int>(std::floor(origin.y() + (y + 1) * ratio))));
        if (from >= detailSize.height()) {
            continue;
        }
        std::uint8_t* over = covered.data();
        std::copy_n(detail + static_cast<qsizetype>(from) * detailStride + spanFrom, covered.size(),
                    over);
        for (int dy = from + 1; dy < to; ++dy) {
            const std::uint8_t* source =
                detail + static_cast<qsizetype>(dy) * detailStride + spanFrom;
            for (std::size_t dx = 0; dx < covered.size(); ++dx) {
                over[dx] |= source[dx];
            }
        }
        QRgb* row = target + static_cast<qsizetype>(y) * targetStride;
        for (int x = firstX; x <= lastX; ++x) {
            const auto [left, right] = columns[static_cast<std::size_t>(x - firstX)];
            const int end = std::min(right, spanTo);
            bool line = false;
            for (int dx = left; dx < end && !line; ++dx) {
                line = over[dx - spanFrom] != DetailEmpty;
            }
            if (line) {
                row[x] = colour;
            }
        }
    }
    m_drewDetail = true;
}

} // namespace tambrix::ui
