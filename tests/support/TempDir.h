#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix::test {

/// A fresh folder of its own under the system's temporary folder, removed with everything in it
/// when the object goes (write permission is given back first, for tests that take it away).
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    /// The full path of `name` inside the folder; names and paths are UTF-8.
    std::string Path(std::string_view name) const;
    /// Writes `bytes` to `name` inside the folder, as they are, and gives its full path.
    std::string Write(std::string_view name, std::string_view bytes) const;
    /// The bytes of `name` inside the folder; empty when it cannot be read.
    std::string Read(std::string_view name) const;
    /// The names of everything in the folder, sorted.
    std::vector<std::string> Names() const;

private:
    std::filesystem::path m_path;
};

/// The whole file at `path` as bytes; empty when it cannot be read.
std::string ReadBytes(const std::filesystem::path& path);

} // namespace tambrix::test
