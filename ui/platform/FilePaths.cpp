#include "ui/platform/FilePaths.h"

#include "core/Paths.h"

#include <QDir>

namespace tambrix::ui {

std::string FileNameForCore(const QString& name) {
    // UTF-8; a lone surrogate becomes U+FFFD, as Qt does everywhere. Qt writes "/" on every
    // system; the core's messages show the name as the system writes it ("\\" on Windows).
    return QDir::toNativeSeparators(name).toStdString();
}

std::filesystem::path PathFromQt(const QString& name) {
    return core::PathFromUtf8(FileNameForCore(name));
}

QString PathToQt(const std::filesystem::path& path) {
    // In Qt's own form, "/" on every system, as a file dialog gives names: a map read again keeps
    // the name it was opened under.
    return QDir::fromNativeSeparators(QString::fromStdString(core::Utf8FromPath(path)));
}

QString NameForWindow(const std::filesystem::path& path) {
    return QString::fromStdString(core::ShownFileName(path));
}

} // namespace tambrix::ui
