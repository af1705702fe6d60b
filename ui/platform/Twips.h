#pragma once

class QWidget;

namespace tambrix::ui {

/// Pixels for a length in twips (15 twips per pixel at 96 dots per inch), scaled with the logical
/// DPI of the screen `widget` stands on (96 when there is none).
int TwipsToPixels(double twips, const QWidget* widget);

/// Twips for a length in pixels, the inverse of TwipsToPixels.
double PixelsToTwips(int pixels, const QWidget* widget);

} // namespace tambrix::ui
