#include "core/AtomicFile.h"

#include "core/Paths.h"
#include "core/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tambrix::core {
namespace {

/// The folder part of `path` ("." when it has none) and the file name.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
#ifdef _WIN32
    const auto slash = path.find_last_of("/\\");
#else
    const auto slash = path.find_last_of('/');
#endif
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? path.substr(0, 1) : path.substr(0, slash), path.substr(slash + 1)};
}

/// A name for the new file beside the old one that no other writer picks at the same time. It
/// holds at most the first 64 bytes of the file's name, cut before a whole UTF-8 character, so
/// that it stays within the 255 bytes a folder entry may hold also for the longest names.
std::string TempNameBeside(const std::string& path) {
    auto [folder, name] = SplitPath(path);
    constexpr std::size_t kept = 64;
    if (name.size() > kept) {
        std::size_t cut = kept;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0u) == 0x80u) {
            --cut;
        }
        name.resize(cut);
    }
    std::random_device device;
    const auto tag = std::to_string(device()) + std::to_string(device() % 100000u);
#ifdef _WIN32
    const char separator = '\\';
#else
    const char separator = '/';
#endif
    return folder + separator + "." + name + ".tambrix-" + tag + ".tmp";
}

Error WriteError(const std::filesystem::path& path, const std::string& reason) {
    return Error{"Could not save " + Quoted(ShownFileName(path)) + ": " + reason + "."};
}

Error ReadError(const std::filesystem::path& path, const std::string& reason) {
    return Error{"Could not read " + Quoted(ShownFileName(path)) + ": " + reason + "."};
}

#ifndef _WIN32

std::string ReasonOf(int error) {
    switch (error) {
    case ENOENT:
        return "it or its folder does not exist";
    case ENOTDIR:
        return "a part of the path is not a folder";
    case EISDIR:
        return "it is a folder";
    case EACCES:
    case EPERM:
        return "permission denied";
    case EROFS:
        return "the disk is read-only";
    case ENOSPC:
        return "the disk is full";
    default:
        return std::strerror(error);
    }
}

/// Writes all of `bytes` to `fd`, stopping early as `faults` asks.
bool WriteAll(int fd, std::string_view bytes, const WriteFaults& faults, std::string& reason) {
    std::size_t limit = bytes.size();
    const bool stopEarly = faults.failAfterBytes && *faults.failAfterBytes < bytes.size();
    if (stopEarly) {
        limit = *faults.failAfterBytes;
    }
    std::size_t done = 0;
    while (done < limit) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, limit - done);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            reason = ReasonOf(errno);
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (stopEarly) {
        reason = "the write stopped after " + std::to_string(limit) + " bytes";
        return false;
    }
    return true;
}

#else

/// `path` as a whole native path: full, with backslashes, as ReplaceFileW needs it (it fails
/// with error 267 on "w.txt", "./w.txt" or "sub/w.txt").
std::wstring NativePath(const std::filesystem::path& path) {
    const std::wstring& given = path.native();
    if (given.empty()) {
        return given;
    }
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got =
            GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (got == 0) {
            return given; // the call that uses it reports what is wrong with the name
        }
        if (got < full.size()) {
            full.resize(got);
            return full;
        }
        full.resize(got);
    }
}

std::string ReasonOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "it or its folder does not exist";
    case ERROR_ACCESS_DENIED:
        return "permission denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return "another program is using it";
    case ERROR_WRITE_PROTECT:
        return "the disk is read-only";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "the disk is full";
    default:
        return "system error " + std::to_string(error);
    }
}

#endif

} // namespace

#ifndef _WIN32

namespace {

/// Where a save to `path` lands: `path` itself, or the file its symbolic links lead to (a link
/// whose target does not exist yet leads to that new file). Empty, with `reason`, for a loop.
std::string FollowLinks(const std::string& path, std::string& reason) {
    std::string target = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return target;
        }
        std::string next(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 256), '\0');
        for (;;) {
            const ssize_t got = ::readlink(target.c_str(), next.data(), next.size());
            if (got < 0) {
                reason = ReasonOf(errno);
                return {};
            }
            if (static_cast<std::size_t>(got) < next.size()) {
                next.resize(static_cast<std::size_t>(got));
                break;
            }
            next.resize(next.size() * 2);
        }
        if (next.empty() || next[0] != '/') {
            const auto slash = target.find_last_of('/');
            if (slash != std::string::npos) {
                next = target.substr(0, slash + 1) + next;
            }
        }
        target = std::move(next);
    }
    reason = "its symbolic links lead round in a loop";
    return {};
}

/// Why the user may not replace the existing file `target` (as `info` describes it), or an
/// empty text. A file without any write permission bit is read-only for everyone, the super-user
/// included, as careful save functions treat it; otherwise the system decides for the user the
/// program runs as.
std::string WhyNotWritable(const std::string& target, const struct stat& info) {
    if ((info.st_mode & 0222) == 0) {
        return "it is read-only";
    }
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        return errno == EACCES || errno == EPERM ? "you may not write to it" : ReasonOf(errno);
    }
    return {};
}

