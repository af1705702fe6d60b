#include "ui/overview/MapOverview.h"

#include "ui/mainwindow/SpawnEditGroup.h"
#include "ui/mainwindow/UserPrefs.h"
#include "ui/platform/FilePaths.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRubberBand>
#include <QScreen>
#include <QThread>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <thread>

namespace tambrix::ui {
namespace {

/// The narrowest the overview is made to fit beside the main window rather than over it.
constexpr int LeastBesideWidth = 360;

// Colours told apart also by colour-blind users (blue and orange), and shapes on top: weapons
// are triangles, items circles.
const QColor WeaponColour(213, 94, 0);
const QColor ItemColour(0, 114, 178);
const QColor SelectedFill(240, 228, 66);
const QColor EntityColour(150, 150, 150);
constexpr QRgb EdgeColour = qRgb(96, 96, 96);
constexpr QRgb Background = qRgb(250, 250, 247);
constexpr double MarkerRadiusPixels = 6;
constexpr double SelectedRadiusPixels = 9;
/// A pixel of the finer picture of far views without a line, and one with.
constexpr std::uint8_t DetailEmpty = 0;
constexpr QRgb DetailLine = 0xFFFFFFFFu;
/// Edges drawn on one thread before more are worth starting.
constexpr std::size_t EdgesPerThread = 100000;
/// The bytes of a band of the picture drawn at a time.
constexpr std::size_t BandBytes = std::size_t{1} << 20;

struct Band {
    int Top;
    int Bottom; ///< one past
};

/// One line from (x0, y0) to (x1, y1) into the pixels of rows band.Top to band.Bottom - 1.
template <class Pixel>
void LineInBand(Pixel* bits, qsizetype stride, int width, Band band, int x0, int y0, int x1, int y1,
                Pixel colour) {
    if (y0 == y1) {
        if (y0 < band.Top || y0 >= band.Bottom) {
            return;
        }
        const int a = std::max(0, std::min(x0, x1));
        const int b = std::min(width - 1, std::max(x0, x1));
        Pixel* row = bits + static_cast<qsizetype>(y0) * stride;
        for (int x = a; x <= b; ++x) {
            row[x] = colour;
        }
        return;
    }
    if (x0 == x1) {
        if (x0 < 0 || x0 >= width) {
            return;
        }
        const int a = std::max(band.Top, std::min(y0, y1));
        const int b = std::min(band.Bottom - 1, std::max(y0, y1));
        for (int y = a; y <= b; ++y) {
            bits[static_cast<qsizetype>(y) * stride + x0] = colour;
        }
        return;
    }
    // Bresenham, from the top end down, stopping once below the band.
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if (y1 < band.Top || y0 >= band.Bottom) {
        return;
    }
    const int dx = std::abs(x1 - x0);
    const int sx = x0 < x1 ? 1 : -1;
    const int dy = -(y1 - y0);
    int err = dx + dy;
    int x = x0;
    int y = y0;
    while (true) {
        if (y >= band.Bottom) {
            return;
        }
        if (y >= band.Top && x >= 0 && x < width) {
            bits[static_cast<qsizetype>(y) * stride + x] = colour;
        }
        if (x == x1 && y == y1) {
            return;
        }
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            ++y;
        }
    }
}

/// An edge in picture pixels, its ends cut to a box a little larger than the picture.
struct PixelLine {
    int X0, Y0, X1, Y1;
};

/// The edges seen through `view` in a picture of `width` x `height` pixels, as lines of its
/// pixels, added to `lines`; edges outside the picture are passed over.
void LinesInView(const OverviewView& view, int width, int height, const readers::Segment2* begin,
                 const readers::Segment2* end, std::vector<PixelLine>& lines) {
    // The part of the map the picture shows, with a pixel around, to pass over edges cheaply.
    const double left = view.CentreX - (width / 2.0 + 1) / view.Scale;
    const double right = view.CentreX + (width / 2.0 + 1) / view.Scale;
    const double top = view.CentreY + (height / 2.0 + 1) / view.Scale;
    const double bottom = view.CentreY - (height / 2.0 + 1) / view.Scale;
    const double halfWidth = width / 2.0;
    const double halfHeight = height / 2.0;
    const double limit = 1 << 20; // pixel coordinates far out are cut before they overflow
    for (const readers::Segment2* edge = begin; edge != end; ++edge) {
        if (std::max(edge->A.X, edge->B.X) < left || std::min(edge->A.X, edge->B.X) > right ||
            std::max(edge->A.Y, edge->B.Y) < bottom || std::min(edge->A.Y, edge->B.Y) > top) {
            continue;
        }
        double ax = halfWidth + (edge->A.X - view.CentreX) * view.Scale;
        double ay = halfHeight - (edge->A.Y - view.CentreY) * view.Scale;
        double bx = halfWidth + (edge->B.X - view.CentreX) * view.Scale;
        double by = halfHeight - (edge->B.Y - view.CentreY) * view.Scale;
        if (std::fabs(ax) > limit || std::fabs(ay) > limit || std::fabs(bx) > limit ||
            std::fabs(by) > limit) {
            // Zoomed far in: cut the edge to a box a little larger than the picture first.
            const double box[4] = {-2.0, -2.0, width + 2.0, height + 2.0};
            double t0 = 0, t1 = 1;
            const double dx = bx - ax, dy = by - ay;
            const double p[4] = {-dx, dx, -dy, dy};
            const double q[4] = {ax - box[0], box[2] - ax, ay - box[1], box[3] - ay};
            bool outside = false;
            for (int i = 0; i < 4 && !outside; ++i) {
                if (p[i] == 0) {
                    outside = q[i] < 0;
                } else {
                    const double t = q[i] / p[i];
                    if (p[i] < 0) {
                        t0 = std::max(t0, t);
                    } else {
                        t1 = std::min(t1, t);
                    }
                    outside = t0 > t1;
                }
            }
            if (outside) {
                continue;
            }
            bx = ax + t1 * dx;
            by = ay + t1 * dy;
            ax = ax + t0 * dx;
            ay = ay + t0 * dy;
        }
        lines.push_back({static_cast<int>(std::floor(ax)), static_cast<int>(std::floor(ay)),
                         static_cast<int>(std::floor(bx)), static_cast<int>(std::floor(by))});
    }
}

/// Draws `lines` into the rows of `band`.
template <class Pixel>
void DrawBand(QImage& image, const std::vector<PixelLine>& lines, Pixel colour, Band band) {
    const int width = image.width();
    auto* bits = reinterpret_cast<Pixel*>(image.bits());
    const qsizetype stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(Pixel));
    for (const PixelLine& line : lines) {
        if (line.X0 == line.X1 && line.Y0 == line.Y1) {
            // Smaller than a pixel at this scale: the pixel stands for it.
            if (line.Y0 >= band.Top && line.Y0 < band.Bottom && line.X0 >= 0 && line.X0 < width) {
                bits[static_cast<qsizetype>(line.Y0) * stride + line.X0] = colour;
            }
            continue;
        }
        LineInBand(bits, stride, width, band, line.X0, line.Y0, line.X1, line.Y1, colour);
    }
}

