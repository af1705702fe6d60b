#pragma once

#include "RowName.h"
#include "TempDir.h"

#include "cli/CliApp.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix::cli::test {

/// What one run of the program gave.
struct CliRun {
    int code = -1;
    std::string out;
    std::string err;
    long peakKilobytes = 0; ///< RunProgram: the child's peak resident memory
};

/// Runs the program's logic in this process.
CliRun RunInProcess(const std::vector<std::string>& args, bool outIsTerminal = false,
                    const core::WriteFaults& faults = {});

/// Runs the built tambrix-cli as a child process with `args`, capturing both streams.
CliRun RunProgram(const std::vector<std::string>& args);

using tambrix::test::ReadBytes;
using tambrix::test::RowName;
using tambrix::test::TempDir;

/// The text with every "ESC[...m" sequence taken out.
std::string WithoutEscapes(std::string_view text);

/// The lines of `text` split at LF, without a last empty line.
std::vector<std::string> Lines(std::string_view text);

} // namespace tambrix::cli::test
