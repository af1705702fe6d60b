#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>

#include <optional>

namespace tambrix::ui {

/// How the overview looks at the map: the map point at the middle of the picture and the pixels
/// per map unit. X grows to the right and Y upwards, as in the map editor's top view.
struct OverviewView {
    double CentreX = 0;
    double CentreY = 0;
    double Scale = 1;

    QPointF ToScreen(double x, double y, QSize size) const {
        return {size.width() / 2.0 + (x - CentreX) * Scale,
                size.height() / 2.0 - (y - CentreY) * Scale};
    }
    QPointF ToMap(QPointF screen, QSize size) const {
        return {CentreX + (screen.x() - size.width() / 2.0) / Scale,
                CentreY - (screen.y() - size.height() / 2.0) / Scale};
    }

    friend bool operator==(const OverviewView&, const OverviewView&) = default;
};

/// The closest and the farthest the overview zooms, in pixels per map unit.
inline constexpr double LeastScale = 1e-5;
inline constexpr double GreatestScale = 64;

/// The view that shows `bounds` (map units, X right and Y up; a single point is a box of no
/// size) whole in a picture of `size` pixels, with a margin: at least 64 units each way. A
/// quarter of a pixel a unit about the origin when there is nothing to show.
OverviewView FittedView(const std::optional<QRectF>& bounds, QSize size);

/// `view` zoomed by `factor` (above 1 nearer) about the picture point `point`, which stays over
/// the same map point; the scale kept between LeastScale and GreatestScale.
OverviewView ZoomedAt(const OverviewView& view, QPointF point, double factor, QSize size);

/// `view` with the picture moved by `pixels` (the map under the cursor follows it).
OverviewView PannedBy(const OverviewView& view, QPointF pixels);

/// `view` centred on `box` (map units) and zoomed out as far as it takes for the whole box to
/// fit in 80 % of a picture of `size`; never zoomed in.
OverviewView ViewShowing(const OverviewView& view, const QRectF& box, QSize size);

} // namespace tambrix::ui