QString Quoted(const std::string& name) {
    return QString::fromUtf8(QByteArray::fromStdString(name));
}

} // namespace

template <class Pixel>
void DrawAll(QImage& image, const OverviewView& view, const std::vector<readers::Segment2>& edges,
             Pixel colour) {
    // The picture is drawn in bands of rows small enough to stay in the processor's cache, each
    // from the lines that cross it only. As many threads as the program may run at once (one,
    // for a program kept to one core): each sorts the lines of its share of the edges into the
    // bands, then, once all have, draws its share of the bands.
    const auto cores = static_cast<std::size_t>(std::max(1, QThread::idealThreadCount()));
    const auto workers = std::min<std::size_t>(
        {cores, 8u, edges.size() / EdgesPerThread + 1, static_cast<std::size_t>(image.height())});
    const int width = image.width();
    const int height = image.height();
    const int rowsABand =
        std::max(16, static_cast<int>(BandBytes / static_cast<std::size_t>(image.bytesPerLine())));
    const auto bands =
        std::max(workers, static_cast<std::size_t>((height + rowsABand - 1) / rowsABand));
    const auto bandOf = [height, bands](int y) {
        return static_cast<std::size_t>(std::clamp(y, 0, height - 1)) * bands /
               static_cast<std::size_t>(height);
    };
    // By worker, then by band.
    std::vector<std::vector<std::vector<PixelLine>>> sorted(
        workers, std::vector<std::vector<PixelLine>>(bands));
    std::barrier found(static_cast<std::ptrdiff_t>(workers));
    const auto work = [&](std::size_t worker) {
        std::vector<std::vector<PixelLine>>& mine = sorted[worker];
        std::vector<PixelLine> lines;
        constexpr std::size_t piece = 4096;
        const std::size_t from = edges.size() * worker / workers;
        const std::size_t to = edges.size() * (worker + 1) / workers;
        for (std::size_t at = from; at < to; at += piece) {
            lines.clear();
            LinesInView(view, width, height, edges.data() + at,
                        edges.data() + std::min(to, at + piece), lines);
            for (const PixelLine& line : lines) {
                const int top = std::min(line.Y0, line.Y1);
                const int bottom = std::max(line.Y0, line.Y1);
                if (bottom < 0 || top >= height) {
                    continue;
                }
                for (std::size_t band = bandOf(top); band <= bandOf(bottom); ++band) {
                    mine[band].push_back(line);
                }
            }
        }
        found.arrive_and_wait();
        for (std::size_t band = worker; band < bands; band += workers) {
            const Band rows{
                static_cast<int>(band * static_cast<std::size_t>(height) / bands),
                static_cast<int>((band + 1) * static_cast<std::size_t>(height) / bands)};
            for (const std::vector<std::vector<PixelLine>>& theirs : sorted) {
                DrawBand(image, theirs[band], colour, rows);
            }
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    for (std::size_t i = 1; i < workers; ++i) {
        threads.emplace_back(work, i);
    }
    work(0);
    for (std::thread& thread : threads) {
        thread.join();
    }
}

void DrawEdges(QImage& image, const OverviewView& view, const std::vector<readers::Segment2>& edges,
               QRgb colour) {
    if (image.isNull() || edges.empty() || !(view.Scale > 0)) {
        return;
    }
    if (image.depth() == 32) {
        DrawAll<QRgb>(image, view, edges, colour);
    } else if (image.format() == QImage::Format_Grayscale8) {
        DrawAll<std::uint8_t>(image, view, edges, static_cast<std::uint8_t>(qGray(colour)));
    }
}

// ---- edges seen from far out ----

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
    for (int y = firstY; y <= lastY; ++y) {
        const int from = std::max(0, static_cast<int>(std::floor(origin.y() + y * ratio)));
        const int to = std::min(
            detailSize.height(),
            std::max(from + 1, static_cast<int>(std::floor(origin.y() + (y + 1) * ratio))));
        if (from >= detailSize.height()) {
            continue;
        }
        QRgb* row = target + static_cast<qsizetype>(y) * targetStride;
        for (int x = firstX; x <= lastX; ++x) {
            const auto [left, right] = columns[static_cast<std::size_t>(x - firstX)];
            if (left >= detailSize.width()) {
                continue;
            }
            bool line = false;
            for (int dy = from; dy < to && !line; ++dy) {
                const std::uint8_t* source = detail + static_cast<qsizetype>(dy) * detailStride;
                for (int dx = left; dx < std::min(right, detailSize.width()); ++dx) {
                    if (source[dx] != DetailEmpty) {
                        line = true;
                        break;
                    }
                }
            }
            if (line) {
                row[x] = colour;
            }
        }
    }
    m_drewDetail = true;
}

// ---- the picture ----

OverviewCanvas::OverviewCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("picOverview"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(200, 150);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_band = new QRubberBand(QRubberBand::Rectangle, this);
    m_band->setObjectName(QStringLiteral("bandOverview"));
}

void OverviewCanvas::SetMarkers(std::vector<Marker> markers) {
    m_markers = std::move(markers);
    update();
}

void OverviewCanvas::SetSelected(core::SpawnKind kind, std::vector<int> rows) {
    m_selected[kind] = std::move(rows);
    update();
}

bool OverviewCanvas::IsSelected(const Marker& marker) const {
    const std::vector<int>& rows = m_selected[marker.Kind];
    return std::binary_search(rows.begin(), rows.end(), marker.Row);
}

void OverviewCanvas::SetView(const OverviewView& view) {
    m_view = view;
    update();
}

QRectF OverviewCanvas::Bounds() const {
    readers::Extent2 extent;
    if (m_geometry != nullptr) {
        extent.Add(m_geometry->Extent);
    }
    for (const Marker& marker : m_markers) {
        extent.Add(readers::Point2{static_cast<float>(marker.Map.x()),
                                   static_cast<float>(marker.Map.y())});
    }
    if (extent.Empty) {
        return {};
    }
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

QRectF NameBox(QPointF at, double radius, QSizeF text, QSize picture) {
    constexpr double gap = 3;
    double left = at.x() + radius + gap;
    if (left + text.width() > picture.width()) {
        left = std::max(0.0, at.x() - radius - gap - text.width());
    }
    const double top = std::clamp(at.y() - text.height() / 2, 0.0,
                                  std::max(0.0, picture.height() - text.height()));
    return {QPointF(left, top), text};
}

void OverviewCanvas::Fit() {
    const QRectF bounds = Bounds();
    OverviewView view;
    if (!bounds.isNull() || bounds.width() > 0 || bounds.height() > 0) {
        view.CentreX = bounds.center().x();
        view.CentreY = bounds.center().y();
        const double w = std::max(bounds.width(), 64.0);
        const double h = std::max(bounds.height(), 64.0);
        view.Scale = std::min(width() * 0.9 / w, height() * 0.9 / h);
    } else {
        view.Scale = 0.25;
    }
    if (!(view.Scale > 0) || !std::isfinite(view.Scale)) {
        view.Scale = 0.25;
    }
    m_view = view;
    m_moved = false;
    update();
}

double OverviewCanvas::MarkerRadius(const Marker& marker) const {
    return IsSelected(marker) ? SelectedRadiusPixels : MarkerRadiusPixels;
}

std::vector<const OverviewCanvas::Marker*> OverviewCanvas::DrawOrder() const {
    // Items, then weapons, then the selected ones of both on top.
    std::vector<const Marker*> order;
    order.reserve(m_markers.size());
    for (const bool selected : {false, true}) {
        for (const core::SpawnKind kind : {core::ItemKind, core::WeaponKind}) {
            for (const Marker& marker : m_markers) {
                if (marker.Kind == kind && IsSelected(marker) == selected) {
                    order.push_back(&marker);
                }
            }
        }
    }
    return order;
}

std::optional<OverviewCanvas::Marker> OverviewCanvas::MarkerAt(QPointF point) const {
    const std::vector<const Marker*> order = DrawOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const QPointF centre = ScreenOf(**it);
        const double r = MarkerRadius(**it) + 1;
        const QPointF d = point - centre;
        if (d.x() * d.x() + d.y() * d.y() <= r * r) {
            return **it;
        }
    }
    return std::nullopt;
}

std::vector<OverviewCanvas::Marker> OverviewCanvas::MarkersIn(const QRectF& rect) const {
    std::vector<Marker> inside;
    for (const Marker& marker : m_markers) {
        if (rect.contains(ScreenOf(marker))) {
            inside.push_back(marker);
        }
    }
    return inside;
}

QString OverviewCanvas::NamesAt(QPointF point) const {
    QStringList names;
    const std::vector<const Marker*> order = DrawOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const QPointF d = point - ScreenOf(**it);
        const double r = MarkerRadius(**it) + 1;
        if (d.x() * d.x() + d.y() * d.y() <= r * r) {
            const QString name = NameOf ? NameOf(**it) : QString();
            names << (((*it)->Kind == core::WeaponKind ? QStringLiteral("Weapon: ")
                                                       : QStringLiteral("Item: ")) +
                      (name.isEmpty() ? QStringLiteral("(no name)") : name));
        }
    }
    return names.join(QLatin1Char('\n'));
}

