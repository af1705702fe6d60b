/*
 * Derives the grid's spacing from the zoom, the lines of that spacing across a range, and the
 * corner's texts, keeping no state between calls.
 */
#include "ui/overview/OverviewGrid.h"

#include <cmath>
#include <limits>

namespace tambrix::ui {

double GridSpacing(double scale) {
    if (!(scale > 0) || !std::isfinite(scale)) {
        return 1;
    }
    double spacing = 1;
    // At scale 0.1 the spacing doubles up to 256, as 128 units make only 12.8 pixels; the cap ends
    // the loop for minute scales.
    while (spacing * scale < GridLeastPixels && spacing < std::ldexp(1.0, 60)) {
        spacing *= 2;
    }
    return spacing;
}

std::vector<double> GridLines(double from, double to, double spacing) {
    std::vector<double> lines;
    // The negated tests also reject NaN; the quotient bounds the list's length.
    if (!(spacing > 0) || !(to >= from) || (to - from) / spacing > 100000) {
        return lines;
    }
    for (double line = std::ceil(from / spacing) * spacing; line <= to; line += spacing) {
        lines.push_back(line);
    }
    return lines;
}

QString GridScaleText(double spacing) {
    const QString number = QString::number(spacing, 'f', 0);
    return QStringLiteral("grid ") + number +
           (spacing == 1 ? QStringLiteral(" unit") : QStringLiteral(" units"));
}

QString CursorText(QPointF map) {
    const auto whole = [](double value) {
        const double rounded = std::round(value);
        return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 0); // never "-0"
    };
    return whole(map.x()) + QStringLiteral(", ") + whole(map.y());
}

} // namespace tambrix::ui
