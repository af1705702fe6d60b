#pragma once

#include <QDialog>

class QKeyEvent;

namespace tambrix::ui {

/// The About window: banner, credit line and an OK button, shown modally over the main window.
/// It has no close box; OK is its only way out.
class frmAbout : public QDialog {
    Q_OBJECT

public:
    /// `settingsFile` is the settings file of the run, shown under the credit line;
    /// `settingsDescription` says how it was chosen, shown as its tool tip.
    explicit frmAbout(QWidget* owner, const QString& settingsFile = QString(),
                      const QString& settingsDescription = QString());

    /// The credit line shown under the banner.
    static QString CreditText();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace tambrix::ui
