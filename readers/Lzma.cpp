/*
 * Converts between text and a compressed lump: a 17-byte header with the mark, two little-endian
 * sizes and the LZMA properties, then a raw LZMA1 stream. Decoding checks both sizes, against the
 * caller's cap and the bytes at hand, before it allocates the output, then lets liblzma fill that
 * one string piece by piece, looking for a stop request before each. Encoding compresses in one
 * call and assembles the header once the compressed size is known. Both directions rely on the
 * same header layout, so they have to change together.
 */
#include "readers/Lzma.h"

#include "readers/Cancellation.h"
#include "readers/LittleEndian.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <lzma.h>

namespace tambrix::readers {
namespace {

constexpr std::string_view LzmaMark = "LZMA";
constexpr std::size_t PropertiesSize = 5;

// Lowest byte first, the order ReadU32 expects: 300 is 0x12C and becomes 2C 01 00 00.
void AppendU32(std::string& bytes, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
    }
}

std::string Bytes(std::uint64_t count) {
    return std::to_string(count) + " bytes";
}

/// Owns the filter options that lzma_properties_decode allocates, and the stream.
struct Decoder {
    // LZMA_STREAM_INIT lets lzma_end run even when no decoder was set up, as when the properties
    // are refused. The null options below are likewise fine for std::free.
    lzma_stream stream = LZMA_STREAM_INIT;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    ~Decoder() {
        lzma_end(&stream);
        std::free(filters[0].options);
    }
};

} // namespace

// substr stops at the end of a shorter view, so a lump of fewer than four bytes gives false.
bool IsLzmaLump(std::string_view lump) {
    return lump.substr(0, LzmaMark.size()) == LzmaMark;
}

core::Result<std::string> DecodeLzmaLump(std::string_view lump, std::uint64_t sizeCap,
                                         std::stop_token stop) {
    if (!IsLzmaLump(lump)) {
        return core::Error{"the compressed lump does not begin with \"LZMA\""};
    }
    // Must precede the reads at offsets 4, 8 and 12 and the subtraction below, which would wrap
    // around for a lump shorter than the header.
    if (lump.size() < LzmaLumpHeaderSize) {
        return core::Error{"the header of the compressed lump lies outside the file"};
    }
    const std::uint32_t declaredSize = ReadU32(lump, 4);
    const std::uint32_t compressedSize = ReadU32(lump, 8);
    if (declaredSize > sizeCap) {
        return core::Error{"the compressed lump declares " + Bytes(declaredSize) +
                           " of text, more than a map of this size can hold (at most " +
                           Bytes(sizeCap) + ")"};
    }
    if (compressedSize > lump.size() - LzmaLumpHeaderSize) {
        return core::Error{"the compressed lump declares " + Bytes(compressedSize) +
                           " of compressed data, but only " +
                           Bytes(lump.size() - LzmaLumpHeaderSize) + " follow its header"};
    }
    if (declaredSize == 0) {
        return std::string();
    }

    Decoder decoder;
    const auto* properties = reinterpret_cast<const std::uint8_t*>(lump.data() + 12);
    if (lzma_properties_decode(&decoder.filters[0], nullptr, properties, PropertiesSize) !=
        LZMA_OK) {
        return core::Error{"the compressed lump has invalid LZMA properties"};
    }
    // A dictionary larger than the whole output is never used; capping it keeps a damaged
    // header from making the decoder allocate gigabytes.
    auto* options = static_cast<lzma_options_lzma*>(decoder.filters[0].options);
    // For 100 declared bytes and a 16 MiB dictionary this gives max(100, 4096), so 4096 bytes.
    options->dict_size = std::min<std::uint32_t>(
        options->dict_size, std::max<std::uint32_t>(declaredSize, LZMA_DICT_SIZE_MIN));
    if (lzma_raw_decoder(&decoder.stream, decoder.filters) != LZMA_OK) {
        return core::Error{"the compressed lump uses LZMA settings this program cannot decode"};
    }

    std::string text(declaredSize, '\0');
    decoder.stream.next_in =
        reinterpret_cast<const std::uint8_t*>(lump.data()) + LzmaLumpHeaderSize;
    decoder.stream.avail_in = compressedSize;
    auto* const out = reinterpret_cast<std::uint8_t*>(text.data());
    // The output is handed over a piece at a time, so that a stop request is seen between pieces.
    while (decoder.stream.total_out < text.size()) {
        if (stop.stop_requested()) {
            return CancelledError();
        }
        // liblzma's own count of bytes written places the next piece: 300,000 declared bytes are
        // asked for as 262,144 and then 37,856.
        const std::size_t done = static_cast<std::size_t>(decoder.stream.total_out);
        decoder.stream.next_out = out + done;
        decoder.stream.avail_out = std::min(LzmaDecodePiece, text.size() - done);
        const lzma_ret status = lzma_code(&decoder.stream, LZMA_RUN);
        // A full piece goes back to the loop condition first, since a stream may report its end
        // together with the last declared byte. LZMA_OK with room left means another call is due;
        // repeated calls without progress end in LZMA_BUF_ERROR, so the loop cannot spin.
        if (decoder.stream.avail_out == 0 || status == LZMA_OK) {
            continue;
        }
        const std::string got = Bytes(decoder.stream.total_out);
        if (status == LZMA_STREAM_END || status == LZMA_BUF_ERROR) {
            return core::Error{"the compressed lump decodes to only " + got + " of the declared " +
                               Bytes(declaredSize)};
        }
        if (status == LZMA_MEM_ERROR) {
            return core::Error{"there is not enough memory to decode the compressed lump"};
        }
        return core::Error{"the compressed lump is damaged after " + got + " of decoded text"};
    }
    return text;
}

