#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace tambrix::ui {

/// Map, name and loadout bytes (Windows-1252) as the widgets show them, one character per byte.
QString Cp1252ToQString(std::string_view bytes);

/// Lines of such bytes as one text, a line break between each two.
QString Cp1252Lines(const std::vector<std::string>& lines);

} // namespace tambrix::ui