void OverviewCanvas::BringIntoView(core::SpawnKind kind) {
    QRectF selected;
    bool any = false;
    bool outside = false;
    const QRectF screen = QRectF(rect()).adjusted(8, 8, -8, -8);
    for (const Marker& marker : m_markers) {
        if (marker.Kind != kind || !IsSelected(marker)) {
            continue;
        }
        const QRectF point(marker.Map, QSizeF(0, 0));
        selected = any ? selected.united(point) : point;
        any = true;
        outside = outside || !screen.contains(ScreenOf(marker));
    }
    if (!any || !outside) {
        return;
    }
    OverviewView view = m_view;
    view.CentreX = selected.center().x();
    view.CentreY = selected.center().y();
    // Zoomed out as far as it takes for all of them to fit, never zoomed in.
    const double w = selected.width(), h = selected.height();
    if (w > 0 || h > 0) {
        const double fit = std::min(w > 0 ? width() * 0.8 / w : view.Scale,
                                    h > 0 ? height() * 0.8 / h : view.Scale);
        view.Scale = std::min(view.Scale, fit);
    }
    SetView(view);
}

void OverviewCanvas::ZoomAt(QPointF point, double factor) {
    const QPointF before = m_view.ToMap(point, size());
    m_view.Scale = std::clamp(m_view.Scale * factor, 1e-5, 64.0);
    const QPointF after = m_view.ToMap(point, size());
    m_view.CentreX += before.x() - after.x();
    m_view.CentreY += before.y() - after.y();
    m_moved = true;
    update();
}

