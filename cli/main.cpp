#include "cli/CliApp.h"

#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include "core/ConsoleText.h"
#include "core/Paths.h"

#include <ostream>
#else
#include <unistd.h>
#endif

#ifdef _WIN32
// The command line arrives as UTF-16, so that names outside the ANSI code page survive; the
// program carries them as UTF-8 from here on.
int wmain(int argc, wchar_t** argv) {
    // A console gets the text through its own wide-character call, so that every name shows;
    // a pipe or a file gets the bytes as they are: the loadout's CR LF line breaks, and messages
    // whose lines end in LF as on every other system.
    tambrix::core::ConsoleStreamBuf outBuffer(tambrix::core::TargetOf(stdout));
    tambrix::core::ConsoleStreamBuf errBuffer(tambrix::core::TargetOf(stderr));
    std::ostream out(&outBuffer);
    std::ostream err(&errBuffer);
    err.setf(std::ios::unitbuf);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::wstring wide = argv[i];
        auto utf8 = tambrix::core::Utf8FromUtf16(std::u16string(wide.begin(), wide.end()));
        if (!utf8) {
            err << "tambrix-cli: argument " << i << " holds UTF-16 that is not text\n";
            return tambrix::cli::ExitBadInput;
        }
        args.push_back(std::move(*utf8));
    }
    tambrix::cli::CliIo io{.out = out, .err = err, .outIsTerminal = outBuffer.IsConsole()};
    if (io.outIsTerminal) {
        io.consoleMode = tambrix::core::ModeCallsOf(stdout);
    }
    const int status = tambrix::cli::RunCli(args, io);
    out.flush();
    return status;
}
#else
int main(int argc, char** argv) {
    const bool outIsTerminal = isatty(STDOUT_FILENO) != 0;
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return tambrix::cli::RunCli(args, {std::cout, std::cerr, outIsTerminal});
}
#endif
