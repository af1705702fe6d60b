/*
 * Makes a uniquely named folder for one test, reads and writes files in it as raw bytes, and
 * deletes the whole tree on destruction.
 */
#include "ScratchFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace tambrix::core::test {

ScratchFolder::ScratchFolder() {
    std::random_device device;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto candidate = base / ("tambrix-test-" + std::to_string(device()));
        // False means the name is already taken, so the loop draws another number and never adopts
        // a folder it did not make; other failures throw.
        if (std::filesystem::create_directory(candidate)) {
            m_path = candidate.string();
            return;
        }
    }
}

ScratchFolder::~ScratchFolder() {
    // The error_code overload drops a failed removal; the throwing one could throw out of a
    // destructor, which ends the program.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string ScratchFolder::Path(std::string_view name) const {
    return (std::filesystem::path(m_path) / std::string(name)).string();
}

std::string ScratchFolder::Write(std::string_view name, std::string_view bytes) const {
    const std::string path = Path(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string ScratchFolder::Read(std::string_view name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> ScratchFolder::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order, so sorting is what lets callers compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace tambrix::core::test
