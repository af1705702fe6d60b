#pragma once

#include "ui/overview/MarkerLegend.h"

#include <QFrame>

#include <functional>
#include <vector>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tambrix::ui {

/// The legend of the Map Overview's colours: in Colour By Weapon or Item every entry in use of
/// each kind, weapons and items apart, with its colour and count ("weapon_alpha 12"), each a
/// button that selects its spawn points; in Colour By Delay the ramp from the least to the
/// greatest delay of the settings. Colour By Kind shows no legend.
class LegendPanel : public QFrame {
    Q_OBJECT

public:
    explicit LegendPanel(QWidget* parent = nullptr);

    /// Shows nothing, as for Colour By Kind.
    void ShowNothing();
    /// Shows the entries of `colours`, one button each.
    void ShowEntries(const EntryColours& colours);
    /// Shows the ramp of delays from `least` to `greatest`; one colour where they are the same.
    void ShowDelays(int least, int greatest);

    /// The entries' buttons, weapons first, in the order shown.
    const std::vector<QToolButton*>& Buttons() const { return m_buttons; }
    /// The text the panel shows for the delays ("Delay 1 to 60", "Delay 5").
    QString DelayText() const;

    /// All of the legend without a scroll bar, and room for one.
    QSize sizeHint() const override;

    /// A click on an entry's button.
    std::function<void(const LegendEntry& entry)> EntryClicked;

private:
    void AddRow(QWidget* row);
    void AddTitle(const QString& text, const QString& name);

    QScrollArea* m_scroll;
    QWidget* m_inside;
    QVBoxLayout* m_rows;
    std::vector<QToolButton*> m_buttons;
    std::vector<LegendEntry> m_entries; ///< one for each button
    QLabel* m_delayText = nullptr;
};

} // namespace tambrix::ui
