#pragma once

// What the two systems' saves share: the names of temporary files, the error texts and the
// write with its test faults. Each system's own part is in AtomicFileUnix.cpp or
// AtomicFileWin.cpp; only those and AtomicFile.cpp include this header.

#include "core/AtomicFile.h"
#include "core/Result.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace tambrix::core::atomic_file {

#ifdef _WIN32
using NativeString = std::wstring;
inline constexpr wchar_t Separator = L'\\';
inline constexpr const wchar_t* Separators = L"/\\"; ///< either ends a folder's name
inline constexpr bool NamesIgnoreCase = true;
#else
using NativeString = std::string;
inline constexpr char Separator = '/';
inline constexpr const char* Separators = "/";
inline constexpr bool NamesIgnoreCase = false;
#endif
using NativeChar = NativeString::value_type;

/// `ascii` in the system's characters for file names.
NativeString Native(std::string_view ascii);

/// The folder part of `path` ("." when it has none) and the file name.
std::pair<NativeString, NativeString> SplitPath(const NativeString& path);

/// What every temporary file of a save to the file with full name `fullName` holds in its name.
NativeString TemporaryMark(const NativeString& fullName);

/// Whether `name`, a name in the target's folder, is a temporary file of a save to that target.
bool IsTemporaryOf(const NativeString& name, const NativeString& mark);

/// A name for the new file beside the old one at `path` that no other writer picks at the same
/// time, carrying `mark`.
NativeString TempNameBeside(const NativeString& path, const NativeString& mark);

/// "Could not save NAME: REASON." and "Could not read NAME: REASON.".
Error WriteError(const std::filesystem::path& path, const std::string& reason);
Error ReadError(const std::filesystem::path& path, const std::string& reason);

/// Writes part of the new file; false with `reason` when the system refuses.
using PartWriter = std::function<bool(std::string_view bytes, std::string& reason)>;

/// Writes all of `bytes` to the new file through `writePart`, stopping early or pausing as
/// `faults` asks; false with `reason` when it stops.
bool WriteAll(std::string_view bytes, const WriteFaults& faults, std::string& reason,
              const PartWriter& writePart);

} // namespace tambrix::core::atomic_file
