#pragma once

#include "core/Result.h"

#include <cstddef>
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
/// The error names the file and the reason; the temporary file is removed.
Status WriteFileAtomically(const std::string& path, std::string_view bytes,
                           const WriteFaults& faults = {});

/// Reads the whole file at `path` as bytes; the error names the file and the reason.
Result<std::string> ReadWholeFile(const std::string& path);

} // namespace tambrix::core
