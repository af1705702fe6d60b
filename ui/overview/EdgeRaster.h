#pragma once

#include "readers/MapGeometry.h"
#include "ui/overview/OverviewView.h"

#include <QImage>

#include <vector>

namespace tambrix::ui {

/// Draws every edge seen through `view` into `image` (32-bit pixels, or 8-bit grey ones that take
/// the grey of `colour`) as a line of one pixel in `colour`. Edges outside the picture are passed
/// over, edges within one pixel set that pixel. The picture is drawn in bands of rows, each from
/// the edges that cross it; large sets on as many threads as the program may run at once.
void DrawEdges(QImage& image, const OverviewView& view, const std::vector<readers::Segment2>& edges,
               QRgb colour);

} // namespace tambrix::ui
