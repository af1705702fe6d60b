/*
 * Counts the opening braces of a file, read whole or in pieces through one reused buffer, and
 * overwrites a large static buffer between measurements. Both ways of reading end in the same
 * memchr scan.
 */
#include "bench/Floor.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace tambrix::bench {

std::string ReadWholeFile(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        return {};
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return {};
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    // A short read gives nothing rather than part of the text. An empty file gives the same empty
    // string, so callers must check the size to tell them apart.
    if (read != bytes.size()) {
        return {};
    }
    return bytes;
}

std::size_t CountOpeningBraces(std::string_view text) {
    std::size_t count = 0;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (at < end) {
        const void* hit = std::memchr(at, '{', static_cast<std::size_t>(end - at));
        if (hit == nullptr) {
            break;
        }
        ++count;
        // In "{a{" the hits are at 0 and 2; then at equals end and the count is 2.
        at = static_cast<const char*>(hit) + 1;
    }
    return count;
}

std::optional<std::size_t> CountOpeningBracesInPieces(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    // Unbuffered, so that every read goes straight into the buffer, as a reader's own reads do.
    std::setvbuf(file, nullptr, _IONBF, 0);
    const auto buffer = std::make_unique_for_overwrite<char[]>(FloorPieceSize);
    std::size_t braces = 0;
    std::size_t got = 0;
    while ((got = std::fread(buffer.get(), 1, FloorPieceSize, file)) > 0) {
        // A one-byte match cannot straddle two pieces, so their counts simply add up.
        braces += CountOpeningBraces(std::string_view(buffer.get(), got));
    }
    // fread gives 0 both at the end and on an error; ferror tells which, and must come before
    // fclose.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        return std::nullopt;
    }
    return braces;
}

void EvictCaches() {
    // 64 MiB: twice the 32 MiB last-level cache of the machines these figures are taken on.
    static std::vector<unsigned char> buffer(std::size_t{64} << 20);
    static unsigned char value = 0;
    ++value;
    // Without volatile the compiler could drop these stores, since nothing reads them.
    volatile unsigned char* bytes = buffer.data();
    for (std::size_t at = 0; at < buffer.size(); at += 64) {
        bytes[at] = value;
    }
}

} // namespace tambrix::bench
