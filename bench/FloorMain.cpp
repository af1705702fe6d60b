// tambrix-floor: the floor of a whole-process figure, as a program of its own, so that a timer of
// whole commands (hyperfine) can run it beside "tambrix-cli scan" on the same map.
//
//   tambrix-floor FILE            the file read whole into one string, one memchr pass over "{"
//   tambrix-floor --pieces FILE   the same bytes in reads of 1 MiB into one buffer, the same pass
//
// Prints the number of "{" found; exits with 2 when the file cannot be read.

#include "bench/Floor.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
    bool pieces = false;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--pieces") {
            pieces = true;
        } else if (path.empty()) {
            path = argument;
        } else {
            path.clear();
            break;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: tambrix-floor [--pieces] FILE\n");
        return 2;
    }
    std::size_t braces = 0;
    if (pieces) {
        const auto counted = tambrix::bench::CountOpeningBracesInPieces(path);
        if (!counted) {
            std::fprintf(stderr, "tambrix-floor: cannot read %s\n", path.c_str());
            return 2;
        }
        braces = *counted;
    } else {
        std::error_code error;
        const std::string bytes = tambrix::bench::ReadWholeFile(path);
        if (bytes.empty() && (std::filesystem::file_size(path, error) != 0 || error)) {
            std::fprintf(stderr, "tambrix-floor: cannot read %s\n", path.c_str());
            return 2;
        }
        braces = tambrix::bench::CountOpeningBraces(bytes);
    }
    std::printf("%zu\n", braces);
    return 0;
}
