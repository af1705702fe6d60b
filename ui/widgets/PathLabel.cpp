#include "ui/widgets/PathLabel.h"

#include <QDir>
#include <QFontMetricsF>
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
    const QString whole = QDir::toNativeSeparators(m_path);
    const QFontMetricsF metrics(font());
    const qreal width = contentsRect().width();
    // Qt keeps as many letters of the start as of the end, and measures them apart from the
    // ellipsis between them: the joined text can come out up to a pixel wider than asked, which
    // cuts into the last letter of the file name. Ask for less until it fits.
    QString shown = metrics.elidedText(whole, Qt::ElideMiddle, width);
    for (qreal room = width - 1; room > 0 && metrics.horizontalAdvance(shown) > width; --room) {
        shown = metrics.elidedText(whole, Qt::ElideMiddle, room);
    }
    setText(shown);
}

} // namespace tambrix::ui
