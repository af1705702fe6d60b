#pragma once

#include <QString>

#include <filesystem>
#include <string>

namespace tambrix::ui {

// The one place where a file name passes between Qt and the core. The core takes UTF-8 on every
// system (core/Paths.h turns it into the system's path); QFile::encodeName would give the ANSI
// code page on Windows, where names outside it turn into "?".

/// The UTF-8 file name the core takes for `name`, a file name as Qt gives it (a file dialog), with
/// the system's separators.
std::string FileNameForCore(const QString& name);

/// The path of the system that `name` names.
std::filesystem::path PathFromQt(const QString& name);

/// `path` as the window shows it: as every message names a file, with the system's separators.
QString NameForWindow(const std::filesystem::path& path);

/// The file name Qt takes for `path` (the way back of PathFromQt).
QString PathToQt(const std::filesystem::path& path);

} // namespace tambrix::ui
