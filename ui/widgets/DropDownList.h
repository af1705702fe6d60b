#pragma once

#include <QComboBox>

namespace tambrix::ui {

/// A drop-down list from which the user can only pick one of its entries; there is no typing.
/// Click is raised whenever the selected position changes, by the user or by SetListIndex (inside
/// that call). The mouse wheel changes the choice only while the list has the focus, so that
/// scrolling past it changes nothing.
///
/// A screen reader hears it by its accessible name whatever is chosen, the chosen entry as its
/// value and as the one entry selected in its list of entries, also while that list is closed.
class DropDownList : public QComboBox {
    Q_OBJECT

public:
    explicit DropDownList(QWidget* parent = nullptr);

    /// The selected position, -1 when nothing is selected.
    int ListIndex() const { return currentIndex(); }
    /// Selects the entry at `index`, or nothing for -1. Gives false, changing nothing, when
    /// `index` is neither -1 nor the position of an entry.
    bool SetListIndex(int index);
    /// Appends the entries and leaves the list without a selection, raising no Click.
    void AddEntries(const QStringList& entries);

signals:
    void Click();

protected:
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace tambrix::ui
