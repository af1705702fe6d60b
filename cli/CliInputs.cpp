/*
 * Turns the two files a command line names, settings and map, into checked data. Both paths go
 * through WhyNotAFile first, so that a missing file or a folder gets its own sentence before a
 * loader or reader is asked to open it. LoadCliSettings then insists on four numbers before it
 * takes the pick lists, and OpenMapFile picks a reader by the kind of map and fills the caller's
 * state. Each failure comes back as an error value naming the file.
 */
#include "cli/CliInputs.h"

#include "core/Paths.h"
#include "core/Text.h"
#include "readers/BspReader.h"
#include "readers/MapLoader.h"
#include "readers/VmfReader.h"

#include <filesystem>
#include <system_error>

namespace tambrix::cli {

namespace {

using core::Quoted;
using core::Shown;

/// Refuses what no reader should be asked to open; gives the reason, or an empty text.
std::string WhyNotAFile(const std::filesystem::path& path, const char* what) {
    if (const auto why = core::WhyNotAFileName(path)) {
        return std::string(what) + ": " + *why;
    }
    std::error_code error;
    // With an error code the call reports trouble through the returned type. A status that cannot
    // be found out is neither not_found nor directory, so it passes here and is left to whoever
    // opens the file.
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        return std::string(what) + " does not exist";
    }
    if (status.type() == std::filesystem::file_type::directory) {
        return std::string(what) + " is a folder, not a file";
    }
    return {};
}

} // namespace

core::Result<CliSettings> LoadCliSettings(const std::filesystem::path& file) {
    const std::string named = "settings file " + Quoted(core::ShownFileName(file));
    if (auto reason = WhyNotAFile(file, named.c_str()); !reason.empty()) {
        return core::Error{reason};
    }
    const auto settingsFile = core::SettingsFile::Load(file);
    // Missing files and folders were turned away above, so what is left for this message is a file
    // that is there but could not be loaded.
    if (!settingsFile.existed()) {
        return core::Error{named + " cannot be read"};
    }
    struct Needed {
        const char* section;
        const char* key;
    };
    // The order matters: values[i] belongs to NeededValues[i], and the delays are taken below as
    // values[2] and values[3]. The two counts must be present and valid, but are not passed on.
    static constexpr Needed NeededValues[] = {
        {"weapons", "count"}, {"items", "count"}, {"entdelay", "min"}, {"entdelay", "max"}};
    std::int16_t values[4] = {};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& needed = NeededValues[i];
        const std::string where =
            std::string("\"") + needed.key + "\" in [" + needed.section + "] of " + named;
        if (!settingsFile.Has(needed.section, needed.key)) {
            return core::Error{where + " is missing"};
        }
        const auto value = settingsFile.Get(needed.section, needed.key);
        const auto number = core::ParseWholeNumber(value);
        if (!number) {
            return core::Error{where + " is " + Shown(value) +
                               ", not a whole number from -32768 to 32767"};
        }
        values[i] = *number;
    }
    CliSettings settings;
    settings.lists = core::LoadPickLists(settingsFile, file);
    // The two delays are kept as written, even when min is above max; ApplySetArguments puts them
    // in order itself.
    settings.minDelay = values[2];
    settings.maxDelay = values[3];
    return settings;
}

core::Status OpenMapFile(core::MapState& state, const std::string& path,
                         std::int16_t defaultDelay) {
    const std::filesystem::path mapPath = core::PathFromUtf8(path);
    const std::string named = "map " + Quoted(core::ShownFileName(mapPath));
    const auto kind = readers::MapKindOf(mapPath);
    if (!kind) {
        return core::Error{named + " is neither a compiled map (.bsp) nor an editor map (.vmf)"};
    }
    // The extension is judged before the disk is touched, so a missing "notes.txt" is reported for
    // its extension, not as missing.
    if (auto reason = WhyNotAFile(mapPath, named.c_str()); !reason.empty()) {
        return core::Error{reason};
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(mapPath, error);
    // A size that cannot be found out is no refusal here; the reader then meets the file itself.
    if (!error && size > readers::MaxMapFileSize) {
        return core::Error{named + " is too large: " + std::to_string(size) +
                           " bytes, and a map must be smaller than 2 GiB"};
    }
    // The reset waits until the checks have passed, so a refusal above leaves the caller's state
    // as it was. If the reader fails after this point, the earlier contents are already gone.
    core::ResetMapState(state);
    if (*kind == readers::MapKind::Compiled) {
        return readers::OpenBsp(state, mapPath, defaultDelay, defaultDelay);
    }
    return readers::OpenVmf(state, mapPath, defaultDelay, defaultDelay);
}

} // namespace tambrix::cli
