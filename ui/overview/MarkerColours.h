#pragma once

#include <QRgb>

#include <array>
#include <optional>
#include <string_view>

namespace tambrix::ui {

/// What the colour of a spawn point's marker in the Map Overview tells (View > Colour By).
enum class ColourBy {
    Kind,  ///< weapons in one colour, items in another
    Entry, ///< the pick-list entry it spawns
    Delay, ///< its delay, from the least to the greatest of the settings
};

/// The word the user's preferences keep for `by` ("kind", "entry", "delay"), and back; nothing
/// for a word that is none of them.
std::string_view ColourByKey(ColourBy by);
std::optional<ColourBy> ColourByFromKey(std::string_view key);

/// The background of the overview's picture.
inline constexpr QRgb OverviewBackground = qRgb(250, 250, 247);

/// The colours of the pick-list entries, in the order they are given out: eight colours that
/// stay apart for readers with any of the common colour-vision deficiencies (red-weak, green-weak
/// and blue-weak sight), the set of Okabe and Ito.
inline constexpr std::array<QRgb, 8> EntryPalette = {
    qRgb(213, 94, 0),    // vermillion
    qRgb(0, 114, 178),   // blue
    qRgb(0, 158, 115),   // bluish green
    qRgb(204, 121, 167), // reddish purple
    qRgb(230, 159, 0),   // orange
    qRgb(86, 180, 233),  // sky blue
    qRgb(240, 228, 66),  // yellow
    qRgb(0, 0, 0),       // black
};
/// The colour of every entry beyond the eight most used ("other"): a light grey, apart from all
/// of the palette for the same readers.
inline constexpr QRgb OtherEntryColour = qRgb(200, 200, 200);

/// The colour of `delay` on a ramp from `least` (dark blue) to `greatest` (yellow) through
/// green, light enough all along to read for readers of every common colour-vision deficiency
/// (viridis). A delay outside the range takes the colour of its nearer end; where `least` is not
/// below `greatest`, every delay takes the colour of the middle of the ramp.
QRgb DelayColour(int delay, int least, int greatest);
/// The ramp at `t` from 0 (least) to 1 (greatest); outside, the colour of the nearer end.
QRgb DelayRamp(double t);

/// The outline drawn around a marker filled with `fill` on `background`: the fill darkened until
/// it stands at least 3:1 against the background, so that also a light fill shows its shape.
QRgb OutlineOf(QRgb fill, QRgb background = OverviewBackground);

/// The contrast of two colours as the ratio of their relative luminances (1 to 21), as the web's
/// accessibility guidelines measure it.
double ContrastRatio(QRgb a, QRgb b);

} // namespace tambrix::ui
