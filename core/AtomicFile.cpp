#include "core/AtomicFile.h"

#include "core/Paths.h"
#include "core/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>
#include <type_traits>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tambrix::core {
namespace {

#ifdef _WIN32
using NativeString = std::wstring;
constexpr wchar_t Separator = L'\\';
#else
using NativeString = std::string;
constexpr char Separator = '/';
#endif
using NativeChar = NativeString::value_type;

/// `ascii` in the system's characters for file names.
NativeString Native(std::string_view ascii) {
    return NativeString(ascii.begin(), ascii.end());
}

/// The folder part of `path` ("." when it has none) and the file name.
std::pair<NativeString, NativeString> SplitPath(const NativeString& path) {
#ifdef _WIN32
    const auto slash = path.find_last_of(L"/\\");
#else
    const auto slash = path.find_last_of('/');
#endif
    if (slash == NativeString::npos) {
        return {Native("."), path};
    }
    return {slash == 0 ? path.substr(0, 1) : path.substr(0, slash), path.substr(slash + 1)};
}

/// A hash of a file's full name (64-bit FNV-1a over its code units; on Windows, where names
/// match without regard to case, with ASCII letters lowered), as 16 hexadecimal digits.
std::string NameHash(const NativeString& fullName) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const NativeChar c : fullName) {
        auto unit = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<NativeChar>>(c));
#ifdef _WIN32
        if (unit >= 'A' && unit <= 'Z') {
            unit += 'a' - 'A';
        }
#endif
        for (std::size_t byte = 0; byte < sizeof(NativeChar); ++byte) {
            hash ^= (unit >> (8 * byte)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    }
    static constexpr char Hex[] = "0123456789abcdef";
    std::string digits(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4) {
        digits[static_cast<std::size_t>(i)] = Hex[hash & 0xFu];
    }
    return digits;
}

/// What every temporary file of a save to the file with full name `fullName` holds in its name.
NativeString TemporaryMark(const NativeString& fullName) {
    return Native(".tambrix-" + NameHash(fullName) + "-");
}

/// Whether `name`, a name in the target's folder, is a temporary file of a save to that target.
bool IsTemporaryOf(const NativeString& name, const NativeString& mark) {
    const NativeString end = Native(".tmp");
    return name.size() > 1 + mark.size() + end.size() && name[0] == '.' &&
           name.compare(name.size() - end.size(), end.size(), end) == 0 &&
           name.find(mark, 1) != NativeString::npos;
}

/// A name for the new file beside the old one that no other writer picks at the same time:
/// ".", at most the first 64 code units of the file's name (cut before a whole character), the
/// mark of the file's full name, a random tag and ".tmp". It stays within the 255 units a folder
/// entry may hold also for the longest names.
NativeString TempNameBeside(const NativeString& path, const NativeString& mark) {
    auto [folder, name] = SplitPath(path);
    constexpr std::size_t kept = 64;
    if (name.size() > kept) {
        std::size_t cut = kept;
#ifdef _WIN32
        if (name[cut - 1] >= 0xD800 && name[cut - 1] <= 0xDBFF) {
            --cut; // never half a pair of surrogates
        }
#else
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0u) == 0x80u) {
            --cut;
        }
#endif
        name.resize(cut);
    }
    std::random_device device;
    const auto tag = std::to_string(device()) + std::to_string(device() % 100000u);
    return folder + Separator + Native(".") + name + mark + Native(tag + ".tmp");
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

/// Writes all of `bytes` to `file`; false with `reason` when the system refuses.
bool WritePart(HANDLE file, std::string_view bytes, std::string& reason) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD wrote = 0;
        if (!WriteFile(file, bytes.data() + done, part, &wrote, nullptr)) {
            reason = ReasonOf(GetLastError());
            return false;
        }
        done += wrote;
    }
    return true;
}

#endif

/// Writes all of `bytes` to the new file, stopping early or pausing as `faults` asks.
template <class File>
bool WriteAll(File file, std::string_view bytes, const WriteFaults& faults, std::string& reason) {
    std::size_t limit = bytes.size();
    const bool stopEarly = faults.failAfterBytes && *faults.failAfterBytes < bytes.size();
    if (stopEarly) {
        limit = *faults.failAfterBytes;
    }
    std::size_t done = 0;
    if (faults.pause && faults.pauseAfterBytes && *faults.pauseAfterBytes < limit) {
        done = *faults.pauseAfterBytes;
        if (!WritePart(file, bytes.substr(0, done), reason)) {
            return false;
        }
        faults.pause();
    }
    if (!WritePart(file, bytes.substr(done, limit - done), reason)) {
        return false;
    }
    if (stopEarly) {
        reason = "the write stopped after " + std::to_string(limit) + " bytes";
        return false;
    }
    return true;
}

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
    bool ok = WriteAll(fd, bytes, faults, reason);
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

