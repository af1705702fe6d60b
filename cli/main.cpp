#include "cli/CliApp.h"

#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // The loadout's CR LF line breaks must reach standard output unchanged.
    _setmode(_fileno(stdout), _O_BINARY);
    const bool outIsTerminal = _isatty(_fileno(stdout)) != 0;
#else
    const bool outIsTerminal = isatty(STDOUT_FILENO) != 0;
#endif
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return tambrix::cli::RunCli(args, {std::cout, std::cerr, outIsTerminal});
}
