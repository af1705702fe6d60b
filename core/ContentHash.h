#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace tambrix::core {

/// A fast 64-bit hash of bytes, to tell whether a file still holds the bytes it held when it was
/// read. Four lanes take 32 bytes a step, so the processor works on them side by side. Not
/// cryptographic: it tells a map its compiler rewrote from the one read, not one made to collide.
class ContentHasher {
public:
    ContentHasher();
    /// Adds the bytes that follow those added before: any cut of a text into pieces gives the
    /// hash of the whole.
    void Add(std::string_view bytes);
    /// The hash of every byte added so far.
    std::uint64_t Value() const;

private:
    static constexpr std::size_t Stripe = 32;

    void TakeStripe(const char* bytes);

    std::array<std::uint64_t, 4> m_lanes;
    std::array<char, Stripe> m_pending{};
    std::size_t m_pendingSize = 0;
    std::uint64_t m_length = 0;
};

/// The ContentHasher value of `bytes`.
std::uint64_t ContentHash(std::string_view bytes);

/// A file's size and the hash of its bytes.
struct FileContent {
    std::uint64_t Size = 0;
    std::uint64_t Hash = 0;

    bool operator==(const FileContent&) const = default;
};

/// Asked after each piece of a file that is hashed, with the bytes done and the file's size;
/// false stops the hashing.
using HashProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

/// Bytes read between two calls of a HashProgress.
inline constexpr std::size_t HashPieceSize = std::size_t{1} << 20;

/// Reads the file at `path` in pieces of HashPieceSize bytes and hashes every byte. Nothing when
/// it cannot be read to its end or `progress` stops it.
std::optional<FileContent> HashFile(const std::filesystem::path& path,
                                    const HashProgress& progress = {});

} // namespace tambrix::core
