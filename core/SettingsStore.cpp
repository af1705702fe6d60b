/*
 * Reads and writes single settings of appinfo.ini on top of the line reader in profile. Reading
 * runs from Load through Parse into a map, which Get and Has query; ReadSetting makes that whole
 * trip for one value. Writing bypasses the map: WriteSetting checks the texts, reads the file's
 * bytes, lets WithSetting splice in one line and hands the result to WriteFileAtomically. Both
 * directions count only the first section of a name and the first matching key in it, so a write
 * changes the very line that a read looks at.
 */
#include "core/SettingsStore.h"

#include "core/Paths.h"
#include "core/ProfileLines.h"
#include "core/Text.h"

#include <filesystem>
#include <system_error>
#include <unordered_set>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#elif defined(__APPLE__)
#include <climits>
#include <cstdlib>
#include <mach-o/dyld.h>
#else
#include <unistd.h>
#endif

namespace tambrix::core {
namespace {

using profile::LineKind;

/// The running program's own file, or an empty text when the platform does not say.
std::string ProgramFile() {
#ifdef _WIN32
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (got == 0) {
            return {};
        }
        // A result as large as the buffer means the path was cut off, so only a smaller one is
        // accepted; otherwise the buffer doubles and the call is repeated.
        if (got < buffer.size()) {
            buffer.resize(got);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    return Utf8FromPath(std::filesystem::path(buffer));
#elif defined(__APPLE__)
    std::uint32_t size = 0;
    // Called without a buffer, this only fills in the size needed, terminator included. The resize
    // below cuts the text at that terminator.
    _NSGetExecutablePath(nullptr, &size);
    std::string raw(size, '\0');
    if (_NSGetExecutablePath(raw.data(), &size) != 0) {
        return {};
    }
    raw.resize(std::char_traits<char>::length(raw.c_str()));
    char resolved[PATH_MAX];
    // Links are resolved so that the folder is that of the real file; if that fails, the
    // unresolved path still serves.
    return realpath(raw.c_str(), resolved) != nullptr ? std::string(resolved) : raw;
#else
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t got = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (got < 0) {
            return {};
        }
        // readlink adds no terminator and cuts a long path silently. A completely filled buffer is
        // therefore taken as cut, and 512 bytes are tried after 256.
        if (static_cast<std::size_t>(got) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(got));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
#endif
}

/// Why `section`, `key` or `value` cannot be stored so that it reads back the same; empty when
/// they can.
std::string WhyNotStorable(std::string_view section, std::string_view key, std::string_view value) {
    const auto hasBreak = [](std::string_view text) {
        return text.find_first_of("\r\n") != std::string_view::npos;
    };
    if (hasBreak(section) || section.find(']') != std::string_view::npos) {
        return "a section name cannot hold a line break or ']'";
    }
    // The first character is judged after trimming, because WithSetting also writes the key
    // trimmed: " ;max" would end up as a line beginning with ';'.
    const std::string_view name = profile::Trimmed(key);
    if (hasBreak(key) || key.find('=') != std::string_view::npos) {
        return "a key cannot hold a line break or '='";
    }
    if (!name.empty() && (name.front() == '[' || name.front() == ';')) {
        return "a key cannot begin with '[' or ';'";
    }
    if (hasBreak(value)) {
        return "a value cannot hold a line break";
    }
    return {};
}

/// `value` as written after the '=': quoted when blanks at its ends or quotes around it would
/// otherwise be lost on reading.
std::string EncodedValue(std::string_view value) {
    // Either case gets one more pair of double quotes, for reading to take off again: 'x' is
    // stored as "'x'". A quote at one end only is left as it is.
    const bool blankEnd =
        !value.empty() && (profile::IsBlank(value.front()) || profile::IsBlank(value.back()));
    const bool looksQuoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                             value.back() == value.front();
    if (blankEnd || looksQuoted) {
        std::string quoted;
        quoted.reserve(value.size() + 2);
        quoted.push_back('"');
        quoted.append(value);
        quoted.push_back('"');
        return quoted;
    }
    return std::string(value);
}

/// The line break the file already uses (the first one in it); CR LF for a file without any.
std::string_view LineBreakOf(std::string_view bytes) {
    const auto at = bytes.find_first_of("\r\n");
    if (at == std::string_view::npos) {
        return "\r\n";
    }
    if (bytes[at] == '\n') {
        return "\n";
    }
    // A CR counts as a break of its own unless an LF follows; the size test covers a CR that is
    // the last byte.
    return at + 1 < bytes.size() && bytes[at + 1] == '\n' ? "\r\n" : "\r";
}

/// The file's bytes after storing `value` under `key` in `section`.
std::string WithSetting(std::string_view bytes, std::string_view section, std::string_view key,
                        std::string_view value) {
    // Builds the new text in memory by one of three routes: replace the value of an existing key,
    // insert a line into an existing section, or append a new section with the key. Names are
    // compared trimmed and lower-cased, as Parse does.
    const std::string wantedSection = Lowered(profile::Trimmed(section));
    const std::string wantedKey = Lowered(profile::Trimmed(key));
    const std::string_view lineBreak = LineBreakOf(bytes);
    const std::string newLine = Raised(profile::Trimmed(key)) + "=" + EncodedValue(value);

    bool inSection = false;
    bool sectionFound = false;
    std::size_t insertAt = 0; // after the section line or the section's last key line
    for (std::size_t at = profile::FirstLineStart(bytes); at < bytes.size();) {
        const profile::Line line = profile::ReadLine(bytes, at);
        at = line.next;
        if (line.kind == LineKind::Section) {
            if (inSection) {
                // insertAt still points into the section just left, which is where a missing key
                // belongs.
                break; // only the first section of that name counts
            }
            inSection = Lowered(line.name) == wantedSection;
            if (inSection) {
                sectionFound = true;
                insertAt = line.next;
            }
        } else if (inSection && line.kind == LineKind::Key) {
            if (Lowered(line.name) == wantedKey) {
                // Keep the key as the user spelled it; only the value changes.
                std::string out(bytes.substr(0, line.equals + 1));
                out += EncodedValue(value);
                // Copying on from line.end leaves the line's own break and everything after it
                // untouched. Returning here means that a later repeat of the key is not changed.
                out += bytes.substr(line.end);
                return out;
            }
            // Only key lines move the place forward, so a new key lands before blank lines that
            // close the section: adding y=2 to "[a]", "x=1", "", "[b]" puts "Y=2" directly below
            // "x=1".
            insertAt = line.next;
        }
    }
    std::string out;
    out.reserve(bytes.size() + section.size() + newLine.size() + 8);
    if (sectionFound) {
        out.append(bytes.substr(0, insertAt));
    } else {
        out.append(bytes);
        insertAt = bytes.size();
    }
    // Without this a last line lacking its break would run together with the new one, as in
    // "x=1Y=2". An empty file needs no break in front.
    const bool endsLine =
        insertAt == 0 || bytes[insertAt - 1] == '\r' || bytes[insertAt - 1] == '\n';
    if (!endsLine) {
        out += lineBreak;
    }
    // For an empty file, storing 5 under max in entdelay gives "[entdelay]" and "MAX=5", each
    // ended by CR LF.
    if (!sectionFound) {
        out += "[";
        out += profile::Trimmed(section);
        out += "]";
        out += lineBreak;
    }
    out += newLine;
    out += lineBreak;
    out.append(bytes.substr(insertAt));
    return out;
}

} // namespace

std::string SettingsPath() {
    const std::string program = ProgramFile();
#ifdef _WIN32
    const auto slash = program.find_last_of("\\/");
    const char* name = "\\appinfo.ini";
#else
    const auto slash = program.find_last_of('/');
    const char* name = "/appinfo.ini";
#endif
    // This also catches the empty text that ProgramFile returns on failure.
    if (slash == std::string::npos) {
        return "appinfo.ini"; // the platform gave no folder: the current one is the best guess
    }
    return program.substr(0, slash) + name;
}

// A failed read leaves existed() false, while Parse sets it even for empty bytes. That flag is how
// a caller tells a file that could not be read from one without settings.
SettingsFile SettingsFile::Load(const std::filesystem::path& path) {
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        return SettingsFile();
    }
    return Parse(bytes.value());
}

SettingsFile SettingsFile::Parse(std::string_view bytes) {
    SettingsFile file;
    file.m_existed = true;
    std::unordered_set<std::string> sectionsSeen;
    bool inSection = false; // inside the first section of its name
    std::string section;
    for (std::size_t at = profile::FirstLineStart(bytes); at < bytes.size();) {
        const profile::Line line = profile::ReadLine(bytes, at);
        at = line.next;
        if (line.kind == LineKind::Section) {
            section = Lowered(line.name);
            // insert reports false for a name seen before, so the keys of a repeated section are
            // skipped until a section with a new name begins.
            inSection = sectionsSeen.insert(section).second;
        } else if (line.kind == LineKind::Key && inSection) {
            // The first of repeated keys wins; emplace keeps it.
            file.m_values.emplace(profile::LookupKey(section, line.name),
                                  std::string(profile::StoredValue(line.value)));
        }
    }
    return file;
}

std::string SettingsFile::Get(std::string_view section, std::string_view key) const {
    // Parse stores under the same LookupKey, so both sides must go on using it for names to match.
    const auto found = m_values.find(profile::LookupKey(section, key));
    return found == m_values.end() ? std::string() : found->second;
}

bool SettingsFile::Has(std::string_view section, std::string_view key) const {
    // Tells a key with an empty value from a missing one, which Get returns alike.
    return m_values.count(profile::LookupKey(section, key)) != 0;
}

std::string ReadSetting(std::string_view section, std::string_view key,
                        const std::filesystem::path& path) {
    return SettingsFile::Load(path).Get(section, key);
}

Status WriteSetting(std::string_view section, std::string_view key, std::string_view value,
                    const std::filesystem::path& path, const WriteFaults& faults) {
    // Checked before the disk is touched, so a refused setting leaves the file as it was.
    if (const auto why = WhyNotStorable(section, key, value); !why.empty()) {
        return Error{"Could not save the setting in " + Quoted(ShownFileName(path)) + ": " + why +
                     "."};
    }
    std::string old;
    if (auto bytes = ReadWholeFile(path)) {
        old = std::move(bytes).value();
    } else {
        std::error_code error;
        // symlink_status does not follow links, so a link whose target is missing still counts as
        // present and the write is refused. Only when nothing at all exists under the name does
        // the write start from empty text.
        const auto status = std::filesystem::symlink_status(path, error);
        if (status.type() != std::filesystem::file_type::not_found) {
            return bytes.error(); // never replace a file that could not be read
        }
    }
    return WriteFileAtomically(path, WithSetting(old, section, key, value), faults);
}

} // namespace tambrix::core
