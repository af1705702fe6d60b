#pragma once

#include <QScrollBar>

#include <cstdint>

namespace tambrix::ui {

/// A horizontal scroll bar that counts from `Min` to `Max` in whole 16-bit steps. `Min` may lie
/// above `Max`: the thumb then runs from `Min` at the left down to `Max` at the right. The value
/// always stays between the two.
///
/// Change is raised when the value has changed by an arrow or track click, at the end of a drag
/// of the thumb, a key (arrows, Page Up/Down, Home/End), or when the program sets a different
/// value (inside SetValue). Scroll is raised at every step while the thumb is dragged. The bar
/// takes the focus by Tab and by click, and shows it with the style's focus frame. The mouse
/// wheel moves it only while it has the focus, so that scrolling past it changes no delay.
///
/// A screen reader hears its value, least and greatest value as the bar counts them (delays,
/// not the slider's positions), and a value it sets moves the bar as a key does.
class ScrollBar : public QScrollBar {
    Q_OBJECT

public:
    explicit ScrollBar(QWidget* parent = nullptr);

    std::int16_t Min() const { return m_min; }
    std::int16_t Max() const { return m_max; }
    std::int16_t Value() const { return m_value; }

    /// Sets the least value; the value is brought into the new range without raising Change.
    void SetMin(std::int16_t min);
    /// Sets the greatest value; the value is brought into the new range without raising Change.
    void SetMax(std::int16_t max);
    /// Sets the value and raises Change when it differs. Gives false, changing nothing, when the
    /// value lies outside the range.
    bool SetValue(std::int16_t value);

signals:
    void Change();
    void Scroll();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void ApplyRange();
    void OnSliderValue(int position);
    void OnSliderReleased();
    std::int16_t ValueAt(int position) const;
    int PositionOf(std::int16_t value) const;

    std::int16_t m_min = 0;
    std::int16_t m_max = 60;
    std::int16_t m_value = 1;
    std::int16_t m_valueAtPress = 1;
};

} // namespace tambrix::ui
