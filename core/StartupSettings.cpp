// What start-up takes from appinfo.ini: the two pick lists, the delay range and the colour flag,
// with a short sentence for every value that could not be used.

#include "core/Paths.h"
#include "core/SettingsStore.h"
#include "core/Text.h"

#include <filesystem>
#include <initializer_list>
#include <system_error>

namespace tambrix::core {
namespace {

/// Joins the pieces of a message.
std::string Joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const std::string_view piece : pieces) {
        text.append(piece);
    }
    return text;
}

/// "<key>" in [<section>] of the settings file "<path>"
std::string Where(std::string_view section, std::string_view key,
                  const std::filesystem::path& path) {
    return Joined(
        {"\"", key, "\" in [", section, "] of the settings file \"", ShownFileName(path), "\""});
}

/// A problem with a value that must be a whole number, with what the program does instead.
std::string NotWhole(const SettingsFile& settings, std::string_view section, std::string_view key,
                     const std::filesystem::path& path, std::string_view instead) {
    const std::string where = Where(section, key, path);
    // Get gives an empty text for a missing key and for an empty value, so Has decides which
    // message fits.
    if (!settings.Has(section, key)) {
        return Joined({where, " is missing; ", instead, "."});
    }
    return Joined({where, " is ", Shown(settings.Get(section, key)),
                   ", not a whole number from -32768 to 32767; ", instead, "."});
}

// Adds one entry for each key from 0 to count - 1. A missing "count" reads as empty text, which is
// no number, and so is reported too. A count of 2.5 rounds half to even, giving 2, and keys 0 and
// 1 are read.
void AppendList(const SettingsFile& settings, std::string_view section,
                const std::filesystem::path& path, std::vector<std::string>& list,
                std::vector<std::string>* problems) {
    const auto count = ParseWholeNumber(settings.Get(section, "count"));
    if (!count) {
        if (problems != nullptr) {
            problems->push_back(NotWhole(settings, section, "count", path,
                                         Joined({"the ", section, " list stays empty"})));
        }
        return;
    }
    // Zero and negative counts are valid numbers: the list stays empty and no problem is added.
    if (*count <= 0) {
        return;
    }
    // The 16-bit range holds this to at most 32767 entries, whatever the file says.
    list.reserve(list.size() + static_cast<std::size_t>(*count));
    for (std::int32_t i = 0; i < *count; ++i) {
        // A missing key adds an empty entry instead of being skipped, so that entry n stays key n.
        list.push_back(settings.Get(section, std::to_string(i)));
    }
}

} // namespace

PickLists LoadPickLists(const SettingsFile& settings, const std::filesystem::path& path,
                        std::vector<std::string>* problems) {
    PickLists lists;
    AppendList(settings, "weapons", path, lists.WeaponChoices, problems);
    AppendList(settings, "items", path, lists.ItemChoices, problems);
    return lists;
}

// Reads the bytes itself instead of calling SettingsFile::Load, which would drop the reason for a
// failed read.
StartupSettings ReadStartupSettings(const std::filesystem::path& path) {
    StartupSettings startup;
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        std::error_code error;
        // status follows links, so a link to a missing file is reported as not found. Other
        // failures keep the reader's own message.
        const auto type = std::filesystem::status(path, error).type();
        startup.problems.push_back(
            type == std::filesystem::file_type::not_found
                ? Joined({"The settings file \"", ShownFileName(path), "\" was not found."})
                : bytes.error().message);
        // The caller gets empty lists, no max or min, colorize 0 and exactly one problem, not a
        // further one for each value.
        return startup;
    }
    const SettingsFile settings = SettingsFile::Parse(bytes.value());
    startup.lists = LoadPickLists(settings, path, &startup.problems);

    // Max and min are read independently: one that is unusable stays unset and does not stop the
    // other. They are not compared here.
    startup.max = ParseWholeNumber(settings.Get("entdelay", "max"));
    if (!startup.max) {
        startup.problems.push_back(
            NotWhole(settings, "entdelay", "max", path, "the greatest delay is left as it is"));
    }
    startup.min = ParseWholeNumber(settings.Get("entdelay", "min"));
    if (!startup.min) {
        startup.problems.push_back(
            NotWhole(settings, "entdelay", "min", path, "the least delay is left as it is"));
    }
    const std::string colorize = settings.Get("appinfo", "colorize");
    // "1 yes" gives 1, while "yes" or a missing key gives 0 without a problem. Only a number out
    // of range, such as 40000, lands in the else branch, where colorize keeps its 0.
    if (const auto flag = ParseLeadingNumber(colorize)) {
        startup.colorize = *flag;
    } else {
        startup.problems.push_back(
            Joined({Where("appinfo", "colorize", path), " is ", Shown(colorize),
                    ", outside -32768 to 32767; colouring stays off."}));
    }
    return startup;
}

} // namespace tambrix::core