void OverviewCanvas::PanBy(QPointF pixels) {
    m_view.CentreX -= pixels.x() / m_view.Scale;
    m_view.CentreY += pixels.y() / m_view.Scale;
    m_moved = true;
    update();
}

void OverviewCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!m_moved) {
        Fit();
    }
}

void OverviewCanvas::paintEvent(QPaintEvent*) {
    const QSize pixels = size();
    if (m_picture.size() != pixels || m_pictureGeneration != m_geometryGeneration ||
        m_pictureView.CentreX != m_view.CentreX || m_pictureView.CentreY != m_view.CentreY ||
        m_pictureView.Scale != m_view.Scale) {
        m_picture = QImage(pixels, QImage::Format_RGB32);
        m_picture.fill(Background);
        if (m_pictureGeneration != m_geometryGeneration) {
            m_edges.SetEdges(m_geometry != nullptr ? &m_geometry->Edges : nullptr,
                             m_geometry != nullptr ? m_geometry->Extent : readers::Extent2{});
        }
        m_edges.Draw(m_picture, m_view, EdgeColour);
        m_pictureView = m_view;
        m_pictureGeneration = m_geometryGeneration;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
    painter.setRenderHint(QPainter::Antialiasing, true);

    if (m_geometry != nullptr) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(EntityColour);
        for (const readers::Point2 entity : m_geometry->Entities) {
            const QPointF at = m_view.ToScreen(entity.X, entity.Y, pixels);
            if (at.x() >= -2 && at.y() >= -2 && at.x() <= pixels.width() + 2 &&
                at.y() <= pixels.height() + 2) {
                painter.drawRect(QRectF(at.x() - 1.5, at.y() - 1.5, 3, 3));
            }
        }
    }

    const bool names = m_view.Scale >= NameScale;
    for (const Marker* marker : DrawOrder()) {
        const QPointF at = ScreenOf(*marker);
        const double r = MarkerRadius(*marker);
        if (at.x() < -r - 200 || at.y() < -r - 20 || at.x() > pixels.width() + r ||
            at.y() > pixels.height() + r) {
            continue;
        }
        const bool selected = IsSelected(*marker);
        const QColor colour = marker->Kind == core::WeaponKind ? WeaponColour : ItemColour;
        painter.setPen(QPen(selected ? Qt::black : colour.darker(160), selected ? 2.5 : 1));
        painter.setBrush(selected ? SelectedFill : colour);
        if (marker->Kind == core::WeaponKind) {
            QPainterPath triangle;
            triangle.moveTo(at.x(), at.y() - r);
            triangle.lineTo(at.x() + r * 0.95, at.y() + r * 0.7);
            triangle.lineTo(at.x() - r * 0.95, at.y() + r * 0.7);
            triangle.closeSubpath();
            painter.drawPath(triangle);
        } else {
            painter.drawEllipse(at, r * 0.8, r * 0.8);
        }
        if (names && NameOf) {
            painter.setPen(selected ? Qt::black : QColor(60, 60, 60));
            const QString name = NameOf(*marker);
            const QString shown = name.isEmpty() ? QStringLiteral("(no name)") : name;
            const QRectF text = NameTextBox(QFontMetricsF(painter.font(), this), shown);
            QRectF box = NameBox(at, r, text.size(), pixels);
            // On whole pixels, so that the letters are drawn where the box says: the text is
            // drawn from its baseline and never cut to the box.
            box.moveTopLeft(QPointF(std::round(box.left()), std::round(box.top())));
            painter.drawText(box.topLeft() - text.topLeft(), shown);
        }
    }
}

