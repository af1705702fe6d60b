#include "ui/mainwindow/frmAbout.h"

#include "ui/app/ProgramArt.h"
#include "ui/platform/ModalWindow.h"
#include "ui/platform/Twips.h"

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace tambrix::ui {

frmAbout::frmAbout(QWidget* owner, const QString& settingsFile, const QString& settingsDescription)
    : QDialog(owner) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Tambrix "));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(TwipsToPixels(5265, this), TwipsToPixels(1680, this));
    KeepFromMinimising(*this);
    KeepFixedSize(*this);

    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(0, 0, TwipsToPixels(5265, this), TwipsToPixels(675, this));
    image->setPixmap(QPixmap::fromImage(DrawBanner()));
    image->setScaledContents(true);
    image->setAccessibleName(QStringLiteral("Tambrix banner"));

    auto* credit = new QLabel(CreditText(), this);
    credit->setObjectName(QStringLiteral("Label1"));
    credit->setGeometry(TwipsToPixels(120, this), TwipsToPixels(720, this),
                        TwipsToPixels(4215, this), TwipsToPixels(975, this));
    credit->setWordWrap(true);
    credit->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPointSizeF(9.75);
    verdana.setStyleHint(QFont::SansSerif);
    credit->setFont(verdana);
    // Where Verdana is missing, a wider or taller font stands in: smaller then, so that the
    // credit still ends above the settings file.
    const int creditRoom = TwipsToPixels(1200 - 720, this);
    while (credit->heightForWidth(credit->width()) > creditRoom && verdana.pointSizeF() > 6.0) {
        verdana.setPointSizeF(verdana.pointSizeF() - 0.25);
        credit->setFont(verdana);
    }

    // The settings file of this run, beside the OK button, shortened in the middle when long;
    // its tool tip holds it whole.
    auto* settings = new QLabel(this);
    settings->setObjectName(QStringLiteral("lblSettings"));
    settings->setGeometry(TwipsToPixels(120, this), TwipsToPixels(1200, this),
                          TwipsToPixels(3480, this), TwipsToPixels(375, this));
    settings->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont small = settings->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    settings->setFont(small);
    settings->setTextInteractionFlags(Qt::TextSelectableByMouse);
    settings->setText(settings->fontMetrics().elidedText(QStringLiteral("Settings: ") +
                                                             QDir::toNativeSeparators(settingsFile),
                                                         Qt::ElideMiddle, settings->width()));
    // Shown shortened; a screen reader hears it whole.
    settings->setAccessibleName(QStringLiteral("Settings: ") +
                                QDir::toNativeSeparators(settingsFile));
    settings->setToolTip(QStringLiteral("Settings: ") +
                         (settingsDescription.isEmpty() ? settingsFile : settingsDescription));
    settings->setVisible(!settingsFile.isEmpty());

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setGeometry(TwipsToPixels(3720, this), TwipsToPixels(1200, this), TwipsToPixels(1215, this),
                    TwipsToPixels(375, this));
    ok->setAutoDefault(false);
    ok->setDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

QString frmAbout::CreditText() {
    // Two lines, so that the settings file fits under them.
    return QStringLiteral("Tambrix %1 by the Tambrix project, GPL-3.0-or-later. Uses Qt under "
                          "the LGPL.")
        .arg(QStringLiteral(TAMBRIX_VERSION));
}

void frmAbout::keyPressEvent(QKeyEvent* event) {
    // OK is neither the default nor the cancel button: Enter and Escape do not close the window.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tambrix::ui