#else

namespace {

/// Whether the full name `target` names a device (NUL, CON, COM1 and the like) rather than a
/// file: the system turns such a name into "\\.\NAME" in any folder, also with an extension.
bool IsDevice(const std::wstring& target) {
    if (target.rfind(L"\\\\.\\", 0) == 0) {
        return true;
    }
    std::wstring stem = SplitPath(target).second;
    stem = stem.substr(0, stem.find(L'.'));
    while (!stem.empty() && (stem.back() == L' ' || stem.back() == L':')) {
        stem.pop_back();
    }
    for (wchar_t& c : stem) {
        if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        }
    }
    static const wchar_t* const Devices[] = {L"CON",    L"PRN",     L"AUX",   L"NUL",
                                             L"CONIN$", L"CONOUT$", L"CLOCK$"};
    for (const wchar_t* device : Devices) {
        if (stem == device) {
            return true;
        }
    }
    return stem.size() == 4 && (stem.rfind(L"COM", 0) == 0 || stem.rfind(L"LPT", 0) == 0) &&
           stem[3] >= L'1' && stem[3] <= L'9';
}

/// A file the system keeps in the cloud (OneDrive and the like) or deduplicated is a reparse
/// point too, and to its user a plain file.
bool IsPlainFileReparseTag(DWORD tag) {
    return (tag & 0xFFFF0FFFu) == 0x9000001Au /* the cloud-file tags */ ||
           tag == 0x80000013u /* deduplicated */;
}

/// A name the system gave back with "\\?\" in front, as the rest of the program writes it.
std::wstring WithoutLongPrefix(std::wstring name) {
    if (name.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        return L"\\\\" + name.substr(8);
    }
    if (name.rfind(L"\\\\?\\", 0) == 0) {
        return name.substr(4);
    }
    return name;
}

/// The file a symbolic link at `link` leads to, as the system resolves it; empty with `reason`
/// when it leads nowhere.
std::wstring ResolveLink(const std::wstring& link, std::string& reason) {
    HANDLE file =
        CreateFileW(link.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        reason = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                     ? "its symbolic link leads to a file that does not exist"
                     : ReasonOf(error);
        return {};
    }
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got =
            GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (got == 0) {
            reason = ReasonOf(GetLastError());
            CloseHandle(file);
            return {};
        }
        if (got < final.size()) {
            final.resize(got);
            break;
        }
        final.resize(got); // the size it needs, with the closing NUL
    }
    CloseHandle(file);
    return WithoutLongPrefix(final);
}

/// Where a save to the full name `target` lands: `target` itself, or the file its symbolic link
/// leads to. Empty, with `reason`, when it is refused: a device, or a reparse point that is no
/// link and no plain file.
std::wstring Destination(const std::wstring& target, const WriteFaults& faults,
                         std::string& reason) {
    if (IsDevice(target)) {
        reason = "it is a device, not a file";
        return {};
    }
    std::wstring destination = target;
    if (faults.linkTarget) {
        if (const auto to = faults.linkTarget(std::filesystem::path(target))) {
            destination = NativePath(*to);
        }
    } else {
        WIN32_FIND_DATAW found{};
        HANDLE find = FindFirstFileW(target.c_str(), &found);
        if (find == INVALID_HANDLE_VALUE) {
            return target; // nothing there yet
        }
        FindClose(find);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ||
            IsPlainFileReparseTag(found.dwReserved0)) {
            return target;
        }
        if (found.dwReserved0 != IO_REPARSE_TAG_SYMLINK) {
            reason = "it is not a plain file";
            return {};
        }
        destination = ResolveLink(target, reason);
        if (destination.empty()) {
            return {};
        }
    }
    if (IsDevice(destination)) {
        reason = "its link target " + Quoted(ShownFileName(destination)) + ": it is a device";
        return {};
    }
    return destination;
}

/// The reason with the followed target named, when the save goes through a link.
std::string Through(const std::wstring& target, const std::wstring& destination,
                    const std::string& reason) {
    return destination == target
               ? reason
               : "its link target " + Quoted(ShownFileName(destination)) + ": " + reason;
}

