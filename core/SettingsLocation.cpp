/*
 * Decides which appinfo.ini the program reads and where it keeps its other files.
 * PlacesOfThisProgram gathers the folders from the program's location and the environment,
 * ChooseSettingsFile picks a file from them without writing anything, and PrepareSettingsFile then
 * makes the user's copy if the choice asks for one, going back to the shipped default when that
 * fails. An empty path means that there is no such place, so it is tested before anything is
 * joined to it. An appinfo.ini beside the program also moves the preferences and recovery files
 * there.
 */
#include "core/SettingsLocation.h"

#include "core/AtomicFile.h"
#include "core/Paths.h"
#include "core/SettingsStore.h"
#include "core/Text.h"

#include <cstdlib>
#include <system_error>

#ifndef TAMBRIX_SHIPPED_SETTINGS
// The default settings file of an installed tree, from the folder of the program.
#define TAMBRIX_SHIPPED_SETTINGS "../share/tambrix/appinfo.ini"
#endif

namespace tambrix::core {
namespace fs = std::filesystem;

namespace {

// Shared by the look-up beside the program and the user's copy, so changing it makes existing
// files of both kinds go unnoticed.
constexpr const char* FileName = "appinfo.ini";

// On Windows this throws std::invalid_argument for text that is not valid UTF-8, as PathFromUtf8
// does.
fs::path FromUtf8(const std::string& text) {
    return PathFromUtf8(text);
}

/// An environment variable holding a full path; empty when unset, empty or relative.
fs::path FullPathFromEnvironment(const char* name) {
#ifdef _WIN32
    // The narrow environment is in the ANSI code page; the wide one holds every name.
    const std::string ascii(name);
    // Widening byte by byte is right only for ASCII variable names, which is what the callers here
    // pass.
    const wchar_t* value = _wgetenv(std::wstring(ascii.begin(), ascii.end()).c_str());
    if (value == nullptr || *value == L'\0') {
        return {};
    }
    fs::path path(value);
#else
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return {};
    }
    fs::path path = FromUtf8(value);
#endif
    // A relative value would make the folder depend on the directory the program was started from,
    // so it counts as unset.
    return path.is_absolute() ? path : fs::path();
}

/// The user's configuration folder for Tambrix; empty when the platform names none.
fs::path UserFolder() {
#ifdef _WIN32
    const fs::path base = FullPathFromEnvironment("APPDATA");
#elif defined(__APPLE__)
    const fs::path home = FullPathFromEnvironment("HOME");
    const fs::path base = home.empty() ? fs::path() : home / "Library" / "Application Support";
#else
    fs::path base = FullPathFromEnvironment("XDG_CONFIG_HOME");
    // Also reached when XDG_CONFIG_HOME is relative. With HOME=/home/user the result is then
    // /home/user/.config/tambrix.
    if (base.empty()) {
        const fs::path home = FullPathFromEnvironment("HOME");
        base = home.empty() ? fs::path() : home / ".config";
    }
#endif
    // Joining to an empty base would give the relative path "tambrix" instead of no folder.
    return base.empty() ? fs::path() : base / "tambrix";
}

/// The user's state folder for Tambrix; empty when the platform names none.
fs::path StateFolder() {
#ifdef _WIN32
    const fs::path base = FullPathFromEnvironment("LOCALAPPDATA");
#elif defined(__APPLE__)
    const fs::path home = FullPathFromEnvironment("HOME");
    const fs::path base = home.empty() ? fs::path() : home / "Library" / "Application Support";
#else
    fs::path base = FullPathFromEnvironment("XDG_STATE_HOME");
    if (base.empty()) {
        const fs::path home = FullPathFromEnvironment("HOME");
        base = home.empty() ? fs::path() : home / ".local" / "state";
    }
#endif
    // Empty stays empty here too, so that RecoveryFolder can tell that there is no state folder.
    return base.empty() ? fs::path() : base / "tambrix";
}

// The error_code overload keeps a failed look-up, such as a folder that may not be read, from
// throwing; it counts as not there. Links are followed, so a link to a missing file is not there
// either.
bool IsThere(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// The order of the candidates is their rank: the first one that exists wins, and an empty path
// means none does.
fs::path FirstThere(const std::vector<fs::path>& candidates) {
    for (const fs::path& candidate : candidates) {
        if (IsThere(candidate)) {
            return candidate;
        }
    }
    return {};
}

} // namespace

std::string PathText(const fs::path& path) {
    return ShownFileName(path);
}

SettingsPlaces PlacesOfThisProgram() {
    SettingsPlaces places;
    places.programFolder = FromUtf8(SettingsPath()).parent_path();
    places.userFolder = UserFolder();
    places.stateFolder = StateFolder();
#ifdef __APPLE__
    // In tambrix.app the program lies in Contents/MacOS and the shipped settings in
    // Contents/Resources; nothing may be written inside the bundle, which would break its
    // signature, so the user's copy is made in his own folder.
    places.shippedDefaults.push_back(
        (places.programFolder / ".." / "Resources" / FileName).lexically_normal());
#endif
    // The ".." is resolved in the text alone: /usr/bin with ../share/tambrix/appinfo.ini becomes
    // /usr/share/tambrix/appinfo.ini. If the macro holds an absolute path, joining drops the
    // program folder and that path is used as it is.
    places.shippedDefaults.push_back(
        (places.programFolder / FromUtf8(TAMBRIX_SHIPPED_SETTINGS)).lexically_normal());
    return places;
}

SettingsChoice ChooseSettingsFile(const SettingsPlaces& places,
                                  const std::optional<fs::path>& given) {
    SettingsChoice choice;
    if (given) {
        // Taken without asking whether it exists, so a mistyped name is not silently replaced by
        // another settings file.
        choice.file = *given;
        choice.source = SettingsSource::Given;
        return choice;
    }
    const fs::path beside = places.programFolder / FileName;
    // Tested before the user's folder, so a file beside the program wins even when the user has a
    // copy of his own.
    if (IsThere(beside)) {
        choice.file = beside;
        choice.source = SettingsSource::BesideProgram;
        return choice;
    }
    choice.shippedDefault = FirstThere(places.shippedDefaults);
    if (places.userFolder.empty()) {
        // Nowhere to keep a copy of one's own: read the default in place, or report the file
        // beside the program as missing when there is none.
        choice.file = choice.shippedDefault.empty() ? beside : choice.shippedDefault;
        choice.source = choice.shippedDefault.empty() ? SettingsSource::BesideProgram
                                                      : SettingsSource::ShippedDefault;
        return choice;
    }
    choice.file = places.userFolder / FileName;
    choice.source = SettingsSource::UserCopy;
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is missing counts as present
    // and no copy is asked for. Only a plain "not found" leads to a copy; other failures give
    // another type.
    const auto type = fs::symlink_status(choice.file, error).type();
    choice.copyNeeded = type == fs::file_type::not_found && !choice.shippedDefault.empty();
    return choice;
}

SettingsReady PrepareSettingsFile(const SettingsChoice& choice) {
    SettingsReady ready{choice, false, {}};
    // The other sources are read where they lie, so there is nothing to make.
    if (choice.source != SettingsSource::UserCopy) {
        return ready;
    }
    if (!choice.copyNeeded) {
        if (choice.shippedDefault.empty() && !IsThere(choice.file)) {
            ready.problem = "No default settings file was found with the program, so " +
                            Quoted(PathText(choice.file)) + " could not be made from it.";
        }
        return ready;
    }
    // Every failed step ends here: the run goes on with the shipped default, and the problem text
    // tells the user why. The message takes its paths from `choice`, because ready.choice.file
    // already names the default by then.
    const auto fallBack = [&ready, &choice](const std::string& reason) {
        ready.choice.file = choice.shippedDefault;
        ready.choice.source = SettingsSource::ShippedDefault;
        ready.choice.copyNeeded = false;
        ready.problem = "Your own settings file " + Quoted(PathText(choice.file)) +
                        " could not be made (" + reason + "); the program's default " +
                        Quoted(PathText(choice.shippedDefault)) +
                        " is read instead; it is never written, so a change of Colorized "
                        "lasts for this run only.";
        return ready;
    };
    std::error_code error;
    // A folder that already exists is no error here.
    fs::create_directories(choice.file.parent_path(), error);
    if (error) {
        return fallBack(error.message());
    }
    // Read in full before the user's file is touched, so an unreadable default leaves no file
    // behind.
    auto bytes = ReadWholeFile(choice.shippedDefault);
    if (!bytes) {
        return fallBack(bytes.error().message);
    }
    if (IsThere(choice.file)) {
        return ready; // another start made it meanwhile: keep that one
    }
    if (const Status written = WriteFileAtomically(choice.file, bytes.value()); !written) {
        return fallBack(written.error().message);
    }
    // Cleared so that preparing the returned choice again does not copy a second time.
    ready.choice.copyNeeded = false;
    ready.madeCopy = true;
    return ready;
}

bool IsNeverWritten(const SettingsChoice& choice) {
    // Goes by the source, not the path, so it covers both a default chosen in place and one that
    // PrepareSettingsFile fell back to.
    return choice.source == SettingsSource::ShippedDefault;
}

std::filesystem::path PortablePrefsFile(const SettingsPlaces& places) {
    // With an empty program folder the join would look for appinfo.ini in the current directory,
    // hence the first test.
    if (places.programFolder.empty() || !IsThere(places.programFolder / FileName)) {
        return {};
    }
    // Only appinfo.ini was looked for, so the file named here need not exist yet.
    return places.programFolder / "tambrix.ini";
}

std::filesystem::path RecoveryFolder(const SettingsPlaces& places) {
    const fs::path portable = PortablePrefsFile(places);
    if (!portable.empty()) {
        // Keeps recovery files in the program's own folder, next to tambrix.ini. The folder is
        // only named here, not created.
        return portable.parent_path() / "recovery";
    }
    return places.stateFolder.empty() ? fs::path() : places.stateFolder / "recovery";
}

std::string DescribeSettings(const SettingsChoice& choice) {
    const std::string file = PathText(choice.file);
    switch (choice.source) {
    case SettingsSource::Given:
        return file + " (given on the command line)";
    case SettingsSource::BesideProgram:
        return file + " (beside the program)";
    case SettingsSource::UserCopy:
        if (choice.shippedDefault.empty()) {
            return file + " (your own copy)";
        }
        return file + " (your own copy, made from " + PathText(choice.shippedDefault) + ")";
    case SettingsSource::ShippedDefault:
        return file + " (the program's default, read in place)";
    }
    return file;
}

} // namespace tambrix::core
