#pragma once

#include <QString>

#include <string_view>

namespace tambrix::ui {

/// Map, name and loadout bytes (Windows-1252) as the widgets show them, one character per byte.
QString Cp1252ToQString(std::string_view bytes);

} // namespace tambrix::ui
