/*
 * Shows the colour legend of the overview in a scrolling column of rows: either a button for each
 * entry, grouped by kind, or a ramp of delay colours with its range. ShowEntries and ShowDelays
 * both start with ShowNothing, so one view replaces the other, and both add their rows through
 * AddRow. The rows sit above a stretch that the constructor puts in the layout and that has to
 * stay its last item. A click on an entry's button hands a copy of that entry to EntryClicked,
 * when one is set.
 */
#include "ui/overview/LegendPanel.h"

#include "ui/overview/MarkerSprites.h"
#include "ui/platform/QtCodePage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tambrix::ui {

namespace {

constexpr int SwatchPixels = 14;
constexpr int RampWidth = 120;

/// A small picture of a marker of `kind` in `colour`, as the overview draws it: weapons are
/// triangles, items circles.
QPixmap Swatch(core::SpawnKind kind, QRgb colour, qreal ratio) {
    // Sized in device pixels but painted in logical ones: at a ratio of 2 the pixmap is 28 by 28,
    // and the painter still works in 14 by 14. The ratio has to be set before the painter is
    // opened for that.
    QPixmap pixmap(QSize(SwatchPixels, SwatchPixels) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor::fromRgb(OutlineOf(colour)), 1));
    painter.setBrush(QColor::fromRgb(colour));
    // Centre 7 and radius 6 leave one pixel on each side for the outline, which would otherwise be
    // cut at the edge.
    DrawMarkerShape(painter, kind == core::WeaponKind ? MarkerShape::Triangle : MarkerShape::Circle,
                    QPointF(SwatchPixels / 2.0, SwatchPixels / 2.0), SwatchPixels / 2.0 - 1);
    return pixmap;
}

