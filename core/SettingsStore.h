#pragma once

#include "core/AtomicFile.h"
#include "core/Result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tambrix::core {

// The settings file appinfo.ini, in the Windows profile layout ("[section]" lines, then
// "key=value" lines). Section and key names match without regard to letter case.

/// Full path of appinfo.ini in the folder of the running program, with the platform's separator.
/// Asked afresh before every read or write.
std::string SettingsPath();

/// The settings file read once, for many look-ups. A missing or unreadable file is empty.
class SettingsFile {
public:
    /// Reads and parses the file at `path`; a file that cannot be read gives an empty store.
    static SettingsFile Load(const std::filesystem::path& path);
    /// Parses the bytes of a settings file.
    static SettingsFile Parse(std::string_view bytes);

    /// The value of `key` in `section`, cut to its first 749 characters; empty when either is
    /// missing.
    std::string Get(std::string_view section, std::string_view key) const;
    bool Has(std::string_view section, std::string_view key) const;

    bool existed() const { return m_existed; }

private:
    // "section\nkey", both trimmed and lower-cased, to the value as read (cut to 749 characters).
    std::unordered_map<std::string, std::string> m_values;
    bool m_existed = false;
};

/// The value stored under `key` (handed over in lower case) in `section` of the file at `path`,
/// cut to 749 characters; an empty text when the file, the section or the key does not exist.
std::string ReadSetting(std::string_view section, std::string_view key,
                        const std::filesystem::path& path);

/// Stores `value` under `key` (written in upper case) in `section` of the file at `path`, creating
/// the file, section or key where missing and keeping every other line as it was. The new file is
/// written beside the old one and renamed over it, so a failure never leaves a half-written file.
Status WriteSetting(std::string_view section, std::string_view key, std::string_view value,
                    const std::filesystem::path& path, const WriteFaults& faults = {});

/// A "whole number": the value read as a decimal number, rounded half to even, within the 16-bit
/// signed range. Empty, non-numeric or out-of-range values give nothing.
std::optional<std::int16_t> ParseWholeNumber(std::string_view value);

/// A "leading number": the number at the start of the value (0 when it does not begin with one),
/// rounded half to even. A number outside the 16-bit signed range gives nothing.
std::optional<std::int16_t> ParseLeadingNumber(std::string_view value);

/// The two pick lists of display names, as bytes; entry n is key n of "weapons" or "items".
struct PickLists {
    std::vector<std::string> WeaponChoices;
    std::vector<std::string> ItemChoices;
};

/// Everything start-up takes from the settings file, and what was wrong with it.
struct StartupSettings {
    PickLists lists;
    std::optional<std::int16_t> max; ///< "max" of "entdelay"; nothing when not a whole number
    std::optional<std::int16_t> min; ///< "min" of "entdelay"; nothing when not a whole number
    std::int16_t colorize = 0;       ///< "colorize" of "appinfo" as a leading number
    /// One sentence per problem, each naming the file and the value: a missing file, a "count",
    /// "max" or "min" that is not a whole number, a "colorize" out of range. Empty when all is
    /// well.
    std::vector<std::string> problems;
};

/// Fills the pick lists from `settings`: key "count" of each section, then keys 0 to count - 1.
/// A count that is not a whole number reads no entry and adds a problem naming `path`.
PickLists LoadPickLists(const SettingsFile& settings, const std::filesystem::path& path,
                        std::vector<std::string>* problems = nullptr);

/// Reads the file at `path` once and gives what start-up needs, in start-up's order.
StartupSettings ReadStartupSettings(const std::filesystem::path& path);

} // namespace tambrix::core
