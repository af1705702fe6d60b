/*
 * Runs the program for the tests, either by calling RunCli with string streams or as a child
 * process, and turns both into a CliRun that a test checks the same way; two text helpers prepare
 * captured output for comparison.
 */
#include "CliTestSupport.h"

#include "System.h"

#include <gtest/gtest.h>
#include <sstream>

namespace tambrix::cli::test {

CliRun RunInProcess(const std::vector<std::string>& args, bool outIsTerminal,
                    const core::WriteFaults& faults) {
    std::ostringstream out;
    std::ostringstream err;
    CliRun run;
    run.code = RunCli(args, CliIo{out, err, outIsTerminal, faults});
    run.out = out.str();
    run.err = err.str();
    return run;
}

CliRun RunProgram(const std::vector<std::string>& args) {
    const auto child = tambrix::test::RunProcess(TAMBRIX_CLI_PROGRAM, args);
    CliRun run;
    run.code = child.code;
    run.peakKilobytes = child.peakKilobytes;
    run.out = child.out;
    run.err = child.err;
    return run;
}

std::string WithoutEscapes(std::string_view text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An ESC "[" with no "m" after it is kept as text. Setting i to the "m" lets the loop's
        // ++i step past it.
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            const auto end = text.find('m', i);
            if (end != std::string_view::npos) {
                i = end;
                continue;
            }
        }
        plain += text[i];
    }
    return plain;
}

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        lines.emplace_back(text.substr(start, end - start));
        // With no LF left this goes one beyond the size and ends the loop: "a\n\nb" gives "a", ""
        // and "b".
        start = end + 1;
    }
    return lines;
}

} // namespace tambrix::cli::test
