#include "ui/DropDownList.h"

#include <QSignalBlocker>

namespace tambrix::ui {

DropDownList::DropDownList(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    connect(this, &QComboBox::currentIndexChanged, this, [this] { emit Click(); });
}

bool DropDownList::SetListIndex(int index) {
    if (index < -1 || index >= count()) {
        return false;
    }
    setCurrentIndex(index);
    return true;
}

void DropDownList::AddEntries(const QStringList& entries) {
    const QSignalBlocker blocker(this);
    const int before = currentIndex();
    addItems(entries);
    // An empty combo box selects the first entry it is given; keep the previous selection.
    setCurrentIndex(before);
}

} // namespace tambrix::ui
