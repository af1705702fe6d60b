#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <Qt>

class QPainter;

namespace tambrix::ui {

/// Something drawn over the overview's picture in a part of it of its own (a legend, a scale):
/// the canvas paints it after the map and the markers, keeps names out of its area, and hands it
/// the clicks and tooltips there before the markers under it get them.
class OverviewOverlay {
public:
    virtual ~OverviewOverlay() = default;
    /// The part of a picture of `picture` pixels it covers, in its pixels; empty while it shows
    /// nothing.
    virtual QRectF Area(QSize picture) const = 0;
    /// Draws it into a picture of `picture` pixels.
    virtual void Paint(QPainter& painter, QSize picture) = 0;
    /// A left click at `at`, inside its Area: true when it took the click.
    virtual bool Click(QPointF at, Qt::KeyboardModifiers modifiers) {
        static_cast<void>(at);
        static_cast<void>(modifiers);
        return false;
    }
    /// What a tooltip at `at`, inside its Area, shows; empty for none.
    virtual QString ToolTipAt(QPointF at) const {
        static_cast<void>(at);
        return {};
    }
};

} // namespace tambrix::ui