/// Errors that last a moment: a virus scanner or an indexer holds the file.
bool PassesSoon(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

/// Runs `call` (which gives 0 or the system's error) until it works or fails for good: errors
/// that pass soon are tried again every 50 ms for up to one second.
template <class Call> DWORD WithRetries(const WriteFaults& faults, Call call) {
    constexpr int Pause = 50;
    constexpr int Longest = 1000;
    for (int waited = 0;; waited += Pause) {
        const DWORD error = call();
        if (error == 0 || !PassesSoon(error) || waited >= Longest) {
            return error;
        }
        if (faults.wait) {
            faults.wait(Pause);
        } else {
            Sleep(Pause);
        }
    }
}

/// Removes the temporary files in `folder` that earlier saves of the file marked `mark` left
/// behind (killed, or cut off by a power loss): plain files with the mark in their name that no
/// running save holds. A save holds its new file open, for no one else to open alone, while it
/// writes it; the system's replacing call then needs it alone, so for the moment until the file
/// has its name (at most a few seconds with every retry) a file last written within the last
/// minute counts as held too.
bool WrittenInLastMinute(const FILETIME& written) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    constexpr std::uint64_t Minute = 60ull * 10000000ull; // in steps of 100 ns
    return ticks(written) + Minute > ticks(now);
}

void RemoveStaleTemporaries(const std::wstring& folder, const std::wstring& mark) {
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW((folder + L"\\.*" + mark + L"*.tmp").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const std::wstring name = found.cFileName;
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
                0 ||
            !IsTemporaryOf(name, mark) || WrittenInLastMinute(found.ftLastWriteTime)) {
            continue;
        }
        HANDLE stale =
            CreateFileW((folder + L"\\" + name).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                        FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (stale != INVALID_HANDLE_VALUE) {
            CloseHandle(stale);
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

} // namespace

Status WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           const WriteFaults& faults) {
    const std::wstring target = NativePath(path);
    std::string reason;
    const std::wstring destination = Destination(target, faults, reason);
    if (destination.empty()) {
        return WriteError(path, reason);
    }
    const DWORD attributes = GetFileAttributesW(destination.c_str());
    const bool replacing = attributes != INVALID_FILE_ATTRIBUTES;
    if (replacing && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return WriteError(path, Through(target, destination, "it is a folder"));
    }
    if (replacing && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return WriteError(path, Through(target, destination, "it is read-only"));
    }
    const std::wstring mark = TemporaryMark(destination);
    std::wstring temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = TempNameBeside(destination, mark);
        // Others may read, write and rename it (the system's replacing call opens it), but no
        // save that clears up can open it for itself alone while this handle is open.
        file = CreateFileW(temp.c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            return WriteError(path, Through(target, destination, ReasonOf(GetLastError())));
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        return WriteError(path, "no temporary file could be made beside it");
    }
    bool ok = WriteAll(file, bytes, faults, reason);
    if (ok && !FlushFileBuffers(file)) {
        ok = false;
        reason = ReasonOf(GetLastError());
    }
    if (ok && faults.failRename) {
        ok = false;
        reason = "the new file could not be put in its place";
    }
    // The system's replacing call opens the new file for itself alone: from here on the file is
    // kept from other saves by its age (see RemoveStaleTemporaries).
    CloseHandle(file);
    std::size_t replaceTry = 0;
    std::size_t moveTry = 0;
    const auto move = [&](DWORD flags) -> DWORD {
        if (moveTry < faults.moveErrors.size() && faults.moveErrors[moveTry++] != 0) {
            return faults.moveErrors[moveTry - 1];
        }
        return MoveFileExW(temp.c_str(), destination.c_str(), flags) ? 0 : GetLastError();
    };
    const auto replace = [&]() -> DWORD {
        if (replaceTry < faults.replaceErrors.size() && faults.replaceErrors[replaceTry++] != 0) {
            const DWORD error = faults.replaceErrors[replaceTry - 1];
            if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
                DeleteFileW(destination.c_str()); // as the system leaves it for this error
            }
            return error;
        }
        return ReplaceFileW(destination.c_str(), temp.c_str(), nullptr,
                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                   ? 0
                   : GetLastError();
    };
    bool textOnlyInTemp = false;
    if (ok) {
        DWORD error = 0;
        if (replacing) {
            error = WithRetries(faults, replace);
            if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
                // The old file is gone and the new one still has its temporary name.
                error = WithRetries(faults, [&] {
                    return move(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
                });
                textOnlyInTemp = error != 0;
            }
        } else {
            error = WithRetries(faults, [&] { return move(MOVEFILE_WRITE_THROUGH); });
        }
        if (error != 0) {
            ok = false;
            reason = ReasonOf(error);
        }
    }
    if (textOnlyInTemp) {
        return WriteError(path, Through(target, destination,
                                        "the old file was removed, but the new one could not "
                                        "take its name (" +
                                            reason + "); the new text is kept in " +
                                            Quoted(ShownFileName(temp))));
    }
    if (!ok) {
        DeleteFileW(temp.c_str());
        return WriteError(path, Through(target, destination, reason));
    }
    RemoveStaleTemporaries(SplitPath(destination).first, mark);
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
