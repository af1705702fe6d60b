#pragma once

#include "core/Result.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tambrix::core {

/// Ways to make a write fail on purpose, so that tests can show the old file survives.
struct WriteFaults {
    std::optional<std::size_t> failAfterBytes; ///< the write stops with an error after this many
    bool failRename = false;                   ///< the final rename fails
};

/// Replaces the file at `path` with `bytes`: writes a new file in the same folder, flushes it and
/// renames it over the old one, so the old file stays whole, byte for byte, if anything fails.
/// A symbolic link is followed: the file it leads to is replaced (the new file is made in that
/// file's folder) and the link stays a link. The replaced file keeps its permission bits, and its
/// owner and group where the process may set them. A file the user may not write, or one without
/// any write permission (read-only even for the super-user), is refused and left as it is; so is
/// anything that is not a plain file. The error names the file (and a link's target) and the
/// reason; the temporary file is removed.
Status WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           const WriteFaults& faults = {});

/// Reads the whole file at `path` as bytes; the error names the file and the reason.
Result<std::string> ReadWholeFile(const std::filesystem::path& path);

} // namespace tambrix::core
