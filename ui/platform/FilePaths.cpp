#include "ui/platform/FilePaths.h"

#include "core/Paths.h"

#include <QDir>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace tambrix::ui {

namespace {

#ifdef Q_OS_WIN
/// The full name the system gives the file at `path` once it is opened, without the long-name
/// prefix; empty when it cannot be opened.
QString FinalName(const QString& path) {
    HANDLE file = CreateFileW(PathFromQt(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got =
            GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (got == 0) {
            name.clear();
            break;
        }
        if (got < name.size()) {
            name.resize(got);
            break;
        }
        name.resize(got); // the size it needs, with the closing NUL
    }
    CloseHandle(file);
    QString final = QString::fromStdWString(name);
    if (final.startsWith(QStringLiteral("\\\\?\\UNC\\"))) {
        final = QStringLiteral("\\\\") + final.mid(8);
    } else if (final.startsWith(QStringLiteral("\\\\?\\"))) {
        final = final.mid(4);
    }
    return final;
}
#endif

} // namespace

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

QString SameNameKey(const QString& path) {
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(QDir::cleanPath(path)).toCaseFolded();
#else
    return QDir::cleanPath(path);
#endif
}

QString SameFileKey(const QString& path) {
#ifdef Q_OS_WIN
    const QString final = FinalName(path);
    return SameNameKey(final.isEmpty() ? path : final);
#else
    return SameNameKey(path);
#endif
}

} // namespace tambrix::ui