core::Result<std::string> EncodeLzmaLump(std::string_view data) {
    if (data.size() > std::numeric_limits<std::uint32_t>::max()) {
        return core::Error{"the text is too large for a compressed lump"};
    }
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 6) != 0) {
        return core::Error{"liblzma has no default compression settings"};
    }
    // The cast is exact because data beyond 32 bits was refused above.
    options.dict_size = std::min<std::uint32_t>(
        options.dict_size,
        std::max<std::uint32_t>(static_cast<std::uint32_t>(data.size()), LZMA_DICT_SIZE_MIN));
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

    std::uint8_t properties[PropertiesSize] = {};
    if (lzma_properties_encode(&filters[0], properties) != LZMA_OK) {
        return core::Error{"liblzma could not write the LZMA properties"};
    }

    // LZMA1 grows incompressible data by about 1.5 %; an eighth more leaves ample room.
    std::string stream(data.size() + data.size() / 8 + 4096, '\0');
    // The start offset in `stream` and, on return, the end offset, so it must begin at 0.
    std::size_t written = 0;
    const lzma_ret status = lzma_raw_buffer_encode(
        filters, nullptr, reinterpret_cast<const std::uint8_t*>(data.data()), data.size(),
        reinterpret_cast<std::uint8_t*>(stream.data()), &written, stream.size());
    if (status != LZMA_OK) {
        return core::Error{"liblzma could not compress the text"};
    }
    // Data just below 4 GiB can grow past it when incompressible, so the first check does not
    // cover this.
    if (written > std::numeric_limits<std::uint32_t>::max()) {
        return core::Error{"the compressed text is too large for a compressed lump"};
    }

    std::string lump;
    lump.reserve(LzmaLumpHeaderSize + written);
    lump.append(LzmaMark);
    AppendU32(lump, static_cast<std::uint32_t>(data.size()));
    AppendU32(lump, static_cast<std::uint32_t>(written));
    lump.append(reinterpret_cast<const char*>(properties), PropertiesSize);
    // Only the first `written` bytes are stream; the rest of the buffer is unused room.
    lump.append(stream, 0, written);
    return lump;
}

} // namespace tambrix::readers