void OverviewCanvas::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    m_lastAt = event->position();
    if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && m_space)) {
        m_panning = true;
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressAt = event->position();
    }
}

void OverviewCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (m_panning) {
        PanBy(at - m_lastAt);
        m_lastAt = at;
        return;
    }
    m_lastAt = at;
    if (m_pressed && (m_band->isVisible() || (at - m_pressAt).manhattanLength() > 4)) {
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
    if (const std::optional<Marker> marker = MarkerAt(event->position()); marker && MarkerClicked) {
        MarkerClicked(*marker, event->modifiers());
    }
}

void OverviewCanvas::wheelEvent(QWheelEvent* event) {
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) {
        ZoomAt(event->position(), std::pow(1.25, steps));
    }
    event->accept();
}

void OverviewCanvas::keyPressEvent(QKeyEvent* event) {
    const QPointF middle(width() / 2.0, height() / 2.0);
    const double step = std::min(width(), height()) / 8.0;
    switch (event->key()) {
    case Qt::Key_Home:
        Fit();
        break;
    case Qt::Key_Left:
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
    case Qt::Key_Equal:
        ZoomAt(middle, 1.25);
        break;
    case Qt::Key_Minus:
        ZoomAt(middle, 1 / 1.25);
        break;
    case Qt::Key_Space:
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
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        m_space = false;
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
        const QString names = NamesAt(help->pos());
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

// ---- the window ----

struct MapOverview::Handover {
    std::mutex Mutex;
    MapOverview* Receiver = nullptr; ///< cleared, under the mutex, as the window goes
};

namespace {

/// The count behind ReadingsRunning. Never freed: a reading may end after the program's own
/// objects are gone, as the program ends.
std::atomic<int>& RunningReadings() {
    static auto* running = new std::atomic<int>(0);
    return *running;
}

/// `read`, with whatever it throws turned into a failure: nothing of the reading may end the
/// program.
core::Result<readers::GeometryReading> ReadGuarded(const GeometryReader& read,
                                                   const std::filesystem::path& path,
                                                   readers::MapKind kind, std::stop_token stop) {
    try {
        return read(path, kind, std::move(stop));
    } catch (const std::bad_alloc&) {
        return core::Error{"there is not enough memory to read it"};
    } catch (const std::exception& error) {
        return core::Error{error.what()};
    } catch (...) {
        return core::Error{"its reading failed"};
    }
}

} // namespace

MapOverview::MapOverview(const core::MapState& state, SpawnEditGroup& weapons,
                         SpawnEditGroup& items, QWidget* mainWindow)
    : QWidget(nullptr, Qt::Window), m_state(state), m_weapons(weapons), m_items(items),
      m_mainWindow(mainWindow), m_handover(std::make_shared<Handover>()) {
    m_handover->Receiver = this;
    setObjectName(QStringLiteral("frmOverview"));
    setWindowTitle(QStringLiteral("Map Overview"));
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("lblOverviewNote"));
    m_note->setWordWrap(true);
    m_note->setContentsMargins(6, 3, 6, 3);
    m_note->hide();
    layout->addWidget(m_note);
    m_canvas = new OverviewCanvas(this);
    layout->addWidget(m_canvas, 1);
    m_noPosition = new QLabel(m_canvas);
    m_noPosition->setObjectName(QStringLiteral("lblNoPosition"));
    m_noPosition->setAutoFillBackground(true);
    m_noPosition->setContentsMargins(4, 2, 4, 2);
    m_noPosition->move(6, 6);
    m_noPosition->hide();
    resize(640, 480);

    m_canvas->NameOf = [this](const OverviewCanvas::Marker& marker) {
        const std::vector<core::SpawnSlot>& table = m_state.Table(marker.Kind);
        const auto row = static_cast<std::size_t>(marker.Row);
        return row < m_state.SpawnCount(marker.Kind) ? Quoted(table[row].UniqueName) : QString();
    };
    m_canvas->MarkerClicked = [this](const OverviewCanvas::Marker& marker,
                                     Qt::KeyboardModifiers modifiers) {
        SelectFromMarker(marker, modifiers);
    };
    m_canvas->BandSelected = [this](const std::vector<OverviewCanvas::Marker>& markers,
                                    Qt::KeyboardModifiers modifiers) {
        SelectFromBand(markers, modifiers);
    };
    for (const core::SpawnKind kind : {core::WeaponKind, core::ItemKind}) {
        connect(Group(kind).List, &QListWidget::itemSelectionChanged, this, [this, kind] {
            UpdateSelection(kind);
            if (isVisible()) {
                m_canvas->BringIntoView(kind);
            }
        });
    }
}

MapOverview::~MapOverview() {
    StopReading();
    // A reading that ends from now on hands its result to no one.
    const std::lock_guard lock(m_handover->Mutex);
    m_handover->Receiver = nullptr;
}

int MapOverview::ReadingsRunning() {
    return RunningReadings().load();
}

void MapOverview::StopReading() {
    m_stop.request_stop();
    m_stop = std::stop_source();
}

void MapOverview::ShowMap() {
    StopReading();
    setWindowTitle(QStringLiteral("Map Overview - ") +
                   QFileInfo(PathToQt(m_state.MapPath)).fileName());
    m_geometry.reset();
    m_canvas->SetGeometry(nullptr);
    m_readError.clear();
    m_changed = false;
    m_geometryDone = false;

    const readers::SpawnPositions positions = readers::SpawnPositionsOf(m_state);
    std::vector<OverviewCanvas::Marker> markers;
    m_withoutPosition = 0;
    for (const core::SpawnKind kind : {core::WeaponKind, core::ItemKind}) {
        const auto& table = kind == core::WeaponKind ? positions.Weapons : positions.Items;
        for (std::size_t row = 0; row < table.size(); ++row) {
            if (table[row]) {
                markers.push_back(
                    {kind, static_cast<int>(row), QPointF(table[row]->X, table[row]->Y)});
            } else {
                ++m_withoutPosition;
            }
        }
        UpdateSelection(kind);
    }
    m_canvas->SetMarkers(std::move(markers));
    m_noPosition->setText(QString::number(m_withoutPosition) +
                          QStringLiteral(" without a position"));
    m_noPosition->adjustSize();
    m_noPosition->setVisible(m_withoutPosition > 0);
    m_canvas->Fit();
    StartReading();
    ShowNote();
}

void MapOverview::StartReading() {
    ++m_generation;
    if (!m_state.IsMapOpen() || !m_state.MapReader) {
        m_geometryDone = true;
        return;
    }
    RunningReadings().fetch_add(1);
    // The thread holds nothing of this window but the handover, and copies of what it reads.
    std::thread([handover = m_handover,
                 read = m_readGeometry ? m_readGeometry
                                       : GeometryReader(&readers::ReadMapGeometryFile),
                 path = m_state.MapPath, kind = *m_state.MapReader, stop = m_stop.get_token(),
                 generation = m_generation, revision = m_state.Revision] {
        auto result = std::make_shared<core::Result<readers::GeometryReading>>(
            ReadGuarded(read, path, kind, stop));
        {
            const std::lock_guard lock(handover->Mutex);
            if (MapOverview* receiver = handover->Receiver; receiver != nullptr) {
                QMetaObject::invokeMethod(
                    receiver,
                    [receiver, generation, revision, result] {
                        receiver->ReadingDone(generation, revision, std::move(*result));
                    },
                    Qt::QueuedConnection);
            }
        }
        result.reset();
        RunningReadings().fetch_sub(1);
    }).detach();
}

void MapOverview::ReadingDone(std::uint64_t generation, std::uint64_t revision,
                              core::Result<readers::GeometryReading> reading) {
    if (generation != m_generation) {
        return; // a late result of a reading this window has moved on from
    }
    m_geometryDone = true;
    if (revision != m_state.Revision) {
        return; // another map is open by now; its own reading follows
    }
    if (!reading) {
        if (!readers::IsCancelled(reading.error())) {
            const std::string& message = reading.error().message;
            m_readError = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
        }
    } else {
        m_changed = !readers::HoldsTheOpenMap(reading.value(), m_state) &&
                    !(m_fileHoldsReading && m_fileHoldsReading());
        m_geometry = std::move(reading.value().Geometry);
        m_geometry->ChangedSinceOpened = m_changed;
        m_canvas->SetGeometry(&*m_geometry);
        if (!m_canvas->Moved()) {
            m_canvas->Fit();
        }
    }
    ShowNote();
}

void MapOverview::ShowNote() {
    QStringList lines;
    if (!m_geometryDone) {
        lines << QStringLiteral("Reading the shape of the map...");
    }
    if (!m_readError.isEmpty()) {
        lines << QStringLiteral("The shape of the map cannot be shown: ") + m_readError;
    }
    if (m_changed) {
        lines << QStringLiteral("The map file has changed since it was opened: the shape is that "
                                "of the file now, the spawn points those of the map opened. "
                                "Open it again to see both as they are now.");
    }
    if (m_geometry) {
        if (!m_geometry->EntitiesOnlyReason.empty()) {
            lines << QStringLiteral("Only the entities are shown: ") +
                         QString::fromStdString(m_geometry->EntitiesOnlyReason) +
                         QStringLiteral(".");
        }
        const std::uint64_t skipped = m_geometry->Skipped.Total();
        if (skipped > 0) {
            lines << QString::number(skipped) +
                         QStringLiteral(" damaged parts of the map were left out.");
        }
    }
    m_note->setText(lines.join(QLatin1Char('\n')));
    m_note->setVisible(!lines.isEmpty());
}

void MapOverview::UpdateSelection(core::SpawnKind kind) {
    const std::vector<int> rows = Group(kind).SelectedRows();
    m_canvas->SetSelected(kind, rows);
}

namespace {

/// The rows as ranges of the list's model, for one selection call.
QItemSelection RowsSelection(QListWidget& list, std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QItemSelection selection;
    std::size_t i = 0;
    while (i < rows.size()) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) {
            ++j;
        }
        selection.select(list.model()->index(rows[i], 0), list.model()->index(rows[j], 0));
        i = j + 1;
    }
    return selection;
}

} // namespace

