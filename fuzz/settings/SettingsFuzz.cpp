// Feeds arbitrary bytes to the settings file: parsing, look-ups, the number conversions, and one
// write followed by a read of the same file.
//
// Input: FILE, optionally followed by NUL SECTION NUL KEY NUL VALUE. Without them the write is the
// one the output window makes ("appinfo", "colorize", "1"), so a plain settings file is a seed.
// After a write that reports success, the value must read back (cut to 749 characters) and every
// other key of the old file must read as before: a write never loses the user's other settings.

#include "core/SettingsStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace tambrix;

constexpr std::size_t ValueLimit = 749;

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

/// The next NUL-separated field of `rest`, or `fallback` when the input has no more fields.
std::string_view NextField(std::string_view& rest, bool& present, std::string_view fallback) {
    if (!present) {
        return fallback;
    }
    const auto end = rest.find('\0');
    const auto field = rest.substr(0, end);
    if (end == std::string_view::npos) {
        rest = {};
        present = false;
    } else {
        rest.remove_prefix(end + 1);
    }
    return field;
}

std::string Folded(std::string_view text) {
    auto begin = text.find_first_not_of(" \t\r");
    auto end = text.find_last_not_of(" \t\r");
    std::string out = begin == std::string_view::npos
                          ? std::string()
                          : std::string(text.substr(begin, end - begin + 1));
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

/// Every section and key name that a rough look at the lines finds; the store may read the lines
/// otherwise, so these serve only as names to look up.
std::vector<std::pair<std::string, std::string>> NamesIn(std::string_view file) {
    std::vector<std::pair<std::string, std::string>> names;
    std::string section;
    while (!file.empty()) {
        const auto end = file.find('\n');
        auto line = file.substr(0, end);
        file = end == std::string_view::npos ? std::string_view() : file.substr(end + 1);
        const auto open = line.find('[');
        const auto close = line.find(']');
        if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
            section = std::string(line.substr(open + 1, close - open - 1));
        } else if (const auto equals = line.find('='); equals != std::string_view::npos) {
            names.emplace_back(section, std::string(line.substr(0, equals)));
        }
        if (names.size() >= 64) {
            break;
        }
    }
    return names;
}

/// A file of this process's own in the temporary folder, removed again after each input.
class ScratchFile {
public:
    ScratchFile()
        : m_path((std::filesystem::temp_directory_path() /
                  ("tambrix-fuzz-settings-" + std::to_string(getpid()) + ".ini"))
                     .string()) {}
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const auto split = rest.find('\0');
    const auto file = rest.substr(0, split);
    bool present = split != std::string_view::npos;
    rest = present ? rest.substr(split + 1) : std::string_view();
    const auto section = NextField(rest, present, "appinfo");
    const auto key = NextField(rest, present, "colorize");
    const auto value = present ? rest : std::string_view("1");

    const auto before = core::SettingsFile::Parse(file);
    const auto names = NamesIn(file);
    for (const auto& [s, k] : names) {
        const auto got = before.Get(s, k);
        Require(got.size() <= ValueLimit, "value longer than 749 characters");
        Require(got.empty() || before.Has(s, k), "value of a key that is not there");
        (void)core::ParseWholeNumber(got);
        (void)core::ParseLeadingNumber(got);
    }
    (void)core::LoadPickLists(before, "fuzz.ini");

    const ScratchFile scratch;
    const auto& path = scratch.path();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
        Require(out.good(), "scratch file not written");
    }
    const auto startup = core::ReadStartupSettings(path);
    for (const auto& problem : startup.problems) {
        Require(!problem.empty(), "an empty problem sentence");
    }

    const auto status = core::WriteSetting(section, key, value, path);
    if (!status) {
        Require(!status.error().message.empty(), "failure without a message");
        return 0;
    }

    std::string lowerKey(key);
    for (auto& c : lowerKey) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    const auto expected = value.substr(0, ValueLimit);
    Require(core::ReadSetting(section, lowerKey, path) == expected, "written value reads back");
    const auto after = core::SettingsFile::Load(path);
    Require(after.Get(section, lowerKey) == expected, "written value reads back once loaded");

    const auto writtenSection = Folded(section);
    const auto writtenKey = Folded(key);
    for (const auto& [s, k] : names) {
        if (!IsAscii(s) || !IsAscii(k) ||
            (Folded(s) == writtenSection && Folded(k) == writtenKey)) {
            continue;
        }
        Require(after.Get(s, k) == before.Get(s, k), "a write changed another setting");
    }
    return 0;
}
