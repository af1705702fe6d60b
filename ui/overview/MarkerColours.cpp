/*
 * Works out marker colours with functions that keep no state. DelayColour scales a delay to the
 * range 0 to 1 and DelayRamp mixes the two nearest ramp colours for it; OutlineOf darkens a fill
 * step by step, measuring each try with ContrastRatio.
 */
#include "ui/overview/MarkerColours.h"

#include <algorithm>
#include <cmath>

namespace tambrix::ui {

namespace {

/// The viridis ramp at eleven even steps from 0 to 1.
constexpr std::array<QRgb, 11> Viridis = {
    qRgb(68, 1, 84),    qRgb(72, 36, 117),  qRgb(65, 68, 135),  qRgb(53, 95, 141),
    qRgb(42, 120, 142), qRgb(33, 145, 140), qRgb(34, 168, 132), qRgb(68, 191, 112),
    qRgb(122, 209, 81), qRgb(189, 223, 38), qRgb(253, 231, 37),
};

// Undoes the sRGB curve for a channel from 0 to 255, as luminances add up only in linear light.
double Linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(QRgb colour) {
    return 0.2126 * Linear(qRed(colour)) + 0.7152 * Linear(qGreen(colour)) +
           0.0722 * Linear(qBlue(colour));
}

int Mix(int a, int b, double t) {
    return static_cast<int>(std::lround(a + (b - a) * t));
}

} // namespace

std::string_view ColourByKey(ColourBy by) {
    switch (by) {
    case ColourBy::Entry:
        return "entry";
    case ColourBy::Delay:
        return "delay";
    case ColourBy::Kind:
        break;
    }
    return "kind";
}

std::optional<ColourBy> ColourByFromKey(std::string_view key) {
    // Searching through ColourByKey keeps the words in one place.
    for (const ColourBy by : {ColourBy::Kind, ColourBy::Entry, ColourBy::Delay}) {
        if (key == ColourByKey(by)) {
            return by;
        }
    }
    return std::nullopt;
}

QRgb DelayRamp(double t) {
    // Written this way round, the test also catches NaN, which must not reach the cast below.
    if (!(t > 0)) {
        return Viridis.front();
    }
    if (t >= 1) {
        return Viridis.back();
    }
    // As t is below 1, step is at most 9 and step + 1 stays in the table. For 0.25, at is 2.5:
    // halfway from entry 2 to entry 3, giving 59, 82, 138.
    const double at = t * static_cast<double>(Viridis.size() - 1);
    const auto step = static_cast<std::size_t>(at);
    const double within = at - static_cast<double>(step);
    const QRgb a = Viridis[step];
    const QRgb b = Viridis[step + 1];
    return qRgb(Mix(qRed(a), qRed(b), within), Mix(qGreen(a), qGreen(b), within),
                Mix(qBlue(a), qBlue(b), within));
}

QRgb DelayColour(int delay, int least, int greatest) {
    if (least >= greatest) {
        return DelayRamp(0.5);
    }
    return DelayRamp(static_cast<double>(delay - least) / (greatest - least));
}

double ContrastRatio(QRgb a, QRgb b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRgb OutlineOf(QRgb fill, QRgb background) {
    double factor = 0.625;
    QRgb outline = fill;
    // Darkens at least once. Yellow 240, 228, 66 becomes 150, 143, 41, about 3.2:1 on the default
    // background, and stops there. The limit on factor ends the loop on backgrounds too dark to
    // reach 3:1.
    do {
        outline = qRgb(Mix(0, qRed(fill), factor), Mix(0, qGreen(fill), factor),
                       Mix(0, qBlue(fill), factor));
        factor *= 0.85;
    } while (ContrastRatio(outline, background) < 3 && factor > 0.01);
    return outline;
}

} // namespace tambrix::ui
