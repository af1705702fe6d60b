#pragma once

#include <QColor>
#include <QPalette>
#include <QStyledItemDelegate>

namespace tambrix::ui {

/// The contrast ratio of two colours as the WCAG measures it, from 1 (alike) to 21 (black on
/// white).
double ContrastRatio(const QColor& a, const QColor& b);

/// The least contrast the selection of a list without the focus keeps against the list's
/// background, so that the user still sees which entry the other list has selected.
inline constexpr double UnfocusedSelectionContrast = 3.0;

/// `palette` with a selection colour for a list without the focus (the Inactive Highlight) that
/// stays told apart from the focused list's (the Active Highlight) and keeps a contrast of at
/// least UnfocusedSelectionContrast against the list's background (the Base). A style's own
/// colour is kept where it does both; otherwise it is darkened (lightened on a dark background),
/// and made grey first where it looks like the focused one. The text on it is whichever of the
/// palette's text colours reads best there.
QPalette WithUnfocusedSelection(QPalette palette);

/// Draws the selection of a list's entries in its palette's colours, the focused list's
/// (Highlight of the Active group) and that of a list without the focus (of the Inactive group),
/// whatever the style: the Windows Vista style would otherwise draw it in the system theme's pale
/// colours. The rest of an entry is drawn by the style.
class SelectionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace tambrix::ui
