#include "ui/overview/EdgeRaster.h"

#include <QThread>

#include <algorithm>
#include <barrier>
#include <cmath>
#include <cstdint>
#include <thread>

namespace tambrix::ui {
namespace {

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

} // namespace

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

} // namespace tambrix::ui
