/*
 * Works out views as plain values: each function returns a new one and leaves its input as it was,
 * so the caller must store the result.
 */
#include "ui/overview/OverviewView.h"

#include <algorithm>
#include <cmath>

namespace tambrix::ui {

OverviewView FittedView(const std::optional<QRectF>& bounds, QSize size) {
    OverviewView view;
    if (bounds) {
        view.CentreX = bounds->center().x();
        view.CentreY = bounds->center().y();
        const double w = std::max(bounds->width(), 64.0);
        const double h = std::max(bounds->height(), 64.0);
        // The tighter side decides: 1000 by 400 units in 800 by 600 pixels give min(0.72, 1.35) =
        // 0.72.
        view.Scale = std::min(size.width() * 0.9 / w, size.height() * 0.9 / h);
    } else {
        view.Scale = 0.25;
    }
    // A picture without width or height yields scale 0, by which ToMap would divide.
    if (!(view.Scale > 0) || !std::isfinite(view.Scale)) {
        view.Scale = 0.25;
    }
    return view;
}

OverviewView ZoomedAt(const OverviewView& view, QPointF point, double factor, QSize size) {
    OverviewView zoomed = view;
    const QPointF before = view.ToMap(point, size);
    zoomed.Scale = std::clamp(view.Scale * factor, LeastScale, GreatestScale);
    const QPointF after = zoomed.ToMap(point, size);
    // Measured with the clamped scale, so at a zoom limit the centre stays put.
    zoomed.CentreX += before.x() - after.x();
    zoomed.CentreY += before.y() - after.y();
    return zoomed;
}

OverviewView PannedBy(const OverviewView& view, QPointF pixels) {
    OverviewView panned = view;
    panned.CentreX -= pixels.x() / view.Scale;
    // Screen Y runs down, map Y up: at scale 2, 10 pixels down add 5 units.
    panned.CentreY += pixels.y() / view.Scale;
    return panned;
}

OverviewView ViewShowing(const OverviewView& view, const QRectF& box, QSize size) {
    OverviewView shown = view;
    shown.CentreX = box.center().x();
    shown.CentreY = box.center().y();
    const double w = box.width(), h = box.height();
    if (w > 0 || h > 0) {
        // A side of no length offers the current scale, which avoids dividing by zero.
        const double fit = std::min(w > 0 ? size.width() * 0.8 / w : shown.Scale,
                                    h > 0 ? size.height() * 0.8 / h : shown.Scale);
        shown.Scale = std::min(shown.Scale, fit);
    }
    return shown;
}

} // namespace tambrix::ui
