#include "ui/widgets/DropDownList.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <mutex>

namespace tambrix::ui {

namespace {

/// What a screen reader learns of a DropDownList: its own name ("Weapon"), the entry chosen as
/// its value, and the list of its entries, in which the chosen one is selected. (Qt's own
/// interface gives a drop-down list on Linux the chosen entry for its name, so that two lists
/// read alike whenever their choices do.)
class DropDownListAccessible final : public QAccessibleWidget {
public:
    explicit DropDownListAccessible(DropDownList* list)
        : QAccessibleWidget(list, QAccessible::ComboBox) {}

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(list()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child->object() == list()->view() ? 0 : -1;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return list()->currentText();
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = list()->view()->isVisible();
        return state;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction()) {
            if (list()->view()->isVisible()) {
                list()->hidePopup();
            } else {
                list()->showPopup();
            }
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    DropDownList* list() const { return static_cast<DropDownList*>(widget()); }
};

QAccessibleInterface* DropDownListInterface(const QString& key, QObject* object) {
    if (key == QLatin1String(DropDownList::staticMetaObject.className())) {
        if (auto* list = qobject_cast<DropDownList*>(object)) {
            return new DropDownListAccessible(list);
        }
    }
    return nullptr;
}

} // namespace

DropDownList::DropDownList(QWidget* parent) : QComboBox(parent) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(DropDownListInterface); });
    setEditable(false);
    setFocusPolicy(Qt::StrongFocus); // Tab and click; not the wheel

    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The list of entries shows the choice also while it is closed, where a reader looks.
        view()->selectionModel()->setCurrentIndex(model()->index(index, modelColumn()),
                                                  QItemSelectionModel::ClearAndSelect);
        emit Click();
    });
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
