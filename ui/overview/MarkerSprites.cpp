#include "ui/overview/MarkerSprites.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tambrix::ui {

QImage MarkerPicture(const MarkerLook& look) {
    const int side = static_cast<int>(std::ceil(2 * (look.Radius + look.OutlineWidth))) + 2;
    QImage sprite(side, side, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    QPainter painter(&sprite);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor::fromRgb(look.Outline), look.OutlineWidth));
    painter.setBrush(QColor::fromRgb(look.Fill));
    const QPointF at(side / 2.0, side / 2.0);
    const double r = look.Radius;
    if (look.Shape == MarkerShape::Triangle) {
        QPainterPath triangle;
        triangle.moveTo(at.x(), at.y() - r);
        triangle.lineTo(at.x() + r * 0.95, at.y() + r * 0.7);
        triangle.lineTo(at.x() - r * 0.95, at.y() + r * 0.7);
        triangle.closeSubpath();
        painter.drawPath(triangle);
    } else {
        painter.drawEllipse(at, r * 0.8, r * 0.8);
    }
    return sprite;
}

void LaySprite(QImage& image, const QImage& sprite, QPointF at) {
    if (image.depth() != 32 || sprite.format() != QImage::Format_ARGB32_Premultiplied) {
        return;
    }
    const int left = static_cast<int>(std::lround(at.x() - sprite.width() / 2.0));
    const int top = static_cast<int>(std::lround(at.y() - sprite.height() / 2.0));
    const int fromX = std::max(0, -left);
    const int toX = std::min(sprite.width(), image.width() - left);
    const int fromY = std::max(0, -top);
    const int toY = std::min(sprite.height(), image.height() - top);
    for (int y = fromY; y < toY; ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(sprite.constScanLine(y));
        auto* target = reinterpret_cast<QRgb*>(image.scanLine(top + y)) + left;
        for (int x = fromX; x < toX; ++x) {
            const QRgb s = source[x];
            const int alpha = qAlpha(s);
            if (alpha == 255) {
                target[x] = s;
            } else if (alpha != 0) {
                const QRgb d = target[x];
                const int rest = 255 - alpha;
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

const QImage& MarkerSprites::Of(const MarkerLook& look) {
    auto found = m_sprites.find(look);
    if (found == m_sprites.end()) {
        if (m_sprites.size() > 4096) {
            m_sprites.clear(); // looks no longer in use, after many colours and sizes
        }
        found = m_sprites.emplace(look, MarkerPicture(look)).first;
    }
    return found->second;
}

} // namespace tambrix::ui
