#include "ui/widgets/PathLabel.h"

#include <QDir>
#include <QFontMetrics>
#include <QResizeEvent>

namespace tambrix::ui {

PathLabel::PathLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void PathLabel::SetPath(const QString& path) {
    m_path = path;
    setToolTip(QDir::toNativeSeparators(path));
    Elide();
}

QSize PathLabel::minimumSizeHint() const {
    // Any width will do: the path is shortened to fit.
    return {0, QLabel::minimumSizeHint().height()};
}

void PathLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Elide();
}

void PathLabel::Elide() {
    const int width = contentsRect().width();
    setText(fontMetrics().elidedText(QDir::toNativeSeparators(m_path), Qt::ElideMiddle, width));
}

} // namespace tambrix::ui
