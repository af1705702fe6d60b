#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tambrix::core::test {

/// A fresh empty folder in the system's temporary folder, removed with everything in it when the
/// object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    /// The path of `name` inside the folder.
    std::string Path(std::string_view name) const;
    /// Writes `bytes` to `name` as they are and gives its path.
    std::string Write(std::string_view name, std::string_view bytes) const;
    /// The bytes of `name` (empty when it cannot be read).
    std::string Read(std::string_view name) const;
    /// The names of everything in the folder, sorted.
    std::vector<std::string> Names() const;

private:
    std::string m_path;
};

} // namespace tambrix::core::test
