/*
 * Hashes bytes 32 at a time in four lanes of 64 bits, each Round taking in one word. Add feeds
 * whole stripes to the lanes and keeps a shorter rest in m_pending, so the cuts between calls do
 * not affect the result. Value folds lanes, rest and length into one number without changing the
 * hasher, so more bytes may follow. HashFile drives the same hasher over a file piece by piece.
 */
#include "core/ContentHash.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <memory>

namespace tambrix::core {
namespace {

// Odd constants with their bits well spread.
constexpr std::uint64_t K1 = 0x9E3779B97F4A7C15u;
constexpr std::uint64_t K2 = 0xD6E8FEB86659FD93u;
constexpr std::uint64_t K3 = 0xA0761D6478BD642Fu;
constexpr std::uint64_t K4 = 0xE7037ED1A0B428DBu;

std::uint64_t Word(const char* bytes) {
    std::uint64_t word = 0;
    // In the machine's own order: a hash is only compared with others of the same run.
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Both constants are odd and a rotation loses nothing, so for a given lane two different words
// never give the same result.
std::uint64_t Round(std::uint64_t lane, std::uint64_t word) {
    return std::rotl(lane + word * K2, 31) * K1;
}

/// Spreads every bit of `value` over all bits of the result.
std::uint64_t Avalanche(std::uint64_t value) {
    value ^= value >> 32;
    value *= K3;
    value ^= value >> 29;
    value *= K4;
    value ^= value >> 32;
    return value;
}

} // namespace

ContentHasher::ContentHasher() : m_lanes{K1 + K2, K2, 0, 0u - K1} {}

void ContentHasher::TakeStripe(const char* bytes) {
    for (std::size_t lane = 0; lane < m_lanes.size(); ++lane) {
        m_lanes[lane] = Round(m_lanes[lane], Word(bytes + 8 * lane));
    }
}

void ContentHasher::Add(std::string_view bytes) {
    if (bytes.empty()) {
        return; // also when it has no data at all, which memcpy may not be given
    }
    m_length += bytes.size();
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    if (m_pendingSize > 0) {
        const std::size_t taken = std::min(left, Stripe - m_pendingSize);
        std::memcpy(m_pending.data() + m_pendingSize, at, taken);
        m_pendingSize += taken;
        at += taken;
        left -= taken;
        // Still not a full stripe: the copy at the end would overwrite what is pending.
        if (m_pendingSize < Stripe) {
            return;
        }
        TakeStripe(m_pending.data());
        m_pendingSize = 0;
    }
    // Four independent chains: each lane's multiply waits only on its own last one.
    std::uint64_t a = m_lanes[0];
    std::uint64_t b = m_lanes[1];
    std::uint64_t c = m_lanes[2];
    std::uint64_t d = m_lanes[3];
    while (left >= Stripe) {
        a = Round(a, Word(at));
        b = Round(b, Word(at + 8));
        c = Round(c, Word(at + 16));
        d = Round(d, Word(at + 24));
        at += Stripe;
        left -= Stripe;
    }
    m_lanes = {a, b, c, d};
    // Fewer than 32 bytes are left. Adding 20 bytes and then 50 completes one stripe with 12,
    // takes another 32 and keeps 6.
    std::memcpy(m_pending.data(), at, left);
    m_pendingSize = left;
}

std::uint64_t ContentHasher::Value() const {
    std::uint64_t hash = m_length * K4;
    for (const std::uint64_t lane : m_lanes) {
        hash = std::rotl(hash ^ Round(0, lane), 27) * K1 + K3;
    }
    std::size_t at = 0;
    // A rest of 13 bytes goes in as one word and five single bytes.
    for (; at + 8 <= m_pendingSize; at += 8) {
        hash = std::rotl(hash ^ Round(0, Word(m_pending.data() + at)), 27) * K1 + K3;
    }
    for (; at < m_pendingSize; ++at) {
        hash = std::rotl(hash ^ (static_cast<unsigned char>(m_pending[at]) * K2), 11) * K1;
    }
    return Avalanche(hash);
}

std::uint64_t ContentHash(std::string_view bytes) {
    ContentHasher hasher;
    hasher.Add(bytes);
    return hasher.Value();
}

std::optional<FileContent> HashFile(const std::filesystem::path& path,
                                    const HashProgress& progress) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        return std::nullopt;
    }
    const auto piece = std::make_unique<char[]>(HashPieceSize);
    ContentHasher hasher;
    std::uint64_t done = 0;
    while (file) {
        // A short read ends the loop, but its bytes still count. A file of exactly one piece takes
        // a second read of 0 bytes, and `progress` is asked again with the same `done`.
        file.read(piece.get(), static_cast<std::streamsize>(HashPieceSize));
        const auto got = static_cast<std::size_t>(file.gcount());
        hasher.Add(std::string_view(piece.get(), got));
        done += got;
        if (progress && !progress(done, size)) {
            return std::nullopt;
        }
    }
    if (!file.eof() || file.bad()) {
        return std::nullopt;
    }
    // The size is the count of bytes hashed, not the size asked for beforehand, so it belongs to
    // the hash even if the two differ.
    return FileContent{done, hasher.Value()};
}

} // namespace tambrix::core
