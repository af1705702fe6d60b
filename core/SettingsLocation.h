#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tambrix::core {

// Which appinfo.ini a run uses. A copy that lies beside the program (the build folder, an
// unpacked Windows zip) is used in place, as the only settings file of that copy. An installed
// program has none beside it: each user then gets a copy of his own in his configuration folder,
// made on the first start from the default that the installation ships. A file named on the
// command line wins over both.

/// Where a run looks for its settings file.
struct SettingsPlaces {
    std::filesystem::path programFolder; ///< the folder of the running program
    /// The user's configuration folder for Tambrix (~/.config/tambrix on Linux); empty when the
    /// platform names none.
    std::filesystem::path userFolder;
    /// Where an installation keeps its default settings file, in the order tried; relative to
    /// nothing, each a full path.
    std::vector<std::filesystem::path> shippedDefaults;
    /// The user's folder for what the program keeps of its own between runs, such as copies of
    /// unsaved edits (~/.local/state/tambrix on Linux); empty when the platform names none.
    std::filesystem::path stateFolder;
};

/// The places of the running program: its own folder, the user's configuration folder
/// ($XDG_CONFIG_HOME or ~/.config on Linux, %APPDATA% on Windows, ~/Library/Application Support
/// on macOS, each with "tambrix" added), the user's state folder ($XDG_STATE_HOME or
/// ~/.local/state on Linux, %LOCALAPPDATA% on Windows, ~/Library/Application Support on macOS,
/// each with "tambrix" added) and the shipped default found relative to the program
/// (../share/tambrix/appinfo.ini from the folder of the program in an installed tree; in a macOS
/// bundle first ../Resources/appinfo.ini, from Contents/MacOS).
SettingsPlaces PlacesOfThisProgram();

/// How the settings file of a run was chosen.
enum class SettingsSource {
    Given,         ///< named on the command line
    BesideProgram, ///< appinfo.ini beside the program
    UserCopy,      ///< the user's own copy in his configuration folder
    ShippedDefault ///< the installation's default, read in place: no user copy could be made
};

/// The settings file a run uses, and how it came to be that one.
struct SettingsChoice {
    std::filesystem::path file;
    SettingsSource source = SettingsSource::BesideProgram;
    /// The installation's default the user copy is made from; empty when none was found.
    std::filesystem::path shippedDefault;
    /// The user copy does not exist yet and is to be made from `shippedDefault`.
    bool copyNeeded = false;
};

/// Chooses the settings file without touching the disk beyond looking: `given` when set, else
/// appinfo.ini in `places.programFolder` when it exists, else the user copy in
/// `places.userFolder`. With no user folder the first shipped default found is read in place.
SettingsChoice ChooseSettingsFile(const SettingsPlaces& places,
                                  const std::optional<std::filesystem::path>& given);

/// The settings file ready for the run.
struct SettingsReady {
    SettingsChoice choice; ///< `choice.file` is the file to read and write
    bool madeCopy = false; ///< this call made the user copy
    /// A sentence saying what could not be done and what the program does instead; empty when
    /// all went well.
    std::string problem;
};

/// Makes the user copy when `choice` asks for it: creates the user folder and copies the shipped
/// default into it, replacing nothing. When there is no shipped default the user copy is left
/// unmade (start-up then reports the missing file); when the copy cannot be made the shipped
/// default is read in place. Never throws.
SettingsReady PrepareSettingsFile(const SettingsChoice& choice);

/// True when the program must never write the chosen file: it is the installation's default.
bool IsNeverWritten(const SettingsChoice& choice);

/// Where a portable copy of the program (one with appinfo.ini beside it: an unpacked zip, a
/// build folder) keeps what it remembers between runs, the recent maps and the dialogs'
/// folders: tambrix.ini beside the program. Empty for an installed program, which keeps them in
/// the user's own settings place.
std::filesystem::path PortablePrefsFile(const SettingsPlaces& places);

/// Where the copies of unsaved edits go: "recovery" beside a portable program (where its
/// tambrix.ini goes), else "recovery" in the user's state folder; empty when there is neither.
std::filesystem::path RecoveryFolder(const SettingsPlaces& places);

/// One line naming the file in use and how it was chosen, for the About window and --help:
/// "/home/ann/.config/tambrix/appinfo.ini (your own copy, made from
/// /usr/share/tambrix/appinfo.ini)".
std::string DescribeSettings(const SettingsChoice& choice);

/// A path as UTF-8 text, for messages: ShownFileName.
std::string PathText(const std::filesystem::path& path);

} // namespace tambrix::core
