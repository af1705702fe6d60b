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

/// What two full file names share when they name the same file, for lists that should hold each
/// file once. On Windows, whose names ignore case, it is the name the system finds the file under
/// at the end (through links, short names and every spelling of its folders) when the file is
/// there, else the name itself, either without regard to case. Elsewhere it is the name.
QString SameFileKey(const QString& path);

/// The part of SameFileKey that asks nothing of the file system: on Windows the name without
/// regard to case, elsewhere the name.
QString SameNameKey(const QString& path);

} // namespace tambrix::ui