void MapOverview::SelectFromMarker(const OverviewCanvas::Marker& marker,
                                   Qt::KeyboardModifiers modifiers) {
    QListWidget& list = *Group(marker.Kind).List;
    if (marker.Row >= list.count()) {
        return;
    }
    const QModelIndex index = list.model()->index(marker.Row, 0);
    QItemSelectionModel& model = *list.selectionModel();
    if (modifiers & Qt::ControlModifier) {
        model.setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        model.select(index, QItemSelectionModel::Toggle);
    } else if (modifiers & Qt::ShiftModifier) {
        model.setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        model.select(index, QItemSelectionModel::Select);
    } else {
        model.setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    list.scrollToItem(list.item(marker.Row));
}

void MapOverview::SelectFromBand(const std::vector<OverviewCanvas::Marker>& markers,
                                 Qt::KeyboardModifiers modifiers) {
    for (const core::SpawnKind kind : {core::WeaponKind, core::ItemKind}) {
        std::vector<int> rows;
        for (const OverviewCanvas::Marker& marker : markers) {
            if (marker.Kind == kind && marker.Row < Group(kind).List->count()) {
                rows.push_back(marker.Row);
            }
        }
        if (rows.empty()) {
            continue; // this list keeps its own selection
        }
        QListWidget& list = *Group(kind).List;
        const bool add = (modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) != 0;
        const int first = *std::min_element(rows.begin(), rows.end());
        list.selectionModel()->setCurrentIndex(list.model()->index(first, 0),
                                               QItemSelectionModel::NoUpdate);
        list.selectionModel()->select(RowsSelection(list, rows),
                                      add ? QItemSelectionModel::Select
                                          : QItemSelectionModel::ClearAndSelect);
        list.scrollToItem(list.item(first));
    }
}

QRect FrameBeside(const QRect& main, const QRect& lists, QSize size, int least, const QRect& area) {
    size = size.boundedTo(area.size());
    const int top = std::clamp(main.top(), area.top(), area.bottom() - size.height() + 1);
    const int fits = std::min(size.width(), least);
    const int rightRoom = area.right() - main.right();
    const int leftRoom = main.left() - area.left();
    if (rightRoom >= fits) {
        return QRect(main.right() + 1, top, std::min(size.width(), rightRoom), size.height());
    }
    if (leftRoom >= fits) {
        const int width = std::min(size.width(), leftRoom);
        return QRect(main.left() - width, top, width, size.height());
    }
    const int left = area.right() - size.width() + 1;
    const int below = area.bottom() - lists.bottom();
    const int above = lists.top() - area.top();
    if (below >= above) {
        return QRect(left, lists.bottom() + 1, size.width(), std::min(size.height(), below));
    }
    const int height = std::min(size.height(), above);
    return QRect(left, lists.top() - height, size.width(), height);
}

QRect OverviewFrame(const QRect& main, const QRect& lists, const QRect& remembered, QSize size,
                    int least, const QRect& area) {
    if (!remembered.isEmpty()) {
        QRect frame(main.topLeft() + remembered.topLeft(),
                    remembered.size().boundedTo(area.size()));
        frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() - frame.width() + 1));
        frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() - frame.height() + 1));
        if (!frame.intersects(lists)) {
            return frame;
        }
        size = frame.size();
    }
    return FrameBeside(main, lists, size, least, area);
}