/// Gives the new file the old one's owner, where the process may, and then its permission bits
/// (the owner first, because a change of owner clears the set-user and set-group bits).
void KeepOwnerAndMode(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid); // a member may set the group
        }
    }
    (void)::fchmod(fd, old.st_mode & 07777);
}

/// The reason with the followed target named, when the save goes through a link.
std::string Through(const std::string& path, const std::string& target, const std::string& reason) {
    return target == path ? reason : "its link target " + Quoted(target) + ": " + reason;
}

} // namespace

Status WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                           const WriteFaults& faults) {
    const std::string& path = file.native();
    std::string reason;
    const std::string target = FollowLinks(path, reason);
    if (target.empty()) {
        return WriteError(path, reason);
    }
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode)) {
        return WriteError(path, Through(path, target, "it is a folder"));
    }
    if (replacing && !S_ISREG(old.st_mode)) {
        return WriteError(path, Through(path, target, "it is not a plain file"));
    }
    if (replacing) {
        if (auto why = WhyNotWritable(target, old); !why.empty()) {
            return WriteError(path, Through(path, target, why));
        }
    }
    std::string tempPath;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tempPath = TempNameBeside(target);
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            return WriteError(path, Through(path, target, ReasonOf(errno)));
        }
    }
    if (fd < 0) {
        return WriteError(path, "no temporary file could be made beside it");
    }
    if (replacing) {
        KeepOwnerAndMode(fd, old);
    }
    bool ok = WriteAll(fd, bytes, faults, reason);
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        reason = ReasonOf(errno);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        reason = ReasonOf(errno);
    }
    if (ok && faults.failRename) {
        ok = false;
        reason = "the new file could not be put in its place";
    }
    if (ok && ::rename(tempPath.c_str(), target.c_str()) != 0) {
        ok = false;
        reason = ReasonOf(errno);
    }
    if (!ok) {
        ::unlink(tempPath.c_str());
        return WriteError(path, Through(path, target, reason));
    }
    // Make the rename itself survive a power cut; a folder that cannot be synced is still saved.
    const int folder = ::open(SplitPath(target).first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return Ok{};
}

Result<std::string> ReadWholeFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return ReadError(path, ReasonOf(errno));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return ReadError(path, ReasonOf(error));
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        return ReadError(path, "it is a folder");
    }
    std::string bytes;
    if (info.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            ::close(fd);
            return ReadError(path, ReasonOf(error));
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

#else

Status WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           const WriteFaults& faults) {
    const std::wstring target = NativePath(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool replacing = attributes != INVALID_FILE_ATTRIBUTES;
    if (replacing && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return WriteError(path, "it is a folder");
    }
    if (replacing && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return WriteError(path, "it is read-only");
    }
    std::wstring temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = NativePath(PathFromUtf8(TempNameBeside(ShownFileName(target))));
        file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            return WriteError(path, ReasonOf(GetLastError()));
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        return WriteError(path, "no temporary file could be made beside it");
    }
    std::string reason;
    bool ok = true;
    std::size_t limit = bytes.size();
    const bool stopEarly = faults.failAfterBytes && *faults.failAfterBytes < bytes.size();
    if (stopEarly) {
        limit = *faults.failAfterBytes;
    }
    std::size_t done = 0;
    while (ok && done < limit) {
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(limit - done, 1u << 30));
        DWORD wrote = 0;
        if (!WriteFile(file, bytes.data() + done, part, &wrote, nullptr)) {
            ok = false;
            reason = ReasonOf(GetLastError());
        }
        done += wrote;
    }
    if (ok && stopEarly) {
        ok = false;
        reason = "the write stopped after " + std::to_string(limit) + " bytes";
    }
    if (ok && !FlushFileBuffers(file)) {
        ok = false;
        reason = ReasonOf(GetLastError());
    }
    CloseHandle(file);
    if (ok && faults.failRename) {
        ok = false;
        reason = "the new file could not be put in its place";
    }
    if (ok) {
        const BOOL moved = replacing
                               ? ReplaceFileW(target.c_str(), temp.c_str(), nullptr,
                                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                               : MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
        if (!moved) {
            ok = false;
            reason = ReasonOf(GetLastError());
        }
    }
    if (!ok) {
        DeleteFileW(temp.c_str());
        return WriteError(path, reason);
    }
    return Ok{};
}

Result<std::string> ReadWholeFile(const std::filesystem::path& path) {
    const std::wstring name = NativePath(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return ReadError(path, "it is a folder");
    }
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return ReadError(path, ReasonOf(GetLastError()));
    }
    std::string bytes;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    char chunk[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
            const DWORD error = GetLastError();
            CloseHandle(file);
            return ReadError(path, ReasonOf(error));
        }
        if (got == 0) {
            break;
        }
        bytes.append(chunk, got);
    }
    CloseHandle(file);
    return bytes;
}

#endif

} // namespace tambrix::core
