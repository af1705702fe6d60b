#include "ui/FilePaths.h"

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
    return QString::fromStdString(core::Utf8FromPath(path));
}

QString NameForWindow(const std::filesystem::path& path) {
    return QString::fromStdString(core::ShownFileName(path));
}

} // namespace tambrix::ui
