// Saves on Windows: the old file is replaced with the system's replacing call, tried again
// while another program holds it for a moment, and a symbolic link leads to its target.

#include "core/AtomicFile.h"
#include "core/AtomicFileCommon.h"
#include "core/Paths.h"
#include "core/Text.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace tambrix::core {

using namespace atomic_file;

namespace {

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
    if (const auto why = WhyNotAFileName(path)) {
        return WriteError(path, *why);
    }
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
    bool ok = WriteAll(bytes, faults, reason, [file](std::string_view part, std::string& why) {
        return WritePart(file, part, why);
    });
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
            // As the system leaves the files for these errors.
            if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
                DeleteFileW(destination.c_str());
            } else if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
                MoveFileW(destination.c_str(), (destination + L"~replaced").c_str());
            }
            return error;
        }
        // The old file is opened first as the replacing call opens it. While another program
        // holds it, the call is not made: Wine's leaves an empty "rfXXXX.tmp" in the folder on
        // each try that fails so (the system's own keeps both files under their names).
        HANDLE old = CreateFileW(destination.c_str(), GENERIC_READ | DELETE | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (old == INVALID_HANDLE_VALUE) {
            if (const DWORD error = GetLastError(); PassesSoon(error)) {
                return error;
            }
        } else {
            CloseHandle(old);
        }
        return ReplaceFileW(destination.c_str(), temp.c_str(), nullptr,
                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                   ? 0
                   : GetLastError();
    };
    bool textOnlyInTemp = false;
    bool oldFileMoved = false;
    if (ok) {
        DWORD error = 0;
        if (replacing) {
            error = WithRetries(faults, replace);
            if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
                error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
                // The old file is gone from its name (removed, or for the second error moved to
                // a name of the system's) and the new one still has its temporary name.
                oldFileMoved = error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2;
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
        return WriteError(path,
                          Through(target, destination,
                                  std::string(oldFileMoved ? "the system moved the old file to "
                                                             "another name"
                                                           : "the old file was removed") +
                                      ", but the new one could not take its name (" + reason +
                                      "); the new text is kept in " + Quoted(ShownFileName(temp))));
    }
    if (!ok) {
        DeleteFileW(temp.c_str());
        return WriteError(path, Through(target, destination, reason));
    }
    RemoveStaleTemporaries(SplitPath(destination).first, mark);
    return Ok{};
}

Result<std::string> ReadWholeFile(const std::filesystem::path& path) {
    if (const auto why = WhyNotAFileName(path)) {
        return ReadError(path, *why);
    }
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

} // namespace tambrix::core