/// The ramp of delays from the least (left) to the greatest (right), or one colour.
QPixmap Ramp(bool one, qreal ratio) {
    QImage image(QSize(RampWidth, SwatchPixels), QImage::Format_RGB32);
    for (int x = 0; x < RampWidth; ++x) {
        // Dividing by 119, not 120, makes the last column exactly 1.0, so both ends of the ramp
        // are shown.
        const QRgb colour = one ? DelayColour(0, 0, 0) : DelayRamp(x / double(RampWidth - 1));
        for (int y = 0; y < SwatchPixels; ++y) {
            image.setPixel(x, y, colour);
        }
    }
    // Enlarged to device pixels and then marked with the ratio, so that the label still lays it
    // out as 120 by 14.
    QPixmap pixmap = QPixmap::fromImage(image.scaled(image.size() * ratio));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace

LegendPanel::LegendPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("legOverview"));
    setAccessibleName(QStringLiteral("Colour legend"));
    setFrameShape(QFrame::StyledPanel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    setAutoFillBackground(true);
    auto* scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("scrLegend"));
    scroll->setAccessibleName(QStringLiteral("Colour legend scroll area"));
    scroll->viewport()->setAccessibleName(QStringLiteral("Colour legend view"));
    scroll->verticalScrollBar()->setAccessibleName(QStringLiteral("Colour legend up and down"));
    scroll->horizontalScrollBar()->setAccessibleName(
        QStringLiteral("Colour legend left and right"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    m_inside = new QWidget(scroll);
    m_inside->setAccessibleName(QStringLiteral("Colour legend entries"));
    m_rows = new QVBoxLayout(m_inside);
    m_rows->setContentsMargins(6, 4, 6, 4);
    m_rows->setSpacing(1);
    m_rows->addStretch(1);
    scroll->setWidget(m_inside);
}

// Counts the width of the vertical scroll bar even while it is hidden. The horizontal bar is
// switched off, so rows narrowed by a vertical bar could not be scrolled into sight.
QSize LegendPanel::sizeHint() const {
    const QSize inside = m_inside->sizeHint();
    const int frame = 2 * frameWidth();
    return {inside.width() + frame + m_scroll->verticalScrollBar()->sizeHint().width(),
            inside.height() + frame};
}

void LegendPanel::ShowNothing() {
    // Stops at one item, the stretch. takeAt hands over the layout item, and deleting that does
    // not delete its widget, so both are deleted here.
    while (m_rows->count() > 1) {
        QLayoutItem* item = m_rows->takeAt(0);
        delete item->widget();
        delete item;
    }
    m_buttons.clear();
    m_entries.clear();
    // The label went with its row above; null also makes DelayText return an empty string.
    m_delayText = nullptr;
}

void LegendPanel::AddRow(QWidget* row) {
    // The stretch is at count - 1, so inserting there puts the row after the earlier rows and
    // before the stretch.
    m_rows->insertWidget(m_rows->count() - 1, row);
    // Shown now, not once the layout gets to it: the size the legend asks for counts it at once.
    row->show();
}

void LegendPanel::AddTitle(const QString& text, const QString& name) {
    auto* title = new QLabel(text, m_inside);
    title->setObjectName(name);
    title->setAccessibleName(text);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    AddRow(title);
}

void LegendPanel::ShowEntries(const EntryColours& colours) {
    ShowNothing();
    const qreal ratio = devicePixelRatioF();
    for (const core::SpawnKind kind : {core::WeaponKind, core::ItemKind}) {
        const std::vector<LegendEntry>& entries = colours.Entries(kind);
        if (entries.empty()) {
            continue;
        }
        const bool weapons = kind == core::WeaponKind;
        AddTitle(weapons ? QStringLiteral("Weapons") : QStringLiteral("Items"),
                 weapons ? QStringLiteral("lblLegendWeapons") : QStringLiteral("lblLegendItems"));
        for (const LegendEntry& entry : entries) {
            QString text = Cp1252ToQString(entry.Text);
            if (text.isEmpty()) {
                text = QStringLiteral("(empty name)");
            }
            auto* button = new QToolButton(m_inside);
            button->setObjectName(QStringLiteral("cmdLegendEntry"));
            button->setAutoRaise(true);
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setIcon(QIcon(Swatch(kind, entry.Colour, ratio)));
            button->setIconSize(QSize(SwatchPixels, SwatchPixels));
            // A "&" in an entry is a letter of its name, not a mnemonic.
            QString shown = text + QLatin1Char(' ') + QString::number(entry.Count);
            // Only the button's text is escaped: "A&B 3" is set as "A&&B 3" and shows as "A&B 3",
            // while the accessible name keeps the single "&".
            button->setText(QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&")));
            const QString spawnPoints =
                entry.Count == 1 ? QStringLiteral("spawn point") : QStringLiteral("spawn points");
            button->setAccessibleName(
                (weapons ? QStringLiteral("Weapon ") : QStringLiteral("Item ")) + text +
                QStringLiteral(", ") + QString::number(entry.Count) + QLatin1Char(' ') +
                spawnPoints);
            button->setToolTip(QStringLiteral("Selects these spawn points"));
            // Taken before the entry is added, and counted on across both kinds: after three
            // weapons the first item has index 3. Buttons and entries therefore have to be added
            // in step.
            const std::size_t index = m_entries.size();
            connect(button, &QToolButton::clicked, this, [this, index] {
                if (EntryClicked && index < m_entries.size()) {
                    const LegendEntry clicked = m_entries[index]; // the handler may show others
                    EntryClicked(clicked);
                }
            });
            AddRow(button);
            m_buttons.push_back(button);
            m_entries.push_back(entry);
        }
    }
}

void LegendPanel::ShowDelays(int least, int greatest) {
    ShowNothing();
    AddTitle(QStringLiteral("Delay"), QStringLiteral("lblLegendDelay"));
    auto* ramp = new QLabel(m_inside);
    ramp->setObjectName(QStringLiteral("picLegendRamp"));
    // Equal delays give a single colour and a single number: 5 and 5 read "5", while 5 and 90 read
    // "5 to 90".
    ramp->setPixmap(Ramp(least >= greatest, devicePixelRatioF()));
    AddRow(ramp);
    m_delayText = new QLabel(m_inside);
    m_delayText->setObjectName(QStringLiteral("lblLegendRange"));
    m_delayText->setText(least >= greatest ? QString::number(least)
                                           : QStringLiteral("%1 to %2").arg(least).arg(greatest));
    // Set only now because it reads the range text from the label made after the ramp.
    ramp->setAccessibleName(QStringLiteral("Delay colours, ") + m_delayText->text());
    m_delayText->setAccessibleName(QStringLiteral("Delay range ") + m_delayText->text());
    AddRow(m_delayText);
}

QString LegendPanel::DelayText() const {
    return m_delayText != nullptr ? QStringLiteral("Delay ") + m_delayText->text() : QString();
}

} // namespace tambrix::ui
