#pragma once

#include "cli/CliApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix::cli::test {

/// What one run of the program gave.
struct CliRun {
    int code = -1;
    std::string out;
    std::string err;
};

/// Names a parameterised test after its row's `name`.
struct RowName {
    template <class Row> std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        return row.param.name;
    }
};

/// Runs the program's logic in this process.
CliRun RunInProcess(const std::vector<std::string>& args, bool outIsTerminal = false,
                    const core::WriteFaults& faults = {});

/// Runs the built tambrix-cli as a child process with `args`, capturing both streams.
CliRun RunProgram(const std::vector<std::string>& args);

/// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    /// Writes `bytes` to `name` inside the folder and gives the file's full path.
    std::string Write(const std::string& name, std::string_view bytes) const;

private:
    std::filesystem::path m_path;
};

std::string ReadBytes(const std::filesystem::path& path);

/// The text with every "ESC[...m" sequence taken out.
std::string WithoutEscapes(std::string_view text);

/// The lines of `text` split at LF, without a last empty line.
std::vector<std::string> Lines(std::string_view text);

} // namespace tambrix::cli::test