QMargins MapOverview::FrameMargins() const {
    const QWidget& framed =
        isVisible() || m_mainWindow == nullptr ? static_cast<const QWidget&>(*this) : *m_mainWindow;
    const QRect frame = framed.frameGeometry();
    const QRect inside = framed.geometry();
    return QMargins(inside.left() - frame.left(), inside.top() - frame.top(),
                    frame.right() - inside.right(), frame.bottom() - inside.bottom());
}

void MapOverview::PlaceBesideMainWindow() {
    if (m_mainWindow == nullptr) {
        return;
    }
    // Before it is first shown this window has no frame yet: it gets the main window's, so that
    // placing its inside by the main window's frame lines the two title bars up.
    const QMargins margins = FrameMargins();
    const QRect mainFrame = m_mainWindow->frameGeometry();
    QRect lists;
    for (const SpawnEditGroup* group : {&m_weapons, &m_items}) {
        lists |= QRect(group->ListFrame->mapToGlobal(QPoint(0, 0)), group->ListFrame->size());
    }
    QRect remembered = OverviewPlace();
    if (!remembered.isEmpty()) {
        remembered.setSize(remembered.size().grownBy(margins));
    }
    const QScreen* screen = m_mainWindow->screen();
    const QRect area = screen != nullptr ? screen->availableGeometry()
                                         : QRect(mainFrame.topLeft(), QSize(1 << 20, 1 << 20));
    const QRect frame = OverviewFrame(mainFrame, lists, remembered, size().grownBy(margins),
                                      LeastBesideWidth + margins.left() + margins.right(), area);
    setGeometry(frame.marginsRemoved(margins));
}

void MapOverview::RememberPlace() {
    if (m_mainWindow == nullptr || !m_placed) {
        return;
    }
    const QPoint from = frameGeometry().topLeft() - m_mainWindow->frameGeometry().topLeft();
    RememberOverviewPlace(QRect(from, size()));
}

void MapOverview::showEvent(QShowEvent* event) {
    if (!m_placed) {
        PlaceBesideMainWindow();
        m_placed = true;
    }
    QWidget::showEvent(event);
}

void MapOverview::closeEvent(QCloseEvent* event) {
    RememberPlace();
    QWidget::closeEvent(event);
}

} // namespace tambrix::ui
