// Saves on Linux and the other Unix-like systems: symbolic links are followed, the old file's
// owner and mode are kept, and the temporary file is held with flock until its rename.

#include "core/AtomicFile.h"
#include "core/AtomicFileCommon.h"
#include "core/Text.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tambrix::core {

using namespace atomic_file;

namespace {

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

/// Writes all of `bytes` to `fd`; false with `reason` when the system refuses.
bool WritePart(int fd, std::string_view bytes, std::string& reason) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            reason = ReasonOf(errno);
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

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

/// `target` as a full name, the same from every current folder.
std::string FullName(const std::string& target) {
    std::error_code error;
    const auto full = std::filesystem::absolute(target, error);
    return error ? target : full.lexically_normal().native();
}

/// Whether the file at `path`, open as `fd`, is still there under that name: the same file.
bool StillNamed(int fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

/// Takes the save's lock on its new temporary file `path`, open as `fd`. False when a save that
/// clears up took the file first (it removes it): the caller then makes another. A file system
/// without locks is used without one; no save can then take a lock to remove its files either.
bool LockNewFile(int fd, const std::string& path) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        return false;
    }
    return StillNamed(fd, path);
}

/// Removes the temporary files in `folder` that earlier saves of the file marked `mark` left
/// behind (killed, or cut off by a power loss): plain files with the mark in their name whose
/// lock no running save holds.
void RemoveStaleTemporaries(const std::string& folder, const std::string& mark) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsTemporaryOf(name, mark)) {
            continue;
        }
        const std::string path = folder + '/' + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path)) {
            ::unlink(path.c_str());
        }
        ::close(fd);
    }
    ::closedir(dir);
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
    const std::string mark = TemporaryMark(FullName(target));
    std::string tempPath;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tempPath = TempNameBeside(target, mark);
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            return WriteError(path, Through(path, target, ReasonOf(errno)));
        }
        if (fd >= 0 && !LockNewFile(fd, tempPath)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        return WriteError(path, "no temporary file could be made beside it");
    }
    if (replacing) {
        KeepOwnerAndMode(fd, old);
    }
    // The lock is held until the new file has its name, so that no other save takes it for one
    // left behind.
    bool ok = WriteAll(bytes, faults, reason, [fd](std::string_view part, std::string& why) {
        return WritePart(fd, part, why);
    });
    if (ok && ::fsync(fd) != 0) {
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
        ::close(fd);
        return WriteError(path, Through(path, target, reason));
    }
    ::close(fd); // its bytes are on the disk already: fsync said so
    // Make the rename itself survive a power cut; a folder that cannot be synced is still saved.
    const std::string folderPath = SplitPath(target).first;
    const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    RemoveStaleTemporaries(folderPath, mark);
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

} // namespace tambrix::core
