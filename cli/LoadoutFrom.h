#pragma once

#include "cli/CliInputs.h"
#include "core/MapState.h"
#include "core/Result.h"

#include <string>
#include <vector>

namespace tambrix::cli {

/// What importing a loadout file gave: the spawn points it set and one printable line (UTF-8)
/// per finding, "line N: ..." where the file has a line for it.
struct ImportedLoadout {
    std::int32_t spawnPointsSet = 0;
    std::vector<std::string> findings;
};

/// Reads the loadout file at `path` and applies it to `state` with the pick lists and delay
/// range of `settings`. Fails, applying nothing, with one sentence naming the file when it
/// cannot be read or is no loadout text.
core::Result<ImportedLoadout> ImportLoadoutFile(core::MapState& state, const std::string& path,
                                                const CliSettings& settings);

/// The map check as printable lines (UTF-8): spawn points with an empty uniquename and
/// uniquenames shared by several spawn points of one kind. Empty when all is well.
std::vector<std::string> MapCheckLines(const core::MapState& state);

} // namespace tambrix::cli
