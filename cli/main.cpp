#include "cli/CliApp.h"

#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include "core/Paths.h"

#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#ifdef _WIN32
// The command line arrives as UTF-16, so that names outside the ANSI code page survive; the
// program carries them as UTF-8 from here on.
int wmain(int argc, wchar_t** argv) {
    // Both streams carry bytes as they are: the loadout's CR LF line breaks, and messages whose
    // lines end in LF as on every other system.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const bool outIsTerminal = _isatty(_fileno(stdout)) != 0;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::wstring wide = argv[i];
        auto utf8 = tambrix::core::Utf8FromUtf16(std::u16string(wide.begin(), wide.end()));
        if (!utf8) {
            std::cerr << "tambrix-cli: argument " << i << " holds UTF-16 that is not text\n";
            return tambrix::cli::ExitBadInput;
        }
        args.push_back(std::move(*utf8));
    }
    return tambrix::cli::RunCli(args, {std::cout, std::cerr, outIsTerminal});
}
#else
int main(int argc, char** argv) {
    const bool outIsTerminal = isatty(STDOUT_FILENO) != 0;
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return tambrix::cli::RunCli(args, {std::cout, std::cerr, outIsTerminal});
}
#endif
