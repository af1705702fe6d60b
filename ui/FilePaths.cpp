#include "ui/FilePaths.h"

#include "core/Paths.h"

namespace tambrix::ui {

std::string FileNameForCore(const QString& name) {
    return name.toStdString(); // UTF-8; a lone surrogate becomes U+FFFD, as Qt does everywhere
}

std::filesystem::path PathFromQt(const QString& name) {
    return core::PathFromUtf8(FileNameForCore(name));
}

} // namespace tambrix::ui
