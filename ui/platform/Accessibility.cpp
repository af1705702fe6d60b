#include "ui/platform/Accessibility.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <mutex>

namespace tambrix::ui {

namespace {

constexpr char RoleProperty[] = "tambrixAccessibleRole";

QAccessibleInterface* WidgetWithRole(const QString& key, QObject* object) {
    // Asked first with the widget's own class, then with each class it derives from: the first
    // asking answers, so the widget's own class decides.
    if (object == nullptr || !object->isWidgetType() ||
        key != QLatin1String(object->metaObject()->className())) {
        return nullptr;
    }
    const QVariant role = object->property(RoleProperty);
    if (!role.isValid()) {
        return nullptr;
    }
    return new QAccessibleWidget(static_cast<QWidget*>(object),
                                 static_cast<QAccessible::Role>(role.toInt()));
}

/// A caption as it reads: without the mnemonic marks ("&&" is one "&").
QString WithoutMnemonics(QString caption) {
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            caption.remove(i, 1); // the character after it stays, also a second "&"
        }
    }
    return caption;
}

void NameMenusIn(const QList<QAction*>& actions) {
    for (QAction* action : actions) {
        if (QMenu* menu = action->menu()) {
            NameMenu(*menu);
        }
    }
}

} // namespace

void NameMenus(QMenuBar& bar) {
    bar.setAccessibleName(QStringLiteral("Menu bar"));
    NameMenusIn(bar.actions());
}

void NameMenu(QMenu& menu) {
    menu.setAccessibleName(WithoutMnemonics(menu.title()) + QStringLiteral(" menu"));
    NameMenusIn(menu.actions());
}

void SetAccessibleRole(QWidget& widget, QAccessible::Role role) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(WidgetWithRole); });
    widget.setProperty(RoleProperty, static_cast<int>(role));
    // Once a screen reader listens, a name or title given before made Qt's interface for the
    // widget already; the next one asked for is ours.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&widget);
        made != nullptr && made->role() != role) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

} // namespace tambrix::ui
