#pragma once

#include "core/Result.h"

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

namespace tambrix::readers {

/// Bytes in front of the raw stream of a compressed lump: "LZMA", the 32-bit uncompressed size,
/// the 32-bit compressed size and the five bytes of LZMA properties.
inline constexpr std::size_t LzmaLumpHeaderSize = 17;

/// True when `lump` begins with the "LZMA" mark of a compressed lump.
bool IsLzmaLump(std::string_view lump);

/// Decodes a compressed lump (header and raw stream, as the compiler stores it). Never allocates
/// more than `sizeCap` bytes: a declared size above it, a header or stream that does not fit in
/// `lump`, bad properties, or a stream that does not decode to exactly the declared size is an
/// error saying what is wrong (the caller adds the file's name). Decodes in pieces of
/// LzmaDecodePiece bytes and looks at `stop` between them: once a stop is requested it gives
/// CancelledError.
core::Result<std::string> DecodeLzmaLump(std::string_view lump, std::uint64_t sizeCap,
                                         std::stop_token stop = {});

/// Decoded bytes between two looks at the stop request of DecodeLzmaLump: about a millisecond of
/// decoding.
inline constexpr std::size_t LzmaDecodePiece = std::size_t{256} << 10;

/// Compresses `data` into a lump in the same layout (for building test and benchmark maps).
/// Fails only when liblzma does, or when `data` is 4 GiB or larger.
core::Result<std::string> EncodeLzmaLump(std::string_view data);

} // namespace tambrix::readers
