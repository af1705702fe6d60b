#include "TempDir.h"

#include "core/Paths.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <system_error>

namespace tambrix::test {

TempDir::TempDir() {
    const auto base = std::filesystem::temp_directory_path();
    std::random_device device;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate = base / ("tambrix-test-" + std::to_string(device()));
        std::error_code error;
        // A folder that exists already is another run's; only a folder made here is ours.
        if (std::filesystem::create_directory(candidate, error)) {
            m_path = candidate;
            return;
        }
    }
    // Records the failure without returning, since GoogleTest's fatal checks cannot be used in a
    // constructor; m_path stays empty.
    ADD_FAILURE() << "cannot make a temporary folder in " << base;
}

namespace {

/// Gives the owner every permission on `path` and, for a folder, on everything inside it, so that
/// all of it can be removed: Windows refuses to delete a read-only file, and a folder without
/// write permission keeps its entries on Linux. Links are not followed.
void MakeRemovable(const std::filesystem::path& path) {
    std::error_code ignored;
    const auto status = std::filesystem::symlink_status(path, ignored);
    if (std::filesystem::is_symlink(status)) {
        return; // removed as a link; what it names is not the folder's
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    if (!std::filesystem::is_directory(status)) {
        return;
    }
    for (std::filesystem::directory_iterator entry(path, ignored), end; entry != end;
         entry.increment(ignored)) {
        MakeRemovable(entry->path());
    }
}

} // namespace

TempDir::~TempDir() {
    if (m_path.empty()) {
        return;
    }
    MakeRemovable(m_path);
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::Path(std::string_view name) const {
    // With the system's separators, as the program's messages name files.
    return core::Utf8FromPath((m_path / core::PathFromUtf8(name)).make_preferred());
}

std::string TempDir::Write(std::string_view name, std::string_view bytes) const {
    const std::string file = Path(name);
    // Binary mode keeps line ends as given on Windows. The stream closes on return, so callers
    // find the file complete.
    std::ofstream out(core::PathFromUtf8(file), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::string TempDir::Read(std::string_view name) const {
    return ReadBytes(core::PathFromUtf8(Path(name)));
}

std::vector<std::string> TempDir::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
        names.push_back(core::Utf8FromPath(entry.path().filename()));
    }
    // A directory iterator gives entries in no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace tambrix::test
