#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QList>

namespace tambrix::ui {

/// The sizes of the program's icon in 32-bit colour, in pixels square.
inline constexpr int ProgramIconSizes[] = {16, 24, 32, 48, 64, 72, 96, 128, 256};

/// The program's icon drawn at `size` pixels square, in 32-bit colour with alpha.
QImage DrawIconImage(int size);

/// The thirteen images of the program's icon, as an icon file holds them: 16, 24, 32 and 48
/// pixels in 256 colours (8-bit indexed, transparent corners kept), then 16, 24, 32, 48, 64, 72,
/// 96, 128 and 256 pixels in 32-bit colour with alpha.
QList<QImage> ProgramIconImages();

/// The program's icon for its windows: the 32-bit images of ProgramIconImages (a QIcon keeps one
/// image a size, and the windows draw in full colour).
QIcon ProgramIcon();

/// A Windows icon file (.ico) holding `images`, each either 8-bit indexed or 32-bit with alpha and
/// at most 256 pixels square. Pixels whose alpha is below half are transparent in the file's mask.
QByteArray IconFile(const QList<QImage>& images);

/// The About window's banner, 351 x 45 pixels.
QImage DrawBanner();

} // namespace tambrix::ui
