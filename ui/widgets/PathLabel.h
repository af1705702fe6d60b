#pragma once

#include <QLabel>

namespace tambrix::ui {

/// The status bar's text: the full path of the open map, shown with the system's separators as
/// every message names a file. A path wider than the bar is shortened in the middle with an
/// ellipsis, so that the file name stays in view; the whole path is the tooltip, and Path() gives
/// it whole, as it was set.
class PathLabel final : public QLabel {
    Q_OBJECT

public:
    explicit PathLabel(QWidget* parent = nullptr);

    void SetPath(const QString& path);
    const QString& Path() const { return m_path; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Elide();

    QString m_path;
};

} // namespace tambrix::ui
