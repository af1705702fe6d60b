#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tambrix::readers {

// The little-endian integers of compiled maps and their compressed lumps, `at` bytes into
// `bytes` (which must hold them).

inline std::uint16_t ReadU16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

inline std::uint32_t ReadU32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

inline std::int16_t ReadI16(std::string_view bytes, std::size_t at) {
    return static_cast<std::int16_t>(ReadU16(bytes, at));
}

inline std::int32_t ReadI32(std::string_view bytes, std::size_t at) {
    return static_cast<std::int32_t>(ReadU32(bytes, at));
}

} // namespace tambrix::readers
