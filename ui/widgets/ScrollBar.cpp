/*
 * Keeps a 16-bit value that may count up or down in step with a slider whose positions run from 0.
 * User input moves the slider first, and its valueChanged signal brings the new position to
 * OnSliderValue, which stores the value and raises Scroll or Change. Calls from the program go the
 * other way: SetValue and ApplyRange store the value and move the slider with signals blocked, so
 * OnSliderValue does not run. Screen readers come in through an accessible object that ends in
 * SetValue.
 */
#include "ui/widgets/ScrollBar.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QWheelEvent>

#include <algorithm>
#include <mutex>

namespace tambrix::ui {

namespace {

/// What a screen reader learns of a ScrollBar: its value, least and greatest value in the bar's
/// own units (a delay), where the slider underneath counts positions from 0; and a value set
/// through it moves the bar as a key would, raising Change.
class ScrollBarAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ScrollBarAccessible(ScrollBar* bar) : QAccessibleWidget(bar, QAccessible::ScrollBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            // The cast matters: the value interface is a second base class, so its address differs
            // from that of the object, and a void pointer can't be adjusted later.
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return QString::number(Shown());
        }
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return Shown(); }
    void setCurrentValue(const QVariant& value) override {
        bool number = false;
        const int wanted = value.toInt(&number);
        if (number && bar()->isEnabled()) {
            // Clamped while still an int, so that a number too large for 16 bits lands on the
            // nearer end instead of wrapping, and SetValue does not refuse it.
            bar()->SetValue(static_cast<std::int16_t>(
                std::clamp(wanted, int{std::min(bar()->Min(), bar()->Max())},
                           int{std::max(bar()->Min(), bar()->Max())})));
        }
    }
    QVariant maximumValue() const override { return int{std::max(bar()->Min(), bar()->Max())}; }
    QVariant minimumValue() const override { return int{std::min(bar()->Min(), bar()->Max())}; }
    QVariant minimumStepSize() const override { return bar()->singleStep(); }

private:
    ScrollBar* bar() const { return static_cast<ScrollBar*>(widget()); }
    /// The value the thumb stands at, worked out from the slider's position: told of a change,
    /// the reader may ask before the bar has taken the new value.
    int Shown() const {
        const int position = bar()->value();
        return int{bar()->Min()} + (bar()->Max() >= bar()->Min() ? position : -position);
    }
};

// Qt asks with a class name; a null answer leaves other classes to their own factories.
QAccessibleInterface* ScrollBarInterface(const QString& key, QObject* object) {
    if (key == QLatin1String(ScrollBar::staticMetaObject.className())) {
        if (auto* bar = qobject_cast<ScrollBar*>(object)) {
            return new ScrollBarAccessible(bar);
        }
    }
    return nullptr;
}

} // namespace

ScrollBar::ScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
    static std::once_flag installed;
    // The factory belongs to the whole process, so the first bar installs it for all later ones.
    std::call_once(installed, [] { QAccessible::installFactory(ScrollBarInterface); });
    setSingleStep(1);
    setPageStep(1);
    // StrongFocus leaves out focus by wheel; otherwise turning the wheel over the bar would give
    // it the focus and get past the test in wheelEvent.
    setFocusPolicy(Qt::StrongFocus);
    ApplyRange();
    connect(this, &QAbstractSlider::valueChanged, this, &ScrollBar::OnSliderValue);
    connect(this, &QAbstractSlider::sliderPressed, this, [this] { m_valueAtPress = m_value; });
    connect(this, &QAbstractSlider::sliderReleased, this, &ScrollBar::OnSliderReleased);
}

// The value is clamped at each call, so the state between two calls counts. From 0 to 60 with
// value 1, SetMin(100) gives a falling range and value 60; SetMax(200) then lifts it to 100.
void ScrollBar::SetMin(std::int16_t min) {
    m_min = min;
    ApplyRange();
}

void ScrollBar::SetMax(std::int16_t max) {
    m_max = max;
    ApplyRange();
}

bool ScrollBar::SetValue(std::int16_t value) {
    if (value < std::min(m_min, m_max) || value > std::max(m_min, m_max)) {
        return false;
    }
    const bool changed = value != m_value;
    m_value = value;
    {
        // Unblocked, the move would reach OnSliderValue and raise Change a second time. The block
        // ends before the emit below, which it would otherwise silence too.
        const QSignalBlocker blocker(this);
        setValue(PositionOf(m_value));
    }
    if (changed) {
        emit Change();
    }
    return true;
}

void ScrollBar::keyPressEvent(QKeyEvent* event) {
    // The keys of a horizontal scroll bar: Left and Up step towards the left end, Right and Down
    // towards the right end, Page Up and Page Down by a page, Home and End to the ends.
    const bool mirrored = isRightToLeft();
    SliderAction action = SliderNoAction;
    switch (event->key()) {
    case Qt::Key_Left:
        action = mirrored ? SliderSingleStepAdd : SliderSingleStepSub;
        break;
    case Qt::Key_Right:
        action = mirrored ? SliderSingleStepSub : SliderSingleStepAdd;
        break;
    case Qt::Key_Up:
        action = SliderSingleStepSub;
        break;
    case Qt::Key_Down:
        action = SliderSingleStepAdd;
        break;
    case Qt::Key_PageUp:
        action = SliderPageStepSub;
        break;
    case Qt::Key_PageDown:
        action = SliderPageStepAdd;
        break;
    case Qt::Key_Home:
        action = SliderToMinimum;
        break;
    case Qt::Key_End:
        action = SliderToMaximum;
        break;
    default:
        QScrollBar::keyPressEvent(event);
        return;
    }
    // The slider moves as by a click, so Change comes through OnSliderValue; at an end of the
    // range nothing moves and nothing is raised.
    triggerAction(action);
    event->accept();
}

void ScrollBar::paintEvent(QPaintEvent* event) {
    QScrollBar::paintEvent(event);
    if (!hasFocus()) {
        return;
    }
    // Created after the base class has painted, so the frame lies on top of the bar.
    QStylePainter painter(this);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect().adjusted(1, 1, -1, -1);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}

void ScrollBar::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        // An ignored wheel event goes on to the parent, which can scroll instead.
        event->ignore();
        return;
    }
    QScrollBar::wheelEvent(event);
}

void ScrollBar::ApplyRange() {
    m_value = std::clamp(m_value, std::min(m_min, m_max), std::max(m_min, m_max));
    const QSignalBlocker blocker(this);
    // The subtraction is done in int, since -32768 to 32767 spans 65535 steps. The range comes
    // before the position because setValue cuts a position to the current range.
    setRange(0, std::abs(int{m_max} - int{m_min}));
    setValue(PositionOf(m_value));
}

// With Min 10 and Max -5, position 3 gives 10 - 3 = 7, and PositionOf(7) gives 3 again.
std::int16_t ScrollBar::ValueAt(int position) const {
    const int step = m_max >= m_min ? position : -position;
    return static_cast<std::int16_t>(int{m_min} + step);
}

// The distance alone is enough, as a value within the range lies on one side of Min.
int ScrollBar::PositionOf(std::int16_t value) const {
    return std::abs(int{value} - int{m_min});
}

void ScrollBar::OnSliderValue(int position) {
    m_value = ValueAt(position);
    if (isSliderDown()) {
        emit Scroll();
    } else {
        emit Change();
    }
}

// A thumb dragged from 10 to 25 and back to 10 raises Scroll on the way but no Change at the end.
void ScrollBar::OnSliderReleased() {
    if (m_value != m_valueAtPress) {
        emit Change();
    }
}

} // namespace tambrix::ui
