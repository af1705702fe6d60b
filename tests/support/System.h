#pragma once

// The few things tests ask of the operating system, in one form for POSIX and Windows.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tambrix::test {

/// Why this test process cannot make a file it owns unreadable to itself, or nothing when
/// MakeUnreadable works: root reads any file on POSIX, and Windows has no file mode that keeps the
/// owner from reading.
std::optional<std::string> WhyFilesStayReadable();

/// Takes every permission of the file at `path` (UTF-8) away; see WhyFilesStayReadable.
void MakeUnreadable(const std::string& path);

/// Sets the environment variable `name` to `value` (UTF-8), or removes it when `value` is null.
void SetEnvironment(const char* name, const char* value);

/// The file of the running test program, as the system names it.
std::filesystem::path RunningProgram();

/// What one run of a child process gave.
struct ProcessRun {
    int code = -1;          ///< its exit code; -1 when it could not be started or did not exit
    long peakKilobytes = 0; ///< its peak resident memory; 0 on Windows, which does not say
    std::string out;
    std::string err;
};

/// Runs `program` with `args` (UTF-8; on Windows handed over as UTF-16) and waits for it, with
/// standard output and standard error captured as bytes.
ProcessRun RunProcess(const std::filesystem::path& program, const std::vector<std::string>& args);

} // namespace tambrix::test
