#pragma once

#include <QAccessible>

class QMenu;
class QMenuBar;
class QWidget;

namespace tambrix::ui {

/// Makes a widget of our own that draws itself whole (a plain QWidget underneath, not a label,
/// button or other control) tell screen readers that it is a `role`: Qt takes any plain widget
/// for a mere client area. Call it before the widget is first shown.
void SetAccessibleRole(QWidget& widget, QAccessible::Role role);

/// Names a menu bar and every menu on it, and in them, for screen readers: "Menu bar", and each
/// menu by its caption ("File menu" for "&File"), so that a menu is told apart from the entry
/// that opens it.
void NameMenus(QMenuBar& bar);
/// Names `menu` and every menu in it by its caption, as NameMenus does.
void NameMenu(QMenu& menu);

} // namespace tambrix::ui
