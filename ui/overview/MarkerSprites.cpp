/*
 * Renders marker looks to small images, keeps them for reuse and blends them into a picture.
 * MarkerSprites::Of seeks an image in a table of recent looks, then in the map of all those kept,
 * and only then has MarkerPicture draw it through DrawMarkerShape; LaySprite lays such an image
 * down, clipped to the picture. The reference Of returns points into its map, so it ends with
 * Clear, which a later call of Of can itself run.
 */
#include "ui/overview/MarkerSprites.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tambrix::ui {

// A radius of 10 puts the triangle's tip 10 above `at` and its base 7 below, reaching 9.5 to each
// side; the circle gets a radius of 8.
void DrawMarkerShape(QPainter& painter, MarkerShape shape, QPointF at, double radius) {
    if (shape == MarkerShape::Triangle) {
        QPainterPath triangle;
        triangle.moveTo(at.x(), at.y() - radius);
        triangle.lineTo(at.x() + radius * 0.95, at.y() + radius * 0.7);
        triangle.lineTo(at.x() - radius * 0.95, at.y() + radius * 0.7);
        triangle.closeSubpath();
        painter.drawPath(triangle);
    } else {
        painter.drawEllipse(at, radius * 0.8, radius * 0.8);
    }
}

QImage MarkerPicture(const MarkerLook& look) {
    // Room for the full outline and one more pixel on each side: radius 6 with an outline of 1
    // gives ceil(14) + 2 = 16, centred at 8.
    const int side = static_cast<int>(std::ceil(2 * (look.Radius + look.OutlineWidth))) + 2;
    QImage sprite(side, side, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    QPainter painter(&sprite);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor::fromRgb(look.Outline), look.OutlineWidth));
    painter.setBrush(QColor::fromRgb(look.Fill));
    DrawMarkerShape(painter, look.Shape, QPointF(side / 2.0, side / 2.0), look.Radius);
    return sprite;
}

void LaySprite(QImage& image, const QImage& sprite, QPointF at) {
    if (image.depth() != 32 || sprite.format() != QImage::Format_ARGB32_Premultiplied) {
        return;
    }
    const int left = static_cast<int>(std::lround(at.x() - sprite.width() / 2.0));
    const int top = static_cast<int>(std::lround(at.y() - sprite.height() / 2.0));
    // With `left` at -3 the copy starts at sprite column 3, which lands on image column 0.
    const int fromX = std::max(0, -left);
    const int toX = std::min(sprite.width(), image.width() - left);
    const int fromY = std::max(0, -top);
    const int toY = std::min(sprite.height(), image.height() - top);
    if (fromX >= toX || fromY >= toY) {
        return;
    }
    // The rows found once: a marker is laid thousands of times a frame.
    const uchar* sourceBits = sprite.constBits();
    const qsizetype sourceStride = sprite.bytesPerLine();
    uchar* targetBits = image.bits();
    const qsizetype targetStride = image.bytesPerLine();
    for (int y = fromY; y < toY; ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(sourceBits + y * sourceStride);
        auto* target = reinterpret_cast<QRgb*>(targetBits + (top + y) * targetStride) + left;
        for (int x = fromX; x < toX; ++x) {
            const QRgb s = source[x];
            const int alpha = qAlpha(s);
            if (alpha == 255) {
                target[x] = s;
            } else if (alpha != 0) {
                const QRgb d = target[x];
                const int rest = 255 - alpha;
                // The sprite's colours are already multiplied by their alpha, so only the pixel
                // below is scaled: at alpha 128, 100 over 200 gives 100 + (200 * 127 + 127) / 255
                // = 200. qRgb then makes the result opaque.
                const auto blend = [rest](int over, int under) {
                    return std::min(255, over + (under * rest + 127) / 255);
                };
                target[x] = qRgb(blend(qRed(s), qRed(d)), blend(qGreen(s), qGreen(d)),
                                 blend(qBlue(s), qBlue(d)));
            }
        }
    }
}

std::size_t MarkerSprites::Hash::operator()(const MarkerLook& look) const {
    std::size_t hash = std::hash<double>()(look.Radius);
    for (const std::size_t part :
         {static_cast<std::size_t>(look.Shape), static_cast<std::size_t>(look.Fill),
          static_cast<std::size_t>(look.Outline), std::hash<double>()(look.OutlineWidth)}) {
        hash = hash * 1000003u ^ part;
    }
    return hash;
}

// The recent table points into the map, so the two must be emptied together.
void MarkerSprites::Clear() {
    m_sprites.clear();
    m_recent.clear();
}

const QImage& MarkerSprites::Of(const MarkerLook& look) {
    // Radii and widths come on quarter pixels.
    const auto quarters = [](double value) {
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(value * 4));
    };
    // This only picks a slot: looks that share one are told apart by the full comparison below, at
    // the price of a map search.
    const std::uint64_t mixed = (static_cast<std::uint64_t>(look.Fill) << 32 ^ look.Outline) ^
                                quarters(look.Radius) << 20 ^ quarters(look.OutlineWidth) << 8 ^
                                static_cast<std::uint64_t>(look.Shape);
    const auto slot =
        static_cast<std::size_t>((mixed * 0x9E3779B97F4A7C15ull) >> (64 - RecentBits));
    if (m_recent.empty()) {
        m_recent.assign(std::size_t{1} << RecentBits, nullptr);
    }
    if (const Sprites::value_type* recent = m_recent[slot];
        recent != nullptr && recent->first == look) {
        return recent->second;
    }
    auto found = m_sprites.find(look);
    if (found == m_sprites.end()) {
        if (m_sprites.size() > 4096) {
            Clear(); // looks no longer in use, after many colours and sizes
            // Clear has emptied the recent table too, and it needs its size back before the slot
            // is written below.
            m_recent.assign(std::size_t{1} << RecentBits, nullptr);
        }
        found = m_sprites.emplace(look, MarkerPicture(look)).first;
    }
    m_recent[slot] = &*found;
    return found->second;
}

} // namespace tambrix::ui
