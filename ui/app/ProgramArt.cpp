/*
 * Draws the program's icon and banner with QPainter and packs icon images into the bytes of a
 * Windows icon file. One mark, drawn in fractions of its box, serves both pictures. The pixel
 * format tells the icon images apart: the window icon skips the 8-bit indexed ones, while the icon
 * file takes both sorts and stores them differently. That file is built in memory, with its
 * directory reserved first and each entry filled in once its image is written.
 */
#include "ui/app/ProgramArt.h"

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
    // Lengths follow the width alone, so the box should be square. At a width of 100 the ring
    // covers 29.5 to 38.5 from the centre and the ticks 39 to 47, which leaves a thin gap.
    const double s = box.width();
    const QPointF centre = box.center();
    QPen ring(Teal, s * 0.09);
    // Qt's default square cap would lengthen each tick by half the pen width at both ends, 4.5 at
    // a width of 100, closing that gap and passing the box's edge.
    ring.setCapStyle(Qt::FlatCap);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, s * 0.34, s * 0.34);
    for (int i = 0; i < 4; ++i) {
        // Restoring drops the move and the turn, which would otherwise add up from tick to tick.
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
    // A new QImage has undefined pixels, and the tile does not cover the corners.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    QPainterPath tile;
    // At size 16 the tile runs from 0.5 to 15.5, so antialiasing gives the outermost pixels
    // partial alpha.
    tile.addRoundedRect(QRectF(0.5, 0.5, s - 1.0, s - 1.0), s * 0.18, s * 0.18);
    painter.fillPath(tile, Slate);
    DrawMark(painter, QRectF(0, 0, s, s));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QList<QImage> ProgramIconImages() {
    QList<QImage> images;
    for (const int size : {16, 24, 32, 48}) {
        // ThresholdDither takes the closest colour for each pixel instead of mixing dots.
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
        if (image.format() != QImage::Format_Indexed8) {
            // QPixmap needs a QGuiApplication, so one has to exist before this function is called.
            icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    return icon;
}

QByteArray IconFile(const QList<QImage>& images) {
    // The layout of the file: a header, one directory entry per image, then each image as a
    // bottom-up device-independent bitmap of twice the height (colours, then a 1-bit mask) behind
    // its 40-byte header. All numbers are little-endian.
    QByteArray file;
    // Overwrites bytes that already exist, so their space has to be appended first.
    const auto put16 = [&file](qsizetype at, quint32 value) {
        file[at] = static_cast<char>(value & 0xFF);
        file[at + 1] = static_cast<char>((value >> 8) & 0xFF);
    };
    const auto put32 = [&](qsizetype at, quint32 value) {
        put16(at, value & 0xFFFF);
        put16(at + 2, value >> 16);
    };
    const auto append32 = [&](quint32 value) {
        const qsizetype at = file.size();
        file.append(4, '\0');
        put32(at, value);
    };
    const auto count = static_cast<quint32>(images.size());
    // Thirteen images take 6 + 16 * 13 = 214 bytes, so the first image starts at offset 214.
    // Reserving the whole directory now keeps the offsets stored later valid.
    file.append(static_cast<qsizetype>(6 + 16 * count), '\0');
    put16(2, 1); // an icon, not a cursor
    put16(4, count);
    for (quint32 n = 0; n < count; ++n) {
        const QImage& image = images[static_cast<qsizetype>(n)];
        const bool indexed = image.format() == QImage::Format_Indexed8;
        const QImage pixels = indexed ? image : image.convertToFormat(QImage::Format_ARGB32);
        const int width = pixels.width();
        const int height = pixels.height();
        const auto bits = static_cast<quint32>(indexed ? 8 : 32);
        // Rows are padded to a multiple of 4 bytes: a width of 24 takes 24 bytes at 8 bits, 96 at
        // 32 bits, and 4 in the mask.
        const qsizetype colourStride = ((width * static_cast<int>(bits) + 31) / 32) * 4;
        const qsizetype maskStride = ((width + 31) / 32) * 4;
        const qsizetype start = file.size();

        append32(40);
        append32(static_cast<quint32>(width));
        append32(static_cast<quint32>(height * 2));
        // Room for the two 16-bit fields that follow.
        file.append(4, '\0');
        put16(start + 12, 1); // planes
        put16(start + 14, bits);
        append32(0); // no compression
        append32(static_cast<quint32>((colourStride + maskStride) * height));
        append32(0);
        append32(0);
        append32(indexed ? 256 : 0);
        append32(0);

        QList<QRgb> table = pixels.colorTable();
        if (indexed) {
            // The header announces 256 colours, so a shorter palette is padded to keep the pixel
            // rows where a reader expects them. The palette's alpha is not written; it reaches the
            // file only through the mask.
            table.resize(256, qRgba(0, 0, 0, 0));
            for (const QRgb colour : table) {
                file.append(static_cast<char>(qBlue(colour)));
                file.append(static_cast<char>(qGreen(colour)));
                file.append(static_cast<char>(qRed(colour)));
                file.append('\0');
            }
        }
        const auto alphaAt = [&](int x, int y) {
            return indexed ? qAlpha(table[pixels.pixelIndex(x, y)]) : qAlpha(pixels.pixel(x, y));
        };
        for (int y = height - 1; y >= 0; --y) {
            QByteArray row(colourStride, '\0');
            for (int x = 0; x < width; ++x) {
                if (indexed) {
                    row[x] = static_cast<char>(pixels.pixelIndex(x, y));
                } else {
                    const QRgb colour = pixels.pixel(x, y);
                    row[4 * x] = static_cast<char>(qBlue(colour));
                    row[4 * x + 1] = static_cast<char>(qGreen(colour));
                    row[4 * x + 2] = static_cast<char>(qRed(colour));
                    row[4 * x + 3] = static_cast<char>(qAlpha(colour));
                }
            }
            file.append(row);
        }
        for (int y = height - 1; y >= 0; --y) {
            QByteArray row(maskStride, '\0');
            for (int x = 0; x < width; ++x) {
                // A set bit means transparent, with the leftmost pixel in the highest bit: x = 10
                // sets 0x20 in byte 1.
                if (alphaAt(x, y) < 128) {
                    row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
                }
            }
            file.append(row);
        }

        // The directory entry: a size of 256 is written as 0, and so is the colour count of 256.
        const qsizetype entry = 6 + 16 * static_cast<qsizetype>(n);
        file[entry] = static_cast<char>(width & 0xFF);
        file[entry + 1] = static_cast<char>(height & 0xFF);
        put16(entry + 4, 1);
        put16(entry + 6, bits);
        // The size spans header, palette, colours and mask. For 16 pixels at 8 bits that is 40 +
        // 1024 + 256 + 64 = 1384.
        put32(entry + 8, static_cast<quint32>(file.size() - start));
        put32(entry + 12, static_cast<quint32>(start));
    }
    return file;
}

QImage DrawBanner() {
    QImage image(351, 45, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 351, 0);
    sky.setColorAt(0.0, Slate);
    sky.setColorAt(1.0, Slate.lighter(160));
    painter.fillRect(image.rect(), sky);
    DrawMark(painter, QRectF(6, 4, 37, 37));
    QFont title(QStringLiteral("DejaVu Sans"));
    // Sizes in pixels keep the text in proportion to the fixed image at any screen resolution.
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
    // This rectangle overlaps the title's from x = 160 to 252; the opposite alignments are what
    // part the texts, so longer wording or a larger font can make them collide.
    painter.drawText(QRect(160, 0, 185, 45), Qt::AlignVCenter | Qt::AlignRight,
                     QStringLiteral("Loadouts for Quillmere maps"));
    painter.end();
    return image;
}

} // namespace tambrix::ui
