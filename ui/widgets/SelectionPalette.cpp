#include "ui/widgets/SelectionPalette.h"

#include "ui/widgets/SpawnList.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace tambrix::ui {

namespace {

/// The relative luminance of the sRGB colour `colour`, 0 (black) to 1 (white).
double Luminance(const QColor& colour) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) +
           0.0722 * channel(colour.blue());
}

/// `colour` moved by `share` (0 to 1) toward `target`.
QColor Toward(const QColor& colour, const QColor& target, double share) {
    const auto mix = [share](int from, int to) {
        return static_cast<int>(std::lround(from + (to - from) * share));
    };
    return QColor(mix(colour.red(), target.red()), mix(colour.green(), target.green()),
                  mix(colour.blue(), target.blue()));
}

/// A grey as light as `colour`.
QColor GreyLike(const QColor& colour) {
    const double luminance = Luminance(colour);
    // The grey level whose luminance is `luminance`, by the inverse of the sRGB curve.
    const double c =
        luminance <= 0.0031308 ? luminance * 12.92 : 1.055 * std::pow(luminance, 1 / 2.4) - 0.055;
    const int level = std::clamp(static_cast<int>(std::lround(c * 255)), 0, 255);
    return QColor(level, level, level);
}

/// A margin above the least contrast, so that the drawn colour, rounded by the style's painting,
/// still keeps it.
constexpr double ContrastWanted = UnfocusedSelectionContrast + 0.25;

} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette WithUnfocusedSelection(QPalette palette) {
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const QColor focused = palette.color(QPalette::Active, QPalette::Highlight);
    QColor unfocused = palette.color(QPalette::Inactive, QPalette::Highlight);
    if (ContrastRatio(unfocused, base) >= ContrastWanted &&
        ColourDistance(unfocused, focused) > DistinctColours) {
        return palette;
    }
    if (ColourDistance(unfocused, focused) <= DistinctColours) {
        unfocused = GreyLike(focused);
    }
    // Away from the background, a step at a time, until the contrast is there and the colour
    // still looks unlike the focused selection.
    const QColor away = Luminance(base) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    const QColor start = unfocused;
    for (int step = 1; step <= 20 && (ContrastRatio(unfocused, base) < ContrastWanted ||
                                      ColourDistance(unfocused, focused) <= DistinctColours);
         ++step) {
        unfocused = Toward(start, away, step / 20.0);
    }
    palette.setColor(QPalette::Inactive, QPalette::Highlight, unfocused);
    const QColor onFocused = palette.color(QPalette::Active, QPalette::HighlightedText);
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    palette.setColor(
        QPalette::Inactive, QPalette::HighlightedText,
        ContrastRatio(onFocused, unfocused) >= ContrastRatio(text, unfocused) ? onFocused : text);
    return palette;
}

void SelectionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    if (!(item.state & QStyle::State_Selected)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The view marks its entries active only while it has the focus.
    QPalette::ColorGroup group = QPalette::Disabled;
    if (item.state & QStyle::State_Enabled) {
        group = (item.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    }
    painter->fillRect(item.rect, item.palette.brush(group, QPalette::Highlight));
    const QColor text = item.palette.color(group, QPalette::HighlightedText);
    // The entry's own text colour (a grey "(no name)") gives way to the selection's, which reads
    // on it.
    item.palette.setColor(QPalette::Text, text);
    item.palette.setColor(QPalette::WindowText, text);
    item.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver);
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
}

} // namespace tambrix::ui
