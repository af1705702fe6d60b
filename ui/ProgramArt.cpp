/*
 * Paints the program's icon and banner with QPainter. DrawMark gives both the same marker, scaled
 * to the box it gets, and DrawIconImage puts a rounded tile behind it. ProgramIconImages collects
 * that drawing at several sizes in palette and 32-bit form, and ProgramIcon keeps the 32-bit ones.
 */
#include "ui/ProgramArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tambrix::ui {

namespace {

const QColor Slate(38, 52, 70);
const QColor Teal(32, 150, 140);
const QColor Amber(240, 170, 40);

// A spawn marker: a ring with four ticks, and a "T"-shaped pillar rising from its centre.
void DrawMark(QPainter& painter, const QRectF& box) {
    // Every measure is a share of the box width, so the box is taken to be square. For a width of
    // 100 the ring covers radii 29.5 to 38.5 and the ticks run from 39 to 47.
    const double s = box.width();
    const QPointF centre = box.center();
    QPen ring(Teal, s * 0.09);
    // Flat caps end the ticks at their given points; square ones would add half the pen width, 4.5
    // on 100, and pass the box edge at 50.
    ring.setCapStyle(Qt::FlatCap);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, s * 0.34, s * 0.34);
    for (int i = 0; i < 4; ++i) {
        painter.save();
        painter.translate(centre);
        painter.rotate(90.0 * i);
        painter.drawLine(QPointF(0, -s * 0.47), QPointF(0, -s * 0.39));
        painter.restore();
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Amber);
    painter.drawRect(QRectF(centre.x() - s * 0.2, centre.y() - s * 0.2, s * 0.4, s * 0.1));
    painter.drawRect(QRectF(centre.x() - s * 0.05, centre.y() - s * 0.2, s * 0.1, s * 0.42));
}

} // namespace

QImage DrawIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0.5, 0.5, s - 1.0, s - 1.0), s * 0.18, s * 0.18);
    painter.fillPath(tile, Slate);
    DrawMark(painter, QRectF(0, 0, s, s));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QList<QImage> ProgramIconImages() {
    QList<QImage> images;
    for (const int size : {16, 24, 32, 48}) {
        images << DrawIconImage(size).convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    }
    for (const int size : ProgramIconSizes) {
        images << DrawIconImage(size);
    }
    return images;
}

QIcon ProgramIcon() {
    QIcon icon;
    for (const QImage& image : ProgramIconImages()) {
        // DrawIconImage returns ARGB32, so the format alone tells the palette images apart.
        if (image.format() != QImage::Format_Indexed8) {
            icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    return icon;
}

QImage DrawBanner() {
    // The new image holds undefined pixels until the gradient has filled all of it.
    QImage image(351, 45, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 351, 0);
    sky.setColorAt(0.0, Slate);
    sky.setColorAt(1.0, Slate.lighter(160));
    painter.fillRect(image.rect(), sky);
    DrawMark(painter, QRectF(6, 4, 37, 37));
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(24);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRect(52, 0, 200, 45), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("Tambrix"));
    QFont subtitle(QStringLiteral("DejaVu Sans"));
    subtitle.setPixelSize(11);
    painter.setFont(subtitle);
    painter.setPen(Amber);
    // The right-aligned text ends at 160 + 185 = 345, which leaves the same 6 pixels as the mark
    // has on the left.
    painter.drawText(QRect(160, 0, 185, 45), Qt::AlignVCenter | Qt::AlignRight,
                     QStringLiteral("Loadouts for Quillmere maps"));
    painter.end();
    return image;
}

} // namespace tambrix::ui
