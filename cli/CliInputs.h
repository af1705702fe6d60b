#pragma once

#include "core/MapState.h"
#include "core/Result.h"
#include "core/SettingsStore.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace tambrix::cli {

/// What the command line takes from the settings file.
struct CliSettings {
    core::PickLists lists;
    std::int16_t minDelay = 0; ///< "min" of "entdelay": every spawn point's delay unless set
    std::int16_t maxDelay = 0; ///< "max" of "entdelay"
};

/// Reads the settings file at `path`. Fails with one sentence naming the file when it is missing,
/// a folder or unreadable, or when "count" of "weapons" or "items", or "min" or "max" of
/// "entdelay", is missing or not a whole number from -32768 to 32767.
core::Result<CliSettings> LoadCliSettings(const std::filesystem::path& file);

/// Reads the map at `path` into `state` (reset first), chosen by its extension in any letter
/// case: ".bsp" compiled, ".vmf" editor. Every spawn point gets `defaultDelay` and choice 0.
/// Fails with one sentence naming the file for another extension, a missing file, a folder, a
/// file of 2 GiB or more, or whatever the map readers report.
core::Status OpenMapFile(core::MapState& state, const std::string& path, std::int16_t defaultDelay);

} // namespace tambrix::cli
