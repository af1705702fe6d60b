#include "core/AtomicFile.h"

#include "core/AtomicFileCommon.h"
#include "core/Paths.h"
#include "core/Text.h"

#include <cstdint>
#include <random>
#include <type_traits>

// The part of a save that is the same on every system; WriteFileAtomically and ReadWholeFile
// are in AtomicFileUnix.cpp and AtomicFileWin.cpp.

namespace tambrix::core::atomic_file {
namespace {

/// `c` as a number, 0 to 255 for a byte of UTF-8, 0 to 65535 for a unit of UTF-16.
std::uint32_t CodeUnit(NativeChar c) {
    return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<NativeChar>>(c));
}

/// A hash of a file's full name (64-bit FNV-1a over its code units; on Windows, where names
/// match without regard to case, with ASCII letters lowered), as 16 hexadecimal digits.
std::string NameHash(const NativeString& fullName) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const NativeChar c : fullName) {
        auto unit = CodeUnit(c);
        if constexpr (NamesIgnoreCase) {
            if (unit >= 'A' && unit <= 'Z') {
                unit += 'a' - 'A';
            }
        }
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

} // namespace

NativeString Native(std::string_view ascii) {
    return NativeString(ascii.begin(), ascii.end());
}

std::pair<NativeString, NativeString> SplitPath(const NativeString& path) {
    const auto slash = path.find_last_of(Separators);
    if (slash == NativeString::npos) {
        return {Native("."), path};
    }
    return {slash == 0 ? path.substr(0, 1) : path.substr(0, slash), path.substr(slash + 1)};
}

NativeString TemporaryMark(const NativeString& fullName) {
    return Native(".tambrix-" + NameHash(fullName) + "-");
}

bool IsTemporaryOf(const NativeString& name, const NativeString& mark) {
    const NativeString end = Native(".tmp");
    return name.size() > 1 + mark.size() + end.size() && name[0] == '.' &&
           name.compare(name.size() - end.size(), end.size(), end) == 0 &&
           name.find(mark, 1) != NativeString::npos;
}

/// The name is ".", at most the first 64 code units of the file's name (cut before a whole
/// character), the mark of the file's full name, a random tag and ".tmp". It stays within the
/// 255 units a folder entry may hold also for the longest names.
NativeString TempNameBeside(const NativeString& path, const NativeString& mark) {
    auto [folder, name] = SplitPath(path);
    constexpr std::size_t kept = 64;
    if (name.size() > kept) {
        std::size_t cut = kept;
        if constexpr (sizeof(NativeChar) == 2) { // UTF-16
            if (CodeUnit(name[cut - 1]) >= 0xD800 && CodeUnit(name[cut - 1]) <= 0xDBFF) {
                --cut; // never half a pair of surrogates
            }
        } else { // UTF-8
            while (cut > 0 && (CodeUnit(name[cut]) & 0xC0u) == 0x80u) {
                --cut;
            }
        }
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

bool WriteAll(std::string_view bytes, const WriteFaults& faults, std::string& reason,
              const PartWriter& writePart) {
    std::size_t limit = bytes.size();
    const bool stopEarly = faults.failAfterBytes && *faults.failAfterBytes < bytes.size();
    if (stopEarly) {
        limit = *faults.failAfterBytes;
    }
    std::size_t done = 0;
    if (faults.pause && faults.pauseAfterBytes && *faults.pauseAfterBytes < limit) {
        done = *faults.pauseAfterBytes;
        if (!writePart(bytes.substr(0, done), reason)) {
            return false;
        }
        faults.pause();
    }
    if (!writePart(bytes.substr(done, limit - done), reason)) {
        return false;
    }
    if (stopEarly) {
        reason = "the write stopped after " + std::to_string(limit) + " bytes";
        return false;
    }
    return true;
}

} // namespace tambrix::core::atomic_file
