#include "ui/widgets/DropDownList.h"

#include <QSignalBlocker>
#include <QWheelEvent>

namespace tambrix::ui {

DropDownList::DropDownList(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    setFocusPolicy(Qt::StrongFocus); // Tab and click; not the wheel

    connect(this, &QComboBox::currentIndexChanged, this, [this] { emit Click(); });
}

bool DropDownList::SetListIndex(int index) {
    if (index < -1 || index >= count()) {
        return false;
    }
    setCurrentIndex(index);
    return true;
}

void DropDownList::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void DropDownList::AddEntries(const QStringList& entries) {
    const QSignalBlocker blocker(this);
    const int before = currentIndex();
    addItems(entries);
    // An empty combo box selects the first entry it is given; keep the previous selection.
    setCurrentIndex(before);
}

} // namespace tambrix::ui
