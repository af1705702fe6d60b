#pragma once

#include <QPointF>
#include <QString>

#include <vector>

namespace tambrix::ui {

// The overview's grid in map units, as the map editor's: a power of two units between lines,
// chosen for the zoom so that the lines stand 20 to 80 pixels apart.

/// The nearest lines of the grid stand at least this many pixels apart, and at most
/// GridMostPixels (up to the closest zoom).
inline constexpr double GridLeastPixels = 20;
inline constexpr double GridMostPixels = 80;

/// The units between grid lines at `scale` pixels a unit: the least power of two, of one unit
/// or more, that puts them GridLeastPixels apart or more.
double GridSpacing(double scale);

/// The map coordinates of the grid lines from `from` to `to` (map units) `spacing` apart:
/// the multiples of `spacing` between them, ascending.
std::vector<double> GridLines(double from, double to, double spacing);

/// The scale as the overview's corner shows it: "grid 256 units" ("grid 1 unit").
QString GridScaleText(double spacing);

/// The cursor's map coordinates as the corner shows them, in whole units: "1024, -512".
QString CursorText(QPointF map);

} // namespace tambrix::ui
