#pragma once

#include "cli/CliInputs.h"
#include "core/MapState.h"
#include "core/Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tambrix::cli {

/// What importing a loadout file gave: the spawn points it set, the values it refused, and the
/// findings as printable lines (UTF-8): "line N: ..." where the file has a line for it, at most
/// the first loadout::MaxFindingsKept of each kind, each kind with more followed by one line
/// "... and N more of this kind".
struct ImportedLoadout {
    std::int32_t spawnPointsSet = 0;
    std::int32_t valuesRefused = 0;
    std::vector<std::string> findings;
    std::uint64_t findingCount = 0; ///< all findings, listed or not
};

/// Reads the loadout file at `path` and applies it to `state` with the pick lists and delay
/// range of `settings`, block by block as it reads. Fails, applying nothing, with one sentence
/// naming the file when it cannot be read or is no loadout text. With `nothingWritten` the
/// findings do not say that spawn points keep their values.
core::Result<ImportedLoadout> ImportLoadoutFile(core::MapState& state, const std::string& path,
                                                const CliSettings& settings,
                                                bool nothingWritten = false);

/// The map check as printable lines (UTF-8): spawn points with an empty uniquename and
/// uniquenames shared by several spawn points of one kind. Empty when all is well.
std::vector<std::string> MapCheckLines(const core::MapState& state);

} // namespace tambrix::cli
