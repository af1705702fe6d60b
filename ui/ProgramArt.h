#pragma once

#include <QIcon>
#include <QImage>

namespace tambrix::ui {

/// The program's icon drawn at `size` pixels square, in 32-bit colour with alpha.
QImage DrawIconImage(int size);

/// The program's icon: 16, 24, 32 and 48 pixels in 256 colours, and 16, 24, 32, 48, 64, 72, 96
/// and 128 pixels in 32-bit colour.
QIcon ProgramIcon();

/// The About window's banner, 351 x 45 pixels.
QImage DrawBanner();

} // namespace tambrix::ui
