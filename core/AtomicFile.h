#pragma once

#include "core/Result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix::core {

/// Ways to make a save fail or pause on purpose, so that tests can show what each outcome leaves.
struct WriteFaults {
    std::optional<std::size_t> failAfterBytes =
        {};                  ///< the write stops with an error after this many
    bool failRename = false; ///< the final rename fails
    /// Called once this many bytes of the new file are written, while the save holds its
    /// temporary file; the save goes on when it returns. A test saves the same file again there,
    /// or ends the process as a kill or a power cut would.
    std::optional<std::size_t> pauseAfterBytes = {};
    std::function<void()> pause = {};
    /// Windows: the results the system's replacing call gives, one per try, before the real call
    /// runs (0 lets the real call run). 1176 (the replacement could not be moved) also removes the
    /// old file first, and 1177 (the same, second form) renames it to its name with "~replaced"
    /// after it, as the system documents the files it leaves for those errors.
    std::vector<std::uint32_t> replaceErrors = {};
    /// Windows: the same for the call that moves the new file into place (after 1176 or 1177, or
    /// when there is no old file).
    std::vector<std::uint32_t> moveErrors = {};
    /// Windows: waits `milliseconds` between two tries; sleeps when empty.
    std::function<void(int milliseconds)> wait = {};
    /// Windows: the file a symbolic link at the full path leads to; asked instead of the system
    /// for every name, nothing meaning "not a link". Empty: the system's own links are followed.
    std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)> linkTarget =
        {};
};

/// Replaces the file at `path` with `bytes`: writes a new file in the same folder, flushes it and
/// renames it over the old one, so the old file stays whole, byte for byte, if anything fails.
/// A symbolic link is followed: the file it leads to is replaced (the new file is made in that
/// file's folder) and the link stays a link. The replaced file keeps its permission bits, and its
/// owner and group where the process may set them. A file the user may not write, or one without
/// any write permission (read-only even for the super-user), is refused and left as it is; so is
/// anything that is not a plain file (a folder, a device such as NUL, another kind of link). The
/// error names the file (and a link's target) and the reason; the temporary file is removed.
///
/// The temporary file's name carries a hash of the target's full name, and the save holds it
/// locked until its rename. A save that succeeds removes the temporary files that earlier saves
/// of the same file left when they were killed or lost power, and only those: names that carry
/// this file's hash and that no running save holds.
///
/// On Windows a file that another program (a virus scanner, an indexer) holds for a moment is
/// tried again every 50 ms for up to one second. Should the system remove the old file without
/// putting the new one in its place (or move the old one to a name of its own), the new one is
/// moved there; should that fail too, the new file is kept under its temporary name, which the
/// error names, so the text is never lost.
Status WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           const WriteFaults& faults = {});

/// Reads the whole file at `path` as bytes; the error names the file and the reason.
Result<std::string> ReadWholeFile(const std::filesystem::path& path);

} // namespace tambrix::core
