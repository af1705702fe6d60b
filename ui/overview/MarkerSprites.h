#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>

#include <cstdint>
#include <unordered_map>
#include <vector>

class QPainter;

namespace tambrix::ui {

// The overview draws its many markers as small pictures, each drawn once for its look and then
// copied into the picture wherever a marker with that look stands.

enum class MarkerShape : std::uint8_t { Triangle, Circle };

/// How a marker looks.
struct MarkerLook {
    MarkerShape Shape = MarkerShape::Circle;
    double Radius = 6;
    QRgb Fill = 0;
    QRgb Outline = 0;
    double OutlineWidth = 1;

    friend bool operator==(const MarkerLook&, const MarkerLook&) = default;
};

/// Draws a marker's shape of radius `radius` centred on `at` with the painter's pen and brush:
/// the markers' pictures and the legend's swatches alike.
void DrawMarkerShape(QPainter& painter, MarkerShape shape, QPointF at, double radius);

/// A marker of `look` drawn smoothly in the middle of a small picture with transparent pixels
/// around it (premultiplied), of whole pixels, its centre at (width / 2, height / 2).
QImage MarkerPicture(const MarkerLook& look);

/// Lays `sprite` (premultiplied) over `image` (32-bit, opaque) with its centre at `at`, rounded
/// to a whole pixel; the parts outside the picture are left out.
void LaySprite(QImage& image, const QImage& sprite, QPointF at);

/// The pictures of the marker looks drawn so far.
class MarkerSprites {
public:
    const QImage& Of(const MarkerLook& look);
    void Clear();

private:
    struct Hash {
        std::size_t operator()(const MarkerLook& look) const;
    };
    using Sprites = std::unordered_map<MarkerLook, QImage, Hash>;
    Sprites m_sprites;
    /// The looks asked for lately, by a quick hash of each: a frame of many colours asks for
    /// thousands of looks thousands of times.
    static constexpr int RecentBits = 13;
    std::vector<const Sprites::value_type*> m_recent;
};

} // namespace tambrix::ui
