/*
 * Scales both ways by one factor: at 144 DPI, 15 twips make 1.5 pixels, rounded to 2, which
 * convert back to 20 twips.
 */
#include "ui/platform/Twips.h"

#include <QWidget>

#include <cmath>

namespace tambrix::ui {

namespace {

double PixelsPerTwip(const QWidget* widget) {
    const double dpi = widget != nullptr ? widget->logicalDpiX() : 96.0;
    // A DPI of zero counts as 96, so PixelsToTwips never divides by zero.
    return (dpi > 0 ? dpi : 96.0) / 96.0 / 15.0;
}

} // namespace

int TwipsToPixels(double twips, const QWidget* widget) {
    return static_cast<int>(std::lround(twips * PixelsPerTwip(widget)));
}

double PixelsToTwips(int pixels, const QWidget* widget) {
    return pixels / PixelsPerTwip(widget);
}

} // namespace tambrix::ui
